/*
 * Turns one stored call record into what its grid row shows: column texts, the images of columns 1
 * to 3, the bold mark and the note. ContentOfCall cleans each fixed-width field through shown and
 * picks images from the record's marks and type. HasNote and ShownNote decide whether the Notes
 * field holds a note, and NoteExtraHeight turns its lines into pixels.
 */
#include "desktop/model/CallRowContent.h"

#include "common/DateTimeText.h"
#include "common/FixedRecord.h"

using namespace Qt::StringLiterals;

namespace {

// A field as a cell shows it: blanks trimmed, and control characters (NULs
// of an unwritten field, line breaks from the telephone network) dropped.
QString shown(const QString& field)
{
    QString text = FixedRecord::trimBlanks(field);
    text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return text;
}

// A mark counts as set only when it trims to exactly "1"; blanks, NULs or any other character read
// as unset.
bool isOne(const QString& field)
{
    return FixedRecord::trimBlanks(field) == u"1";
}

// The type image of column 3; -1 for a call without a recording.
qint32 typeImage(const CallRecord& record, bool bold)
{
    const QString type = FixedRecord::trimBlanks(record.CallType);
    // An unread voice message shows a closed envelope and a read one an open envelope; recorded
    // calls get one speaker image either way.
    if (type == CallType::VoiceMessage)
        return bold ? CallImage::EnvelopeClosed : CallImage::EnvelopeOpen;
    if (type == CallType::RecordedIncoming)
        return CallImage::SpeakerRight;
    if (type == CallType::RecordedDialled)
        return CallImage::SpeakerLeft;
    return -1;
}

} // namespace

CallRowContent ContentOfCall(const CallRecord& record, const QString& folder, qint32 number, CallGrid kind)
{
    CallRowContent row;
    // Any ReadMark other than "1", an unwritten one included, makes the row bold.
    row.unread = !isOne(record.ReadMark);
    const QString date = shown(record.CallDate);
    const QString time = shown(record.CallTime);
    const std::optional<QDate> day = DateTimeText::parseDate(date);
    const std::optional<QTime> at = DateTimeText::parseTime(time);

    row.images[0] = isOne(record.EmergencyMark) ? CallImage::Emergency : -1;
    row.images[1] = isOne(record.FlagMark) ? CallImage::Flag : -1;
    row.images[2] = typeImage(record, row.unread);
    // Columns count from 1 while texts counts from 0, so column 3 lands in texts[2].
    auto text = [&row](qint32 column) -> QString& { return row.texts[size_t(column - 1)]; };
    // The length goes in the type column only beside a type image, that is, only for a call with a
    // recording.
    if (row.images[2] >= 0)
        text(CallColumn::Type) = shown(record.Length);
    text(CallColumn::Caller) = shown(record.CallerName) + u" - " + shown(record.CallerNumber);
    text(CallColumn::When) = (day ? DateTimeText::formatLongDate(*day) : date) + u' ' + time;
    text(CallColumn::Description) = shown(record.Description);
    // The search results name a recording file for every call, the main
    // list only for calls that have one.
    if (kind == CallGrid::Search || hasRecording(record))
        text(CallColumn::FileName) = recordingFileName(record);
    text(CallColumn::Folder) = folder;
    text(CallColumn::Index) = QString::number(number);
    text(CallColumn::CallerName) = shown(record.CallerName);
    text(CallColumn::CallerNumber) = shown(record.CallerNumber);
    // Only the main list gets a sort text; when the date or the time does not parse, it falls back
    // to the raw texts.
    if (kind == CallGrid::Main) {
        text(CallColumn::SortDate) = day && at
            ? DateTimeText::formatDate(*day) + u' ' + DateTimeText::formatTime(*at)
            : date + u' ' + time;
    }
    row.note = ShownNote(record.Notes);
    row.noteExtraHeight = row.note.isEmpty() ? 0 : NoteExtraHeight(record.Notes);
    text(CallColumn::Note) = row.note;
    return row;
}

bool HasNote(const CallRecord& record)
{
    return !record.Notes.isEmpty() && record.Notes.front() != QChar(0)
        && !FixedRecord::trimBlanks(record.Notes).isEmpty();
}

qint32 NoteExtraHeight(const QString& note)
{
    if (note.isEmpty())
        return 54;
    // Lines are the CR LF pairs plus one: "a\r\nb" counts 2 and gets 18 pixels.
    switch (note.count(u"\r\n"_s) + 1) {
    case 1:
        return 2;
    case 2:
        return 18;
    case 3:
        return 30;
    case 4:
        return 42;
    default:
        return 54;
    }
}

QString ShownNote(const QString& notesField)
{
    CallRecord probe;
    probe.Notes = notesField;
    if (!HasNote(probe))
        return {};
    QString note = FixedRecord::trimBlanks(notesField);
    // Unlike shown, this keeps CR, LF and tab so a note keeps its layout; other characters below
    // 0x20 go.
    note.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\r' && c != u'\n' && c != u'\t'; });
    return note;
}

/*
 * Defines where each field of a call record lies in its 467 bytes, and builds the record's
 * clearing, encoding, decoding and its wave file name on that one table. FixedRecord's clear,
 * encode and decode all walk kCallLayout, so every conversion uses the same offsets and widths.
 * The file-name helpers push each value through the same fit, read and trim path that storing and
 * reading a record takes.
 */
#include "common/CallRecord.h"

namespace {

using CallField = RecordField<CallRecord>;

// Each offset is the previous offset plus its width (0, 1, 2, 4, 36 … 211), and Notes ends at 211
// + 256 = 467, which must equal CallRecord::Size.
constexpr std::array<CallField, 12> kCallLayout{{
    {"EmergencyMark", 0, 1, &CallRecord::EmergencyMark},
    {"FlagMark", 1, 1, &CallRecord::FlagMark},
    {"CallType", 2, 2, &CallRecord::CallType},
    {"CallerName", 4, 32, &CallRecord::CallerName},
    {"CallerNumber", 36, 32, &CallRecord::CallerNumber},
    {"CallDate", 68, 50, &CallRecord::CallDate},
    {"CallTime", 118, 16, &CallRecord::CallTime},
    {"Length", 134, 10, &CallRecord::Length},
    {"LineIndex", 144, 2, &CallRecord::LineIndex},
    {"ReadMark", 146, 1, &CallRecord::ReadMark},
    {"Description", 147, 64, &CallRecord::Description},
    {"Notes", 211, 256, &CallRecord::Notes},
}};
static_assert(FixedRecord::isContiguous(kCallLayout, CallRecord::Size));

// These widths are taken by index (3 to 6 are name, number, date and time), so reordering the
// table's entries would change which width each picks up.
constexpr int kCallerNameWidth = kCallLayout[3].width;
constexpr int kCallerNumberWidth = kCallLayout[4].width;
static_assert(kCallerNumberWidth == kNumberFieldBytes);
constexpr int kCallDateWidth = kCallLayout[5].width;
constexpr int kCallTimeWidth = kCallLayout[6].width;

// What a reader gets back of a value written into a field of this width.
QString asStored(const QString& value, int width)
{
    // For example, a name longer than its 32-byte field comes back cut to what the field holds,
    // with the padding blanks trimmed.
    return FixedRecord::trimBlanks(FixedRecord::readField(FixedRecord::fitField(value, width)));
}

// Slashes, backslashes, colons, control characters and DEL become "-". For example, "12:30:05"
// becomes "12-30-05"; the "_" separators are left as they are.
QString safeForFileName(QString text)
{
    for (QChar& c : text) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'-';
    }
    return text;
}

} // namespace

CallRecord::CallRecord()
{
    FixedRecord::clear(*this, kCallLayout);
}

const std::array<RecordField<CallRecord>, 12>& CallRecord::layout()
{
    return kCallLayout;
}

QByteArray CallRecord::toBytes() const
{
    return FixedRecord::encode(*this, kCallLayout, Size);
}

CallRecord CallRecord::fromBytes(QByteArrayView bytes)
{
    // Any size but 467 is refused whole.
    if (bytes.size() != Size)
        return CallRecord(); // never a partial record: every field unset
    return FixedRecord::decode(bytes, kCallLayout);
}

bool hasRecording(const CallRecord& record)
{
    const QString type = FixedRecord::trimBlanks(record.CallType);
    // The code is trimmed first, so a code stored with padding still matches.
    return type == CallType::VoiceMessage || type == CallType::RecordedIncoming
        || type == CallType::RecordedDialled;
}

QString recordingFileName(
    const QString& callerName, const QString& callerNumber, const QString& callDate, const QString& callTime)
{
    return safeForFileName(asStored(callerName, kCallerNameWidth) + u'_'
               + asStored(callerNumber, kCallerNumberWidth) + u'_' + asStored(callDate, kCallDateWidth) + u'_'
               + asStored(callTime, kCallTimeWidth))
        + QStringLiteral(".wav");
}

bool fitsNumberField(const QString& number)
{
    // The number fits when it comes back from the field unchanged. Blanks at either end are
    // trimmed on both sides of the comparison, so they never count against it.
    return asStored(number, kCallerNumberWidth) == FixedRecord::trimBlanks(number);
}

QString recordingFileName(const CallRecord& record)
{
    return recordingFileName(record.CallerName, record.CallerNumber, record.CallDate, record.CallTime);
}

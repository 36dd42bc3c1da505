/*
 * Joins the record files to CallListModel. Each change goes first to the stored record through
 * common/CallStore and is copied into the rows only once that succeeded. Rows come in as view
 * indices but are turned into row keys before anything is removed, since removals shift indices.
 * Loads read a day file through RecordFile or Data/Last through LastList, then replace the list's
 * entries with one setEntries.
 */
#include "desktop/model/mdlCallStore.h"

#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "common/LastList.h"
#include "common/RecordFile.h"
#include "common/SharedFile.h"

#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <cstdio>

namespace {

// Byte width of the Notes field, the bound NotesFieldFor cuts text to.
constexpr int kNotesWidth = 256;

// Rows outside the list are dropped; a key stays valid while other rows are removed, unlike an
// index.
QList<qint32> keysOf(const CallListModel& calls, const QList<int>& rows)
{
    QList<qint32> keys;
    keys.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && row < calls.rowCount())
            keys.append(calls.rowKey(row));
    }
    return keys;
}

} // namespace

bool MarkCallRead(qint32 recordNumber, const QString& dayFolder, const QString& mark)
{
    // Passing a member pointer lets one CallStore routine write either mark.
    return SetCallField(recordNumber, dayFolder, &CallRecord::ReadMark, mark);
}

bool SetCallFlag(qint32 recordNumber, const QString& dayFolder, const QString& flag)
{
    return SetCallField(recordNumber, dayFolder, &CallRecord::FlagMark, flag);
}

QList<CallListEntry> ReadDayCalls(const QString& dayFolder, CallListModel* progress)
{
    QList<CallListEntry> entries;
    const QString path = DataPaths::native(DataPaths::dayFile(dayFolder));
    if (path.isEmpty())
        return entries;
    const RecordFile file(path, CallRecord::Size);
    const qint32 count = file.count();
    if (progress)
        emit progress->progressStarted(count + 1);
    entries.reserve(count);
    file.scan([&](const QByteArray& bytes) {
        // A record's number is its 1-based position in the day file, the same numbering
        // renumberAfter adjusts.
        entries.append({CallRecord::fromBytes(bytes), dayFolder, qint32(entries.size() + 1)});
        if (progress)
            emit progress->progressStep(qint32(entries.size()));
        return false;
    });
    if (progress)
        emit progress->progressEnded();
    return entries;
}

qint32 LoadDayCalls(CallListModel& calls, const QString& dayFolder)
{
    const QList<CallListEntry> entries = ReadDayCalls(dayFolder, &calls);
    calls.setEntries(entries);
    return qint32(entries.size());
}

qint32 AppendDayCalls(CallListModel& calls, const QString& dayFolder)
{
    const QList<CallListEntry> entries = ReadDayCalls(dayFolder, &calls);
    for (const CallListEntry& entry : entries)
        calls.appendEntry(entry);
    return qint32(entries.size());
}

LastCallsLoad LoadLastCalls(CallListModel& calls)
{
    const QString path = DataPaths::native(DataPaths::lastList());
    const std::optional<QStringList> read = LastList::readLines(path);
    // A list that cannot be read is reported and then treated as empty, so the grid ends up with
    // no rows.
    if (!read)
        std::fputs("Ringvale: the recent-calls list cannot be read\n", stderr);
    const QStringList lines = read.value_or(QStringList());
    // qMin keeps the line count plus one within qint32.
    emit calls.progressStarted(qint32(qMin<qsizetype>(lines.size() + 1, INT_MAX)));

    QList<LastList::Entry> named;
    named.reserve(lines.size());
    for (const QString& line : lines)
        named.append(LastList::parseLine(line).value_or(LastList::Entry{}));
    const QList<std::optional<CallRecord>> records = ReadCallRecords(named);

    QList<CallListEntry> entries;
    QStringList dropped;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!records.at(i)) {
            // The line is kept verbatim so exactly that text can be removed from the file.
            dropped.append(lines.at(i));
            continue;
        }
        entries.append({*records.at(i), named.at(i).dayFolder, named.at(i).recordNumber});
        emit calls.progressStep(qint32(entries.size()));
    }
    LastCallsLoad load;
    load.rows = qint32(entries.size());
    load.dropped = qint32(dropped.size());

    const bool oversized = QFileInfo(path).size() > LastList::kMaxListBytes;
    if (!dropped.isEmpty() || oversized) {
        load.rewritten = LastList::change(path, -1, [&](QStringList& now) {
            bool removed = false;
            for (const QString& line : std::as_const(dropped))
                removed = now.removeOne(line) || removed;
            // Returns true when a stale line was removed from the current lines or the file is
            // still over its bound.
            return removed || QFileInfo(path).size() > LastList::kMaxListBytes;
        });
        // The warning comes only when stale lines existed and the file is still there; a failed
        // rewrite of an oversized list alone stays silent.
        if (!load.rewritten && !dropped.isEmpty() && QFileInfo::exists(path))
            std::fputs("Ringvale: the recent-calls list could not be cleaned of stale lines\n", stderr);
    }
    calls.setEntries(entries);
    emit calls.progressEnded();
    return load;
}

bool SetRowFlag(CallListModel& calls, int row, bool flagged)
{
    if (row < 0 || row >= calls.rowCount())
        return false;
    const QString flag = flagged ? QStringLiteral("1") : QStringLiteral("0");
    if (!SetCallFlag(calls.recordNumber(row), calls.dayFolder(row), flag))
        return false;
    // The row gets a copy of its record with only the flag changed, after the day file took it.
    CallRecord record = calls.entry(row).record;
    record.FlagMark = flag;
    calls.setRecord(row, record);
    return true;
}

bool MarkRowRead(CallListModel& calls, int row)
{
    if (row < 0 || row >= calls.rowCount())
        return false;
    if (!MarkCallRead(calls.recordNumber(row), calls.dayFolder(row), QStringLiteral("1")))
        return false;
    CallRecord record = calls.entry(row).record;
    record.ReadMark = QStringLiteral("1");
    calls.setRecord(row, record);
    return true;
}

QString NotesFieldFor(const QString& text)
{
    return FixedRecord::readField(FixedRecord::fitField(text, kNotesWidth));
}

bool SaveRowNote(CallListModel& calls, int row, const QString& text)
{
    if (row < 0 || row >= calls.rowCount())
        return false;
    const QString folder = calls.dayFolder(row);
    const qint32 number = calls.recordNumber(row);
    CallRecord record;
    // WriteCallField fills record with the record as stored, so the row shows the file's state and
    // not only the new note.
    if (!WriteCallField(number, folder, &CallRecord::Notes, NotesFieldFor(text), ReadsAsCall, &record))
        return false;
    calls.setRecord(row, record);
    return true;
}

void ShowStoredCall(
    CallListModel& calls, const QString& dayFolder, qint32 recordNumber, const CallRecord& record)
{
    // Every row is checked, since the same call can appear in more than one row.
    for (int r = 0; r < calls.rowCount(); ++r) {
        if (calls.recordNumber(r) == recordNumber && calls.dayFolder(r) == dayFolder)
            calls.setRecord(r, record);
    }
}

bool DeleteCalls(CallListModel& calls, const QList<int>& rows)
{
    const QList<qint32> keys = keysOf(calls, rows);
    emit calls.progressStarted(qint32(keys.size()));
    bool all = true;
    QString firstFailure;
    qint32 step = 0;
    for (const qint32 key : keys) {
        emit calls.progressStep(++step);
        // A key gives -1 once an earlier pass removed its row, for instance when two selected rows
        // list one call.
        const int row = calls.rowOfKey(key);
        if (row < 0)
            continue; // it named a call deleted before
        const qint32 number = calls.recordNumber(row);
        const QString folder = calls.dayFolder(row);
        if (!DeleteCallRecord(number, folder)) {
            // The reason is read at once and the first one restored at the end, because later
            // deletions overwrite lastWriteFailure.
            const QString reason = SharedFile::lastWriteFailure();
            std::fprintf(stderr, "Ringvale: call %d of %s could not be deleted%s%s\n", number,
                qPrintable(folder), reason.isEmpty() ? "" : ": ", qPrintable(reason));
            if (all)
                firstFailure = reason;
            all = false;
            continue;
        }
        // Counting down keeps the indices of rows still to be checked valid as rows are removed.
        for (int r = calls.rowCount() - 1; r >= 0; --r) {
            if (calls.recordNumber(r) == number && calls.dayFolder(r) == folder)
                calls.removeEntry(r);
        }
        // Deleting record 3 of a day moves its records 4 and 5 down to 3 and 4; the listed rows of
        // that day follow.
        calls.renumberAfter(folder, number);
    }
    emit calls.progressEnded();
    if (!all)
        SharedFile::setWriteFailure(firstFailure); // for the window's message
    return all;
}

bool RemoveFromLast(CallListModel& calls, const QList<int>& rows)
{
    QStringList lines;
    for (const qint32 key : keysOf(calls, rows)) {
        const int row = calls.rowOfKey(key);
        // The line is built before the row goes, while the row still gives its number and folder.
        lines.append(LastList::lineFor(calls.recordNumber(row), calls.dayFolder(row)));
        calls.removeEntry(row);
    }
    const bool written = RemoveFromLastList(lines);
    if (!written && !lines.isEmpty())
        std::fprintf(stderr, "Ringvale: the recent-calls list could not be written: %s\n",
            qPrintable(SharedFile::lastWriteFailure()));
    return written;
}

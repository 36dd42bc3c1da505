/*
 * Keeps the call store: day files of fixed-size records and the recent-calls list of
 * "number:dayFolder" lines. Each entry point first turns the stored day-folder text into a native
 * path with nativeDayFile and gives up when that comes back empty. Records are appended, read,
 * patched in place and removed through RecordFile; the list is rewritten through LastList::change.
 * A DayFileLock taken on the day file before it changes, and held while the list follows, keeps
 * the list's record numbers in step with the records. Deleting a record renumbers the list, and
 * putOnTop drops lines whose record no longer exists.
 */
#include "common/CallStore.h"

#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/FixedRecord.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcCallStore, "ringvale.calls", QtWarningMsg)

// A day folder as the call store writes it: a stored path below the program
// folder that names a folder. Links on the way are the user's own and followed.
QString nativeDayFile(const QString& dayFolder)
{
    // A day folder is stored as "\Data\Log\yyyy\MM\dd\": anything else names no day.
    if (!dayFolder.startsWith(u'\\') || !dayFolder.endsWith(u'\\'))
        return {};
    return DataPaths::native(DataPaths::dayFile(dayFolder));
}

} // namespace

bool ReadsAsCall(const CallRecord& record)
{
    return DateTimeText::parseDate(FixedRecord::trimBlanks(record.CallDate)).has_value();
}

qint32 AppendCallRecord(const CallRecord& record, const QString& dayFolder)
{
    const QString path = nativeDayFile(dayFolder);
    if (path.isEmpty()) {
        SharedFile::setWriteFailure({}); // no disk trouble: a text that names no day
        return 0;
    }
    const qint32 number = RecordFile(path, CallRecord::Size).append(record.toBytes());
    // Any result below 1 is folded into 0, the single "not stored" value.
    return number < 1 ? 0 : number;
}

bool AddCallRecord(const CallRecord& record, const QString& dayFolder, bool skipList, qint32 itemsInLast)
{
    // The lock is taken with createFolder, so a missing day folder exists before the append. It is
    // held until the list line is written as well.
    const DayFileLock lock(dayFolder, true);
    const qint32 number = AppendCallRecord(record, dayFolder);
    if (number < 1)
        return false;
    // With skipList the list is never touched; the call still counts as stored.
    return skipList || AddToLastList(number, dayFolder, itemsInLast);
}

namespace {

// Puts the lines on top of Data/Last, keeping at most itemsInLast lines (at
// least one). Trimming keeps the calls: a damaged line, or one naming a record
// its day file does not hold, takes no place in the list.
bool putOnTop(const QStringList& newLines, qint32 itemsInLast)
{
    // An itemsInLast of 0 or less still keeps one line.
    const qsizetype limit = qMax(itemsInLast, 1);
    return LastList::change(DataPaths::native(DataPaths::lastList()), -1, [&](QStringList& lines) {
        // New lines go first, cut to the limit, and old lines follow in order until the limit is
        // reached. For example, with a limit of 3, one new line and five old lines, the result is
        // the new line and the first two old ones.
        QStringList kept = newLines.first(qMin(newLines.size(), limit));
        // Counts each day file once per rewrite, however many lines name it.
        QHash<QString, qint32> records;
        for (const QString& old : std::as_const(lines)) {
            if (kept.size() >= limit)
                break;
            const std::optional<LastList::Entry> entry = LastList::parseLine(old);
            if (!entry)
                continue;
            auto count = records.find(entry->dayFolder);
            if (count == records.end()) {
                const QString file = nativeDayFile(entry->dayFolder);
                count = records.insert(
                    entry->dayFolder, file.isEmpty() ? 0 : RecordFile(file, CallRecord::Size).count());
            }
            // A line naming record 7 of a day file that holds 5 is dropped. A day folder that
            // names no day counts 0 records, so all its lines go.
            if (entry->recordNumber <= *count)
                kept.append(old);
        }
        lines = kept;
        return true;
    });
}

// The newest folder name of the form digits (width of them) below native,
// links included, for which has answers true; empty when none.
QString newestNumbered(const QString& native, int digits, const std::function<bool(const QString&)>& has)
{
    // Reverse name order of fixed-width digit names is newest first: month "12" comes before "09".
    QStringList names
        = QDir(native).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString& name : std::as_const(names)) {
        const bool numbered = name.size() == digits
            && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // When has answers false, the next older name is tried.
        if (numbered && has(native + u'/' + name))
            return name;
    }
    return {};
}

} // namespace

bool AddToLastList(qint32 recordNumber, const QString& dayFolder, qint32 itemsInLast)
{
    // Refuses numbers below 1 and any text that names no day, so no unusable line reaches the
    // list.
    if (recordNumber < 1 || nativeDayFile(dayFolder).isEmpty())
        return false; // a line no reader could use, or one that breaks the list
    return putOnTop({LastList::lineFor(recordNumber, dayFolder)}, itemsInLast);
}

QString LastDayFolder()
{
    const QString log = DataPaths::native(QStringLiteral("\\Data\\Log"));
    QString month;
    QString day;
    // A year is taken only when one of its months has a day holding a Data file; otherwise older
    // months, then older years, are tried. Because each search returns at its first success, month
    // and day hold the values found inside the year that is taken.
    const QString year = newestNumbered(log, 4, [&](const QString& yearPath) {
        month = newestNumbered(yearPath, 2, [&](const QString& monthPath) {
            day = newestNumbered(
                monthPath, 2, [](const QString& dayPath) { return QFileInfo(dayPath + u"/Data").isFile(); });
            return !day.isEmpty();
        });
        return !month.isEmpty();
    });
    if (year.isEmpty())
        return {};
    return QStringLiteral("\\Data\\Log\\") + year + u'\\' + month + u'\\' + day + u'\\';
}

qint32 ListUnlistedCalls(qint32 itemsInLast)
{
    // Cleared first, so a -1 from this call reports only its own failure.
    SharedFile::setWriteFailure({});
    const QString dayFolder = LastDayFolder();
    if (dayFolder.isEmpty())
        return 0;
    // Held as storing a call holds it: no call is stored or deleted meanwhile.
    const DayFileLock lock(dayFolder);
    const std::optional<QStringList> lines = LastList::readLines(DataPaths::native(DataPaths::lastList()));
    if (!lines) {
        SharedFile::setWriteFailure(
            QStringLiteral("cannot read ") + DataPaths::native(DataPaths::lastList()));
        return -1;
    }
    // The highest record number among the lines naming this day, or 0 when no line names it.
    qint32 newestListed = 0;
    for (const QString& line : *lines) {
        const std::optional<LastList::Entry> entry = LastList::parseLine(line);
        if (entry && entry->dayFolder == dayFolder)
            newestListed = qMax(newestListed, entry->recordNumber);
    }
    const qint32 count = RecordFile(nativeDayFile(dayFolder), CallRecord::Size).count();
    QStringList unlisted; // newest first, as the list holds calls
    // For example, a file of 8 records with record 5 the newest listed gives the lines for 8, 7
    // and 6, in that order.
    for (qint32 n = count; n > newestListed; --n)
        unlisted.append(LastList::lineFor(n, dayFolder));
    if (unlisted.isEmpty())
        return 0;
    // Returns -1 when the list could not be rewritten.
    return putOnTop(unlisted, itemsInLast) ? qint32(unlisted.size()) : -1;
}

bool ReadCallRecord(CallRecord& record, const QString& dayFolder, qint32 recordNumber)
{
    const QString path = nativeDayFile(dayFolder);
    if (path.isEmpty())
        return false;
    const std::optional<QByteArray> bytes = RecordFile(path, CallRecord::Size).read(recordNumber);
    if (!bytes)
        return false;
    record = CallRecord::fromBytes(*bytes);
    // The record is overwritten whenever bytes were read, so a record whose date does not parse is
    // still assigned here even though False is returned.
    return ReadsAsCall(record);
}

QList<std::optional<CallRecord>> ReadCallRecords(const QList<LastList::Entry>& entries)
{
    // One empty slot per entry; a slot is filled only when its record reads as a call.
    QList<std::optional<CallRecord>> records(entries.size());
    // For each day folder, the entries that ask for one of its records.
    QHash<QString, QList<qsizetype>> byDay;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Entries with numbers below 1 stay empty and cause no read.
        if (entries.at(i).recordNumber >= 1)
            byDay[entries.at(i).dayFolder].append(i);
    }
    for (auto day = byDay.cbegin(); day != byDay.cend(); ++day) {
        const QString path = nativeDayFile(day.key());
        if (path.isEmpty())
            continue;
        QSet<qint32> wanted;
        // The highest number wanted in this day, where the scan can stop.
        qint32 last = 0;
        for (const qsizetype i : day.value()) {
            wanted.insert(entries.at(i).recordNumber);
            last = qMax(last, entries.at(i).recordNumber);
        }
        QHash<qint32, CallRecord> read;
        qint32 n = 0;
        // Records are counted from 1 as the scan meets them. The callback answers true once the
        // last wanted record is reached, ending the scan there.
        RecordFile(path, CallRecord::Size).scan([&](const QByteArray& bytes) {
            ++n;
            if (wanted.contains(n))
                read.insert(n, CallRecord::fromBytes(bytes));
            return n >= last;
        });
        // Two entries naming the same record both receive it. A number past the end of the file is
        // never found, so its slot stays empty.
        for (const qsizetype i : day.value()) {
            const auto found = read.constFind(entries.at(i).recordNumber);
            if (found != read.cend() && ReadsAsCall(*found))
                records[i] = *found;
        }
    }
    return records;
}

// On a text that names no day, or a folder that cannot be made, m_lock stays empty and isLocked()
// gives false.
DayFileLock::DayFileLock(const QString& dayFolder, bool createFolder)
{
    const QString path = nativeDayFile(dayFolder);
    if (path.isEmpty())
        return;
    if (createFolder && !SharedFile::makeFolder(QFileInfo(path).absolutePath()))
        return;
    m_lock.emplace(path);
}

bool DayFileLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

bool WriteCallField(qint32 recordNumber, const QString& dayFolder, QString CallRecord::*field,
    const QString& value, const std::function<bool(const CallRecord&)>& accept, CallRecord* written)
{
    const auto& layout = CallRecord::layout();
    // The field is found by its member pointer; a member outside the layout makes the write fail.
    const auto place = std::find_if(
        layout.begin(), layout.end(), [&](const RecordField<CallRecord>& f) { return f.member == field; });
    const QString path = nativeDayFile(dayFolder);
    if (place == layout.end() || path.isEmpty())
        return false;
    const RecordFile file(path, CallRecord::Size);
    const std::optional<QByteArray> old = file.read(recordNumber);
    if (!old)
        return false;
    const CallRecord before = CallRecord::fromBytes(*old);
    // accept sees the record decoded as it is stored now, before any byte changes.
    if (accept && !accept(before))
        return false;
    // Only the field's own bytes change: a field written in another code page
    // keeps its bytes, which decoding and encoding again would not.
    QByteArray bytes = *old;
    // fitField gives exactly the field's width, so the record keeps its 467 bytes.
    bytes.replace(place->offset, place->width, FixedRecord::fitField(value, place->width));
    // Only over the record just read: a deletion meanwhile moved another
    // call to this number.
    const std::optional<bool> done
        = file.replaceIf(recordNumber, bytes, [&](const QByteArray& now) { return now == *old; });
    // Both a failed replace and an unanswered one count as nothing written.
    if (done != true)
        return false;
    if (written)
        *written = CallRecord::fromBytes(bytes);
    return true;
}

bool SetCallField(
    qint32 recordNumber, const QString& dayFolder, QString CallRecord::*field, const QString& value)
{
    return WriteCallField(
        recordNumber, dayFolder, field, value.isEmpty() ? QStringLiteral(" ") : value.left(1));
}

bool DeleteCallRecord(qint32 recordNumber, const QString& dayFolder)
{
    const QString path = nativeDayFile(dayFolder);
    // A missing day file gives False before any lock is taken.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const DayFileLock lock(dayFolder);
    if (!lock.isLocked() || !RecordFile(path, CallRecord::Size).remove(recordNumber))
        return false;
    const QString lastPath = DataPaths::native(DataPaths::lastList());
    // With no list file there is nothing to renumber, and the deletion stands.
    if (!QFileInfo::exists(lastPath))
        return true;
    bool renumbered = false;
    const bool listed = LastList::change(lastPath, -1, [&](QStringList& lines) {
        QStringList kept;
        for (const QString& line : std::as_const(lines)) {
            const std::optional<LastList::Entry> entry = LastList::parseLine(line);
            // For example, deleting record 3: lines naming 1 and 2 stay, the line naming 3 is
            // dropped, and 4 and 5 become 3 and 4. Lines of other days, and lines that do not
            // parse, stay as they are.
            if (!entry || entry->dayFolder != dayFolder || entry->recordNumber < recordNumber)
                kept.append(line);
            else if (entry->recordNumber > recordNumber)
                kept.append(LastList::lineFor(entry->recordNumber - 1, dayFolder));
        }
        // This is true as well when a line was only dropped, and false leaves the list file
        // untouched.
        renumbered = kept != lines;
        lines = kept;
        return renumbered;
    });
    // The record is already gone, so True is returned even when the list could not follow; only a
    // warning is logged.
    if (renumbered && !listed)
        qCWarning(lcCallStore) << "the recent-calls list may still name the calls after" << recordNumber
                               << "of" << dayFolder;
    return true;
}

bool RemoveFromLastList(const QStringList& lines)
{
    const QString path = DataPaths::native(DataPaths::lastList());
    if (lines.isEmpty() || !QFileInfo::exists(path))
        return false;
    return LastList::change(path, -1, [&](QStringList& now) {
        bool removed = false;
        // removeOne is called before the ||, so it runs for every line even after an earlier line
        // was removed.
        for (const QString& line : lines)
            removed = now.removeOne(line) || removed;
        return removed;
    });
}

bool DeleteFromLastList(qint32 lineNumber)
{
    const QString path = DataPaths::native(DataPaths::lastList());
    if (lineNumber < 1 || !QFileInfo::exists(path))
        return false;
    return LastList::change(path, -1, [&](QStringList& lines) {
        // A number past the end changes nothing.
        if (lineNumber > lines.size())
            return false;
        // Line numbers count from 1, list indexes from 0.
        lines.removeAt(lineNumber - 1);
        return true;
    });
}

QString CallDayFolder(const QString& callDate)
{
    // Text that does not parse as a date gives an empty folder, so nothing can be stored under it.
    const std::optional<QDate> date = DateTimeText::parseDate(callDate);
    return date ? DataPaths::dayFolderOf(*date) : QString();
}

/*
 * Checks the call store against the bytes it leaves on disk. AddCallRecord appends a fixed-size
 * CallRecord to a day's file and puts a "number:folder" line on top of the last list, which is
 * then trimmed to a limit. The reading, field-setting, deleting, list-repairing and folder-naming
 * calls are checked against those same files. Paths are given in stored backslash form and mapped
 * through DataPaths::native into the test's program folder. Expected bytes come from
 * CallRecord::toBytes, so the tests follow the record layout rather than fixed offsets.
 */
#include "common/CallStore.h"
#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "common/LastList.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A second day, one before the day the tests store into, so list lines can name records in two
// different day files.
const QString kOtherDay = QStringLiteral("\\Data\\Log\\2026\\12\\09\\");

// Builds a record that ReadCallRecord accepts; only the caller number varies, so tests tell
// records apart by the trimmed CallerNumber.
CallRecord call(const QString& number)
{
    CallRecord record;
    record.EmergencyMark = QStringLiteral("0");
    record.CallType = QStringLiteral("0");
    record.CallerName = QStringLiteral("UNKNOWN");
    record.CallerNumber = number;
    record.CallDate = QStringLiteral("12/10/2026");
    record.CallTime = QStringLiteral("10:30:05");
    record.Length = QStringLiteral("0:00:00");
    record.LineIndex = QStringLiteral("0");
    record.ReadMark = QStringLiteral("1");
    record.Description = QStringLiteral("Incoming call");
    return record;
}

class CallStoreTest : public ::testing::Test {
protected:
    // Gives an empty array when the file cannot be opened, so a missing file fails a comparison
    // instead of stopping the test here.
    QByteArray read(const QString& stored) const
    {
        QFile file(DataPaths::native(stored));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Parent folders are made first; an ASSERT here ends only this helper, so callers go on after
    // a failed write.
    void writeFile(const QString& stored, const QByteArray& data)
    {
        const QString path = DataPaths::native(stored);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // A list that cannot be read becomes the single line "unreadable", so it never matches an
    // expected list, not even an empty one.
    QStringList last() const
    {
        return LastList::readLines(DataPaths::native(DataPaths::lastList()))
            .value_or(QStringList{QStringLiteral("unreadable")});
    }

    TestEnvironment env;
};

TEST_F(CallStoreTest, FirstCallOfADayCreatesItsFolderAndFileAndGoesOnTop)
{
    // The day folder is missing (its creation at the offer failed): the call is kept.
    ASSERT_FALSE(QDir(DataPaths::native(kDay)).exists());
    // The third argument false means the call is listed too; 30 is the list limit.
    EXPECT_TRUE(AddCallRecord(call(QStringLiteral("1")), kDay, false, 30));
    EXPECT_EQ(read(DataPaths::dayFile(kDay)), call(QStringLiteral("1")).toBytes());
    // The first record of a day gets number 1, and the list line ends in CRLF.
    EXPECT_EQ(read(DataPaths::lastList()), QByteArray("1:\\Data\\Log\\2026\\12\\10\\\r\n"));
}

TEST_F(CallStoreTest, LastListKeepsTheConfiguredNumberOfNewestCalls)
{
    // Each case adds `calls` records with numbers 1 upward under the given limit.
    struct Case {
        qint32 limit;
        int calls;
        QList<int> expected; // record numbers, newest first
    };
    // For example, limit 5 with 7 calls keeps 7 down to 3; zero and negative limits behave like 1.
    const Case cases[] = {
        {5, 1, {1}},
        {5, 5, {5, 4, 3, 2, 1}},
        {5, 7, {7, 6, 5, 4, 3}},
        {0, 3, {3}}, // a missing or zero setting keeps one line
        {-4, 2, {2}},
    };
    for (const Case& c : cases) {
        // Each case gets a program folder of its own, so no list carries over from the case
        // before.
        TestEnvironment fresh;
        for (int i = 1; i <= c.calls; ++i)
            ASSERT_TRUE(AddCallRecord(call(QString::number(i)), kDay, false, c.limit));
        QStringList expected;
        for (int n : c.expected)
            expected << LastList::lineFor(n, kDay);
        EXPECT_EQ(last(), expected) << "limit " << c.limit << ", calls " << c.calls;
    }
}

TEST_F(CallStoreTest, ThirtiethLineIsDroppedForTheNewCall)
{
    QByteArray existing;
    QByteArray otherDay;
    // The other day's file holds 30 real records, so every one of the 30 lines names a record and
    // none is dropped as invalid.
    for (int i = 30; i >= 1; --i) {
        existing += LastList::lineFor(i, kOtherDay).toUtf8() + "\n"; // LF only: still read
        otherDay += call(QString::number(i)).toBytes();
    }
    writeFile(DataPaths::lastList(), existing);
    writeFile(DataPaths::dayFile(kOtherDay), otherDay);
    // With 30 lines already there and a limit of 30, the new line goes on top and the oldest line,
    // "1:" of the other day, falls off, leaving "2:" of that day last.
    ASSERT_TRUE(AddCallRecord(call(QStringLiteral("x")), kDay, false, 30));
    const QStringList lines = last();
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.first(), u"1:" + kDay);
    EXPECT_EQ(lines.at(1), u"30:" + kOtherDay);
    EXPECT_EQ(lines.last(), u"2:" + kOtherDay);
}

// A damaged list must not push the real calls out: trimming skips lines that
// name no record (garbage, a number past the day file's end) and keeps the
// valid ones, newest first.
TEST_F(CallStoreTest, TrimmingADamagedListKeepsTheValidLines)
{
    QByteArray otherDay;
    for (int i = 1; i <= 5; ++i)
        otherDay += call(QString::number(i)).toBytes();
    writeFile(DataPaths::dayFile(kOtherDay), otherDay);
    // 4000 garbage lines sit ahead of the valid ones; if trimming counted them, a limit of 30
    // would push every real call out.
    QByteArray damaged;
    for (int i = 0; i < 4000; ++i)
        damaged += QByteArray(40, '\xff') + "\r\n";
    for (int i = 5; i >= 1; --i)
        damaged += LastList::lineFor(i, kOtherDay).toUtf8() + "\r\n";
    damaged += LastList::lineFor(9, kOtherDay).toUtf8() + "\r\n"; // past the file's end
    damaged += "12:\\Data\\Log\\2026\\12\\01\\\r\n"; // a day with no file
    writeFile(DataPaths::lastList(), damaged);

    ASSERT_TRUE(AddCallRecord(call(QStringLiteral("new")), kDay, false, 30));
    // Only six lines remain, well under the limit: invalid lines are removed even when no trimming
    // for size is needed.
    QStringList expected{LastList::lineFor(1, kDay)};
    for (int i = 5; i >= 1; --i)
        expected << LastList::lineFor(i, kOtherDay);
    EXPECT_EQ(last(), expected);

    // The bound still holds once enough valid lines are there.
    ASSERT_TRUE(AddCallRecord(call(QStringLiteral("newer")), kDay, false, 3));
    // With a limit of 3, the two new lines of this day come first, and only the newest valid line
    // of the other day, record 5, is kept.
    EXPECT_EQ(last(),
        (QStringList{
            LastList::lineFor(2, kDay), LastList::lineFor(1, kDay), LastList::lineFor(5, kOtherDay)}));
}

// The program folder is the user's own: a link in it (Data/ on another disk,
// a day folder moved away) is followed for storing, reading and changing.
TEST_F(CallStoreTest, LinksInTheProgramFolderAreFollowedWhereverTheyLead)
{
    struct Case {
        const char* linked;
        QString stored; // the stored folder made a link
    };
    const Case cases[] = {
        {"Data", u"\\Data"_s},
        {"a year folder", u"\\Data\\Log\\2026"_s},
        {"the day folder", kDay},
    };
    for (const Case& c : cases) {
        const TestEnvironment installation; // a program folder of its own for each case
        QTemporaryDir outside;
        ASSERT_TRUE(outside.isValid());
        // cleanPath drops the trailing separator, so the link is made under the folder's own name.
        const QString link = QDir::cleanPath(DataPaths::native(c.stored));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        // The link leads to a temporary folder outside the program folder; for "Data" the whole
        // log tree ends up there.
        ASSERT_TRUE(QFile::link(outside.path(), link)) << c.linked;

        ASSERT_TRUE(AddCallRecord(call(u"1"_s), kDay, false, 30)) << c.linked;
        ASSERT_TRUE(AddCallRecord(call(u"2"_s), kDay, false, 30)) << c.linked;
        // Storing must write through the link, not replace it with a real folder.
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.linked;
        const QString dayFile = QFileInfo(DataPaths::native(DataPaths::dayFile(kDay))).canonicalFilePath();
        // The slash after the canonical path keeps a sibling folder that shares the prefix from
        // passing.
        EXPECT_TRUE(dayFile.startsWith(QFileInfo(outside.path()).canonicalFilePath() + u'/'))
            << c.linked << dayFile.toStdString();
        EXPECT_EQ(last(), (QStringList{u"2:"_s + kDay, u"1:"_s + kDay})) << c.linked;

        CallRecord read;
        ASSERT_TRUE(ReadCallRecord(read, kDay, 2)) << c.linked;
        EXPECT_EQ(FixedRecord::trimBlanks(read.CallerNumber), u"2"_s);
        const QList<std::optional<CallRecord>> both
            = ReadCallRecords({LastList::Entry{2, kDay}, LastList::Entry{1, kDay}});
        EXPECT_TRUE(both[0] && both[1]) << c.linked;
        EXPECT_TRUE(SetCallField(1, kDay, &CallRecord::FlagMark, u"1"_s)) << c.linked;
        // Deleting record 2 also removes its list line, leaving only "1:" for this day.
        EXPECT_TRUE(DeleteCallRecord(2, kDay)) << c.linked;
        EXPECT_EQ(last(), QStringList{u"1:"_s + kDay}) << c.linked;
    }
}

// Records left off the list by a stop between a record and its line come on
// top, newest first; only the newest day counts, and a list line of that day
// marks where the unlisted records begin.
TEST_F(CallStoreTest, ListUnlistedCallsListsTheNewestDaysRecordsAfterItsNewestLine)
{
    struct Case {
        const char* why;
        QStringList lastBefore;
        // The list limit passed to ListUnlistedCalls; `added` is the count it must return.
        qint32 itemsInLast;
        qint32 added;
        QStringList lastAfter;
    };
    const auto at = [](qint32 n, const QString& day) { return LastList::lineFor(n, day); };
    const Case cases[] = {
        {"no list yet", {}, 30, 3, {at(3, kDay), at(2, kDay), at(1, kDay)}},
        {"one line of the day", {at(1, kOtherDay), at(1, kDay)}, 30, 2,
            {at(3, kDay), at(2, kDay), at(1, kOtherDay), at(1, kDay)}},
        {"all listed", {at(3, kDay), at(2, kOtherDay)}, 30, 0, {at(3, kDay), at(2, kOtherDay)}},
        {"the bound holds", {at(1, kDay), at(2, kOtherDay)}, 2, 2, {at(3, kDay), at(2, kDay)}},
    };
    // Both days hold three records, and every case reuses these files and rewrites only the list.
    writeFile(DataPaths::dayFile(kOtherDay),
        call(u"o1"_s).toBytes() + call(u"o2"_s).toBytes() + call(u"o3"_s).toBytes());
    writeFile(
        DataPaths::dayFile(kDay), call(u"1"_s).toBytes() + call(u"2"_s).toBytes() + call(u"3"_s).toBytes());
    // A newer folder without a day file is no day of calls.
    ASSERT_TRUE(QDir().mkpath(DataPaths::native(u"\\Data\\Log\\2026\\12\\11\\"_s)));
    // The newer 12/11 folder has no day file, so this day is the newest one.
    EXPECT_EQ(LastDayFolder(), kDay);
    for (const Case& c : cases) {
        // "No list yet" writes an empty list file, not a missing one.
        writeFile(DataPaths::lastList(),
            c.lastBefore.isEmpty() ? QByteArray() : (c.lastBefore.join(u"\r\n"_s) + u"\r\n"_s).toUtf8());
        // In "one line of the day", 1:kDay is the newest line of this day, so records 2 and 3 go
        // on top, 3 first, and 2 is returned. In "the bound holds", 3 and 2 are added above 1:kDay
        // and the list is cut to 2 lines.
        EXPECT_EQ(ListUnlistedCalls(c.itemsInLast), c.added) << c.why;
        EXPECT_EQ(last(), c.lastAfter) << c.why;
    }
}

TEST_F(CallStoreTest, ListUnlistedCallsWithoutAnyDayChangesNothing)
{
    // With no day folder at all, there is no newest day, and no list file is created.
    EXPECT_EQ(LastDayFolder(), QString());
    EXPECT_EQ(ListUnlistedCalls(30), 0);
    EXPECT_FALSE(QFile::exists(DataPaths::native(DataPaths::lastList())));
}

TEST_F(CallStoreTest, SkipListStoresTheCallOnly)
{
    // true skips the list: the day file holds exactly one record and no list file appears.
    EXPECT_TRUE(AddCallRecord(call(QStringLiteral("1")), kDay, true, 30));
    EXPECT_EQ(read(DataPaths::dayFile(kDay)).size(), CallRecord::Size);
    EXPECT_FALSE(QFile::exists(DataPaths::native(DataPaths::lastList())));
}

TEST_F(CallStoreTest, TornTailDoesNotShiftTheNextCall)
{
    const QByteArray two = call(QStringLiteral("1")).toBytes() + call(QStringLiteral("2")).toBytes();
    // Two whole records, then 300 stray bytes that are no record.
    writeFile(DataPaths::dayFile(kDay), two + QByteArray(300, 'x'));
    ASSERT_TRUE(AddCallRecord(call(QStringLiteral("3")), kDay, false, 30));
    // The new record is written right after the last whole record and the stray tail is gone, so
    // the new call becomes record 3.
    EXPECT_EQ(read(DataPaths::dayFile(kDay)), two + call(QStringLiteral("3")).toBytes());
    EXPECT_EQ(last().first(), u"3:" + kDay);
}

TEST_F(CallStoreTest, DayFolderOutsideTheProgramFolderIsRefused)
{
    // Refused folders: one leaving Data through "..", one without a leading backslash, one without
    // a trailing backslash, and the empty string.
    for (const QString& folder : {QStringLiteral("\\Data\\..\\..\\x\\"), QStringLiteral("Data\\Log\\"),
             QStringLiteral("\\Data\\Log\\2026\\12\\10"), QString()}) {
        EXPECT_FALSE(AddCallRecord(call(QStringLiteral("1")), folder, false, 30)) << folder.toStdString();
        EXPECT_FALSE(AddToLastList(1, folder, 30)) << folder.toStdString();
        CallRecord record;
        EXPECT_FALSE(ReadCallRecord(record, folder, 1));
    }
    // Record number 0 is refused even for a valid day.
    EXPECT_FALSE(AddToLastList(0, kDay, 30));
    EXPECT_FALSE(QFile::exists(DataPaths::native(DataPaths::lastList())));
}

TEST_F(CallStoreTest, ReadGivesFalseForMissingOrInvalidRecords)
{
    CallRecord blankDate = call(QStringLiteral("2"));
    blankDate.CallDate = QString();
    CallRecord otherFormat = call(QStringLiteral("3"));
    otherFormat.CallDate = QStringLiteral("2026-12-10");
    // Record 1 is valid, 2 has a blank date, 3 has a date in another format, and 4 is a
    // default-constructed record.
    writeFile(DataPaths::dayFile(kDay),
        call(QStringLiteral("1")).toBytes() + blankDate.toBytes() + otherFormat.toBytes()
            + CallRecord().toBytes());

    const CallRecord before = call(QStringLiteral("before"));
    // Every failed read must leave the output record byte-for-byte as it was.
    CallRecord record = before;
    EXPECT_FALSE(ReadCallRecord(record, kOtherDay, 1)) << "no day file";
    EXPECT_EQ(record.toBytes(), before.toBytes());
    // 5 is one past the four records in the file.
    for (qint32 n : {0, -1, 5}) {
        EXPECT_FALSE(ReadCallRecord(record, kDay, n)) << n;
        EXPECT_EQ(record.toBytes(), before.toBytes());
    }
    EXPECT_FALSE(ReadCallRecord(record, kDay, 2)) << "blank date";
    EXPECT_FALSE(ReadCallRecord(record, kDay, 3)) << "not a date of ours";
    EXPECT_FALSE(ReadCallRecord(record, kDay, 4)) << "NUL record";
    EXPECT_TRUE(ReadCallRecord(record, kDay, 1));
    EXPECT_EQ(FixedRecord::trimBlanks(record.CallerNumber), u"1");
}

TEST_F(CallStoreTest, ReadingManyRecordsAgreesWithReadingEachOne)
{
    CallRecord blankDate = call(QStringLiteral("2"));
    blankDate.CallDate = QString();
    writeFile(DataPaths::dayFile(kDay),
        call(QStringLiteral("1")).toBytes() + blankDate.toBytes() + call(QStringLiteral("3")).toBytes()
            + QByteArray(100, 'x'));
    writeFile(DataPaths::dayFile(kOtherDay), call(QStringLiteral("other")).toBytes());
    // The entries mix order, repeats, another day, a torn tail, bad numbers, a day with no file
    // and a path through "..".
    const QList<LastList::Entry> entries = {
        {3, kDay},
        {1, kOtherDay},
        {2, kDay},
        {1, kDay},
        {3, kDay},
        {4, kDay}, // a torn tail is no record
        {0, kDay},
        {-1, kDay},
        {1, QStringLiteral("\\Data\\Log\\2026\\12\\08\\")},
        {1, QStringLiteral("\\..\\Data\\Log\\2026\\12\\10\\")},
    };
    const QList<std::optional<CallRecord>> records = ReadCallRecords(entries);
    // One result per entry, in the same order, with repeats kept.
    ASSERT_EQ(records.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        CallRecord one;
        const bool read = ReadCallRecord(one, entries.at(i).dayFolder, entries.at(i).recordNumber);
        ASSERT_EQ(records.at(i).has_value(), read) << i;
        if (read) {
            EXPECT_EQ(records.at(i)->toBytes(), one.toBytes()) << i;
        }
    }
    EXPECT_EQ(FixedRecord::trimBlanks(records.at(0)->CallerNumber), u"3");
    EXPECT_EQ(FixedRecord::trimBlanks(records.at(1)->CallerNumber), u"other");
}

TEST_F(CallStoreTest, DeleteFromLastListRemovesOneLineOrNothing)
{
    // The numbers are 1-based line positions; the text after the colon is not looked at.
    const QByteArray three = "1:a\r\n2:b\r\n3:c\r\n";
    writeFile(DataPaths::lastList(), three);
    // Out-of-range positions fail and leave the file unchanged to the byte.
    for (qint32 n : {0, -1, 4, 5}) {
        EXPECT_FALSE(DeleteFromLastList(n)) << n;
        EXPECT_EQ(read(DataPaths::lastList()), three);
    }
    EXPECT_TRUE(DeleteFromLastList(2));
    EXPECT_EQ(read(DataPaths::lastList()), QByteArray("1:a\r\n3:c\r\n"));
}

TEST_F(CallStoreTest, DeleteFromAMissingListCreatesNothing)
{
    EXPECT_FALSE(DeleteFromLastList(1));
    EXPECT_FALSE(QFile::exists(DataPaths::native(DataPaths::lastList())));
}

TEST_F(CallStoreTest, CallDayFolderNeedsADate)
{
    EXPECT_EQ(CallDayFolder(QStringLiteral("01/02/2026")), u"\\Data\\Log\\2026\\01\\02\\");
    EXPECT_EQ(CallDayFolder(QString()), QString()); // idle before any call
    EXPECT_EQ(CallDayFolder(QStringLiteral("13/40/2026")), QString());
}

} // namespace

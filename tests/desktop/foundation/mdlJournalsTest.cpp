/*
 * Tests the journal functions against real files in a Journal folder that SetUp creates under the
 * test program folder. These functions list journals by kind, load or read a journal's lines,
 * delete a journal with its lock file, purge by age and map the stored retention choice to months.
 * The fixture's clock starts at 15 March 2026 09:00, so every purge limit is worked out from a
 * known today. The purge and delete behaviour is driven by values under the product's
 * Properties\TabLog key. Most cases first put a "left over" item in the list, so each fill or load
 * is shown to clear the list before adding anything.
 */
#include "desktop/foundation/mdlJournals.h"

#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class mdlJournalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        // mkpath also succeeds when the folder is already there. The folder has to exist because
        // the listing and purge tests read it, and one test removes it on purpose.
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Journal"_s));
    }

    // path({}) gives the Journal folder itself with a trailing slash, which the tests hand to
    // QDir.
    QString path(const QString& name) const { return env.programFolder() + u"/Journal/"_s + name; }

    // By default the file gets one CRLF-ended line. With an invalid changed time, the file keeps
    // the time of this write.
    void write(const QString& name, const QByteArray& data = "12:00:00 : entry\r\n",
        const QDateTime& changed = {}) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        ASSERT_TRUE(file.flush()); // a later flush would change the time again
        if (changed.isValid()) {
            // The time is set while the file is still open, after the flush, so the close writes
            // nothing more to disturb it.
            ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
        }
    }

    static void setLog(const QString& name, const QString& value)
    {
        // Writes the setting where the code under test reads cmbLogFor (retention) and
        // chkWornBeforeDelete (ask before deleting).
        ASSERT_TRUE(RegistryRoutines::forProduct(u"Properties\\TabLog"_s).setString(name, value));
    }

    // Collects the texts in row order, so callers compare both content and order.
    static QStringList items(const QListWidget& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts.append(list.item(i)->text());
        return texts;
    }

    TestEnvironment env;
    // Purge limits are counted back from this time. The purge test moves it for each case.
    TestClock clock{QDateTime(QDate(2026, 3, 15), QTime(9, 0))};
};

TEST_F(mdlJournalsTest, EachKindListsItsFilesNewestFirstAndUndatedNamesLast)
{
    // Mixes two-digit and one-digit date forms, three kinds and one undated name. Compared as
    // text, "3-9-2026" would sort before "03-15-2026" in a newest-first list, so its last place
    // shows that dates are compared as dates.
    for (const char* name : {"03-14-2026_Sys.txt", "03-15-2026_Sys.txt", "03-15-2026_Calls.txt",
             "03-15-2026_WWW.txt", "3-9-2026_Sys.txt", "notes.log"})
        write(QString::fromLatin1(name));
    // A lock file starts with a dot and must appear under no kind.
    write(u".03-15-2026_Sys.txt.lock"_s, {});
    // A folder whose name looks like a Sys journal must not be listed as one.
    ASSERT_TRUE(QDir(path({})).mkdir(u"old_Sys.txt"_s));

    // Names of equal date come in an order of their own; each group is a set.
    struct Case {
        // As the cases show: 1, 2 and 3 each pick one kind, 0 picks all three dated kinds, and 7
        // also takes names without a date.
        qint16 kind;
        QList<QSet<QString>> groups;
    };
    // For kind 7, notes.log only has to fall into the last group beside 3-9-2026_Sys.txt. Its
    // place relative to that name is not checked.
    const QList<Case> cases = {
        {1, {{u"03-15-2026_Sys.txt"_s}, {u"03-14-2026_Sys.txt"_s}, {u"3-9-2026_Sys.txt"_s}}},
        {2, {{u"03-15-2026_Calls.txt"_s}}},
        {3, {{u"03-15-2026_WWW.txt"_s}}},
        {0,
            {{u"03-15-2026_Sys.txt"_s, u"03-15-2026_Calls.txt"_s, u"03-15-2026_WWW.txt"_s},
                {u"03-14-2026_Sys.txt"_s}, {u"3-9-2026_Sys.txt"_s}}},
        {7,
            {{u"03-15-2026_Sys.txt"_s, u"03-15-2026_Calls.txt"_s, u"03-15-2026_WWW.txt"_s},
                {u"03-14-2026_Sys.txt"_s}, {u"3-9-2026_Sys.txt"_s, u"notes.log"_s}}},
    };
    QListWidget list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        list.addItem(u"left over"_s);
        FillJournalList(list, c.kind);
        QStringList listed = items(list);
        for (const QSet<QString>& group : c.groups) {
            // Takes the next group.size() names and compares them as a set, then drops them, so
            // the order inside a group does not matter but the order between groups does.
            const QStringList head = listed.mid(0, group.size());
            EXPECT_EQ(QSet<QString>(head.begin(), head.end()), group) << listed.join(u' ').toStdString();
            listed = listed.mid(group.size());
        }
        EXPECT_TRUE(listed.isEmpty()) << listed.join(u' ').toStdString();
        // A non-empty fill selects its first row, the newest journal.
        EXPECT_EQ(list.currentRow(), 0);
    }
}

TEST_F(mdlJournalsTest, AnEmptyOrMissingFolderSelectsNothing)
{
    QListWidget list;
    FillJournalList(list, 0);
    EXPECT_EQ(list.count(), 0);
    // An empty list has no current row at all.
    EXPECT_EQ(list.currentRow(), -1);
    // Removes the Journal folder itself, so the second fill runs with no folder present.
    ASSERT_TRUE(QDir(path({})).removeRecursively());
    FillJournalList(list, 0);
    EXPECT_EQ(list.count(), 0);
}

// Shows the line splitting: CRLF and LF both end lines, a final line break adds no empty item, an
// empty file gives no items, and an empty line inside the file stays as an empty item.
TEST_F(mdlJournalsTest, LoadingGivesOneItemPerLine)
{
    struct Case {
        const char* why;
        QByteArray data;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"three CR LF lines", "a\r\nb\r\nc\r\n", {u"a"_s, u"b"_s, u"c"_s}},
        {"LF lines, the last unended", "a\nb", {u"a"_s, u"b"_s}},
        {"empty", "", {}},
        {"an empty line inside", "a\r\n\r\nb\r\n", {u"a"_s, QString(), u"b"_s}},
    };
    QListWidget list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // WriteOnly truncates, so each case replaces the previous file's content.
        write(u"03-15-2026_Sys.txt"_s, c.data);
        list.addItem(u"left over"_s);
        EXPECT_TRUE(LoadJournalFile(list, u"03-15-2026_Sys.txt"_s));
        EXPECT_EQ(items(list), c.lines);
    }
}

TEST_F(mdlJournalsTest, NamesThatAreNoPlainJournalNameAreRefused)
{
    write(u"03-15-2026_Sys.txt"_s);
    write(u".03-15-2026_Sys.txt.lock"_s, "x");
    QFile outside(env.programFolder() + u"/secret.txt"_s);
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret\r\n");
    outside.close();
    // A symbolic link inside the folder that points at a file outside it.
    ASSERT_TRUE(QFile::link(outside.fileName(), path(u"link.txt"_s)));

    QListWidget list;
    // Covers the empty name, parent references with either separator, the lock file, a name ending
    // in a line break, the link and a file that is not there.
    for (const QString& name : {QString(), u".."_s, u"../secret.txt"_s, u"..\\secret.txt"_s,
             u".03-15-2026_Sys.txt.lock"_s, u"03-15-2026_Sys.txt\n"_s, u"link.txt"_s, u"missing.txt"_s}) {
        SCOPED_TRACE(name.toStdString());
        list.addItem(u"left over"_s);
        EXPECT_FALSE(LoadJournalFile(list, name));
        // Even a refused load leaves the list cleared.
        EXPECT_EQ(list.count(), 0);
        // link.txt is only loaded in this loop, never handed to DeleteJournalFile.
        if (name != u"link.txt") {
            EXPECT_FALSE(DeleteJournalFile(name));
        }
    }
    // After every attempt, both the outside file and the lock file are still present.
    EXPECT_TRUE(QFile::exists(outside.fileName()));
    EXPECT_TRUE(QFile::exists(path(u".03-15-2026_Sys.txt.lock"_s)));
}

TEST_F(mdlJournalsTest, AJournalOverFourMiBShowsItsNewestLinesUpToTheBound)
{
    QByteArray data;
    const QByteArray line = QByteArray(90, 'x') + "\r\n";
    // Each line is a 6-digit number, 90 x's and CRLF, which is 98 bytes. 60000 such lines make
    // 5,880,000 bytes.
    for (int i = 0; i < 60000; ++i) // about 5.5 MiB
        data += QByteArray::number(i).rightJustified(6, '0') + line;
    write(u"03-15-2026_Sys.txt"_s, data);
    const std::optional<QStringList> lines = ReadJournalLines(u"03-15-2026_Sys.txt"_s);
    ASSERT_TRUE(lines);
    ASSERT_GT(lines->size(), 2);
    // The first item is a notice that the start of the journal was cut, not file content.
    EXPECT_EQ(lines->front(), u"(earlier lines of this journal are not shown)"_s);
    EXPECT_TRUE(lines->back().startsWith(u"059999"_s));
    // 96 is 6 digits plus 90 x's, which shows the kept part begins on a whole line and not
    // mid-line.
    EXPECT_EQ(lines->at(1).size(), 96); // starts on a whole line
    // Leaving out the notice, at 98 bytes per line the shown lines must fit in 4,194,304 bytes,
    // which is at most 42,799 lines.
    EXPECT_LE(qint64(lines->size() - 1) * 98, 4 * 1024 * 1024);
}

TEST_F(mdlJournalsTest, DeletingAJournalTakesItsLockFileWith)
{
    write(u"03-15-2026_Sys.txt"_s);
    write(u".03-15-2026_Sys.txt.lock"_s, {});
    write(u"03-15-2026_Calls.txt"_s);
    EXPECT_TRUE(DeleteJournalFile(u"03-15-2026_Sys.txt"_s));
    EXPECT_FALSE(QFile::exists(path(u"03-15-2026_Sys.txt"_s)));
    EXPECT_FALSE(QFile::exists(path(u".03-15-2026_Sys.txt.lock"_s)));
    EXPECT_TRUE(QFile::exists(path(u"03-15-2026_Calls.txt"_s)));
    // A second delete fails because the journal is already gone.
    EXPECT_FALSE(DeleteJournalFile(u"03-15-2026_Sys.txt"_s));
}

// Case by case, the limit is midnight of today moved back by the months. A file last changed at or
// before that instant is deleted. On 15 March with -1 the limit is 15 Feb 00:00, so 14 Feb 23:00
// and 15 Feb 00:00 go while 15 Feb 08:00 stays. From 31 March the limit is 28 Feb 00:00.
TEST_F(mdlJournalsTest, PurgeDeletesWhatWasLastChangedAtOrBeforeTheLimit)
{
    struct Case {
        const char* why;
        QDate today;
        qint32 months;
        QDateTime changed;
        bool deleted;
    };
    const QDate march15(2026, 3, 15);
    const QDate march31(2026, 3, 31);
    const QList<Case> cases = {
        {"a month and a day old", march15, -1, QDateTime(QDate(2026, 2, 14), QTime(23, 0)), true},
        {"the midnight starting the limit day", march15, -1, QDateTime(QDate(2026, 2, 15), QTime(0, 0)),
            true},
        {"later on the limit day", march15, -1, QDateTime(QDate(2026, 2, 15), QTime(8, 0)), false},
        {"31 March: the limit is the end of February", march31, -1,
            QDateTime(QDate(2026, 2, 28), QTime(0, 0)), true},
        {"31 March: after the limit", march31, -1, QDateTime(QDate(2026, 2, 28), QTime(0, 1)), false},
        {"three months", march15, -3, QDateTime(QDate(2025, 12, 15), QTime(0, 0)), true},
        {"three months, a day short", march15, -3, QDateTime(QDate(2025, 12, 16), QTime(0, 0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        clock.setNow(QDateTime(c.today, QTime(9, 0)));
        // The name always carries 1 March, yet the outcomes differ, so the modification time
        // decides and not the date in the name.
        write(u"03-01-2026_Sys.txt"_s, "x", c.changed);
        PurgeOldJournals(c.months);
        EXPECT_EQ(QFile::exists(path(u"03-01-2026_Sys.txt"_s)), !c.deleted);
    }
}

// Shows that LogDir and .hidden survive despite being old. An old orphan lock goes and is
// reported. A fresh lock whose journal is purged goes too, but it is missing from the returned
// list.
TEST_F(mdlJournalsTest, PurgeKeepsLogDirAndTakesOldLockFilesAndOtherOldFiles)
{
    const QDateTime old(QDate(2025, 1, 1), QTime(12, 0));
    const QDateTime fresh(QDate(2026, 3, 15), QTime(8, 0));
    write(u"LogDir"_s, "x", old);
    write(u"notes.log"_s, "x", old);
    write(u"01-01-2025_Sys.txt"_s, "x", old);
    write(u".01-01-2025_Sys.txt.lock"_s, {}, fresh); // goes with its journal
    write(u".12-31-2024_WWW.txt.lock"_s, {}, old); // left by a journal deleted long ago
    write(u".03-15-2026_Sys.txt.lock"_s, {}, fresh);
    write(u".hidden"_s, "x", old);
    write(u"03-15-2026_Sys.txt"_s, "x", fresh);
    // The return value names the files the purge deleted.
    const QStringList deleted = PurgeOldJournals(-1);
    EXPECT_EQ(QSet<QString>(deleted.begin(), deleted.end()),
        (QSet<QString>{u"notes.log"_s, u"01-01-2025_Sys.txt"_s, u".12-31-2024_WWW.txt.lock"_s}));
    // Hidden is needed to see the dot files. The Name sort puts them first, then the digit names,
    // then LogDir.
    QStringList left = QDir(path({})).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left,
        (QStringList{u".03-15-2026_Sys.txt.lock"_s, u".hidden"_s, u"03-15-2026_Sys.txt"_s, u"LogDir"_s}));
}

// The properties window stores its list position: "0" is 1 Month, "3"
// Forever!.
TEST_F(mdlJournalsTest, RetentionSettingGivesTheMonthsItsListItemNames)
{
    // The stored value is the position in the window's list: "0" gives -1, "1" gives -2 and "2"
    // gives -3. "3" and any empty, negative, spaced or non-numeric text give no months.
    struct Case {
        std::optional<QString> stored; // nullopt: never written
        std::optional<qint32> months;
    };
    const QList<Case> cases = {
        {std::nullopt, std::nullopt},
        {u"0"_s, -1},
        {u"1"_s, -2},
        {u"2"_s, -3},
        {u"3"_s, std::nullopt},
        {QString(), std::nullopt},
        {u"-1"_s, std::nullopt},
        {u" 1"_s, std::nullopt},
        {u"x"_s, std::nullopt},
    };
    // With today at 15 March, -2 sets the limit to 15 Jan 00:00, so a file changed on 10 Jan is
    // purged. With -3 the limit is 15 Dec, so the file is kept.
    const QDateTime twoMonthsOld(QDate(2026, 1, 10), QTime(12, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(u"(missing)"_s).toStdString());
        // Only the first case runs before any write, so it alone sees a value that was never
        // stored.
        if (c.stored)
            setLog(u"cmbLogFor"_s, *c.stored);
        // Rewritten for each case, because the previous case may have purged it.
        write(u"01-10-2026_Sys.txt"_s, "x", twoMonthsOld);
        EXPECT_EQ(RetentionMonths(c.stored.value_or(QString())), c.months);
        // RangeForLog reads the stored setting itself, and the existence check below shows that it
        // also purges.
        EXPECT_EQ(RangeForLog(), c.months);
        // Two months old: 1 Month and 2 Months purge it, 3 Months and Forever! keep it.
        EXPECT_EQ(QFile::exists(path(u"01-10-2026_Sys.txt"_s)), !(c.months && *c.months >= -2));
    }
}

TEST_F(mdlJournalsTest, ViewerDeleteAsksWhenToldToAndANoKeepsTheJournal)
{
    write(u"03-15-2026_Sys.txt"_s);
    write(u"03-14-2026_Sys.txt"_s);
    ScriptedDialogs dialogs;
    QListWidget files;
    QListWidget content;
    content.addItem(u"shown"_s);

    // "1" turns on the confirmation question before a delete.
    setLog(u"chkWornBeforeDelete"_s, u"1"_s);
    // The fill selects row 0, the newest journal, 03-15-2026_Sys.txt, which becomes the delete
    // target.
    FillJournalList(files, 1);
    // The scripted answer 7 leaves the journal in place, and the call returns false.
    dialogs.messageAnswers = {7};
    EXPECT_FALSE(DeleteSelectedJournal(files, content, 1, nullptr, dialogs));
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    EXPECT_EQ(dialogs.messageRequests[0].text, u"Delete 03-15-2026_Sys.txt ?"_s);
    EXPECT_TRUE(dialogs.messageRequests[0].yesNo);
    EXPECT_TRUE(QFile::exists(path(u"03-15-2026_Sys.txt"_s)));

    dialogs.messageAnswers = {6};
    // Answer 6 deletes the journal, refills the file list with what is left and clears the shown
    // content.
    EXPECT_TRUE(DeleteSelectedJournal(files, content, 1, nullptr, dialogs));
    EXPECT_FALSE(QFile::exists(path(u"03-15-2026_Sys.txt"_s)));
    EXPECT_EQ(items(files), QStringList{u"03-14-2026_Sys.txt"_s});
    EXPECT_EQ(content.count(), 0);

    setLog(u"chkWornBeforeDelete"_s, u"0"_s);
    // With the setting at "0" there is no new question, so the count stays at 2, and the remaining
    // selected journal is deleted.
    EXPECT_TRUE(DeleteSelectedJournal(files, content, 1, nullptr, dialogs));
    EXPECT_EQ(dialogs.messageRequests.size(), 2);
    EXPECT_EQ(files.count(), 0);
}

} // namespace

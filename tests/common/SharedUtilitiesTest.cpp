/*
 * These tests cover shared helpers: date-and-time stamps under each program's rule, dated log
 * folders made below the program folder, cutting files to a length, flattening line breaks, and
 * yes/no text. The folder tests use a TestClock so that "today" is fixed and can be advanced. The
 * file tests work inside a TestEnvironment, whose programFolder is the root that backslash-style
 * relative paths resolve against.
 */
#include "common/SharedUtilities.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// Each case is run through both rules with the same inputs; the expected results differ only for a
// date holding a colon.
TEST(SharedUtilities, MakeDateTimeStampFollowsEachProgramsRule)
{
    struct Case {
        QString date;
        QString time;
        bool dashes;
        QString desktop;
        QString service;
    };
    // With dashes, "12/25/04" and "10:30:05" become "12-25-04_10-30-05", with the date and time
    // joined by an underscore; without dashes the separators are dropped, and an empty time leaves
    // the date alone.
    const Case cases[] = {
        {QStringLiteral("12/25/04"), QStringLiteral("10:30:05"), true, QStringLiteral("12-25-04_10-30-05"),
            QStringLiteral("12-25-04_10-30-05")},
        {QStringLiteral("12/10/2026"), QString(), true, QStringLiteral("12-10-2026"),
            QStringLiteral("12-10-2026")},
        {QStringLiteral("25/12/04"), QString(), true, QStringLiteral("25-12-04"), QStringLiteral("25-12-04")},
        {QStringLiteral("12/10/2026"), QStringLiteral("09:30:05"), false, QStringLiteral("12102026093005"),
            QStringLiteral("12102026093005")},
        // A date holding a colon keeps it in the service only.
        {QStringLiteral("2026:12:10"), QString(), true, QStringLiteral("2026-12-10"),
            QStringLiteral("2026:12:10")},
        {QStringLiteral("2026:12:10"), QString(), false, QStringLiteral("20261210"),
            QStringLiteral("2026:12:10")},
        // Other characters stay.
        {QStringLiteral("10.12.2026"), QStringLiteral("9:30:05 PM"), true,
            QStringLiteral("10.12.2026_9-30-05 PM"), QStringLiteral("10.12.2026_9-30-05 PM")},
        {QString(), QString(), true, QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeDateTimeStamp(c.date, c.time, c.dashes, StampRule::Desktop), c.desktop)
            << c.date.toStdString() << " " << c.time.toStdString();
        EXPECT_EQ(MakeDateTimeStamp(c.date, c.time, c.dashes, StampRule::Service), c.service)
            << c.date.toStdString() << " " << c.time.toStdString();
    }
}

// The first call makes the day folder and returns an empty string; a second call for the same day
// returns the day, "07", because the folder already exists.
TEST(SharedUtilities, EnsureDatedFoldersMakesTodaysFolderOnceAndSaysWhenItWasThere)
{
    TestEnvironment env;
    TestClock clock(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59)));
    const QString log = env.programFolder() + QStringLiteral("/Data/Log");
    ASSERT_TRUE(QDir().mkpath(log));

    // A backslash path relative to the program folder, resolved to Data/Log below it.
    EXPECT_EQ(EnsureDatedFolders(QStringLiteral("\\Data\\Log\\")), QString());
    EXPECT_TRUE(QFileInfo(log + QStringLiteral("/2026/03/07")).isDir());
    EXPECT_EQ(EnsureDatedFolders(QStringLiteral("\\Data\\Log\\")), u"07");

    // The clock starts at 23:59:59, so this advance moves it to 8 March; the year and month
    // folders already exist.
    clock.advance(1000); // the next day: only its day folder is new
    EXPECT_EQ(EnsureDatedFolders(QStringLiteral("\\Data\\Log\\")), QString());
    EXPECT_TRUE(QFileInfo(log + QStringLiteral("/2026/03/08")).isDir());
}

TEST(SharedUtilities, EnsureDatedFoldersGoesOnPastAFailingStep)
{
    TestEnvironment env;
    TestClock clock(QDateTime(QDate(2026, 3, 7), QTime(12, 0, 0)));
    const QString log = env.programFolder() + QStringLiteral("/Data/Log");
    ASSERT_TRUE(QDir().mkpath(log + QStringLiteral("/2026/03/07")));
    // The year is a file now: every step fails, nothing is thrown or made.
    ASSERT_TRUE(QDir(log + QStringLiteral("/2026")).removeRecursively());
    QFile blocker(log + QStringLiteral("/2026"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(EnsureDatedFolders(QStringLiteral("\\Data\\Log\\")), QString());
    // A path climbing out of the program folder also gives an empty result and creates nothing
    // beside it.
    EXPECT_EQ(EnsureDatedFolders(QStringLiteral("\\..\\outside\\")), QString());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(env.programFolder()).path() + QStringLiteral("/outside")));
}

TEST(SharedUtilities, TruncateFileCutsExistingFilesOnly)
{
    TestEnvironment env;
    const QString path = env.programFolder() + QStringLiteral("/Data");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1401 bytes, so the first case shortens the file.
    file.write(QByteArray(467 * 3, 'x'));
    file.close();

    struct Case {
        qint64 length;
        bool result;
        qint64 size;
    };
    // The cases run in order on the same file: cut to 934 bytes, the same length again, then to 0;
    // a negative length fails and leaves the size at 0.
    const Case cases[] = {
        {467 * 2, true, 467 * 2},
        {467 * 2, true, 467 * 2}, // already that long
        {0, true, 0},
        {-1, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateFile(path, c.length), c.result) << c.length;
        EXPECT_EQ(QFileInfo(path).size(), c.size) << c.length;
    }
    const QString missing = env.programFolder() + QStringLiteral("/Contactes");
    // Cutting a missing file fails and does not create it.
    EXPECT_FALSE(TruncateFile(missing, 0));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(TruncateFile(env.programFolder(), 0)); // a folder is no file to cut
}

TEST(SharedUtilities, WithoutLineBreaksKeepsOneLine)
{
    // Each of CRLF, a lone CR and a lone LF becomes a single space.
    EXPECT_EQ(withoutLineBreaks(QStringLiteral("a\r\nb\rc\nd")), u"a b c d");
    // LF followed by CR is not a pair, so it gives two spaces.
    EXPECT_EQ(withoutLineBreaks(QStringLiteral("\n\r")), u"  ");
    EXPECT_EQ(withoutLineBreaks(QStringLiteral("plain\ttext")), u"plain\ttext");
}

TEST(SharedUtilities, YesNo)
{
    EXPECT_EQ(YesNo(true), u"Yes");
    EXPECT_EQ(YesNo(false), u"No");
}

} // namespace

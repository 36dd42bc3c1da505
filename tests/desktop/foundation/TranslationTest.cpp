#include "common/TranslationFile.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTranslation();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
    }
    void TearDown() override { ResetTranslation(); }

    QString path(const QString& name) const { return g_sTransPath() + name; }

    // lineCount lines "text n", with the given replacements.
    QString makeFile(const QString& name, int lineCount, const QMap<int, QString>& lines = {}) const
    {
        QByteArray data;
        // Every line ends in CRLF. A replacement may be an empty string, which gives an empty
        // line.
        for (int n = 1; n <= lineCount; ++n)
            data += lines.value(n, u"text "_s + QString::number(n)).toUtf8() + "\r\n";
        QFile file(path(name));
        // EXPECT rather than ASSERT, because this helper returns a value; after a failed open the
        // path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path(name);
    }

    TestEnvironment env;
};

TEST_F(TranslationTest, LoadsThousandLinesIntoEntriesOneToThousand)
{
    EXPECT_EQ(
        LoadTranslation(makeFile(u"English.txt"_s, 1000, {{10, u"LTR"_s}, {500, u"Zoë 電話 <%S>"_s}})), 0);
    EXPECT_EQ(g_sTrans(1), u"text 1");
    EXPECT_EQ(g_sTrans(500), u"Zoë 電話 <%S>");
    EXPECT_EQ(g_sTrans(1000), u"text 1000");
    // Any entry outside 1 to 1000 reads as empty: 0, 1001, 5000, 5001 and -1 all give nothing.
    EXPECT_EQ(g_sTrans(0), QString());
    EXPECT_EQ(g_sTrans(1001), QString());
    EXPECT_EQ(g_sTrans(5000), QString());
    EXPECT_EQ(g_sTrans(5001), QString());
    EXPECT_EQ(g_sTrans(-1), QString());
    EXPECT_FALSE(g_bRTL());
}

TEST_F(TranslationTest, DirectionIsRightToLeftOnlyForExactRtlInACompleteFile)
{
    struct Case {
        int lineCount;
        QString line10;
        bool rtl;
    };
    // RTL counts only as the exact upper-case word with no trailing space, and only when all 1000
    // lines were read.
    const Case cases[] = {
        {1000, u"RTL"_s, true}, {1001, u"RTL"_s, true}, // lines after the 1000th are never read
        {1000, u"rtl"_s, false}, {1000, u"RTL "_s, false}, {1000, u"LTR"_s, false},
        {999, u"RTL"_s, false}, // a short file reads left to right
    };
    for (const Case& c : cases) {
        // Reset before each case so no earlier case's direction carries over.
        ResetTranslation();
        LoadTranslation(makeFile(u"x.txt"_s, c.lineCount, {{10, c.line10}}));
        EXPECT_EQ(g_bRTL(), c.rtl) << c.lineCount << " " << c.line10.toStdString();
        EXPECT_EQ(g_sTrans(10), c.line10);
    }
}

TEST_F(TranslationTest, AShortFileGivesTheTextsItHasAndSaysSo)
{
    EXPECT_EQ(
        LoadTranslation(makeFile(u"short.txt"_s, 999, {{10, u"RTL"_s}})), TranslationFile::InputPastEnd);
    EXPECT_EQ(g_sTrans(999), u"text 999");
    EXPECT_EQ(g_sTrans(1000), QString());
    EXPECT_FALSE(g_bRTL());
}

TEST_F(TranslationTest, AMissingFileLeavesTheTableAsItWas)
{
    // A missing file reports FileNotFound and changes neither the entries nor the direction.
    EXPECT_EQ(LoadTranslation(path(u"none.txt"_s)), TranslationFile::FileNotFound);
    EXPECT_EQ(g_sTrans(11), QString());
    EXPECT_FALSE(g_bRTL());

    LoadTranslation(makeFile(u"English.txt"_s, 1000, {{10, u"RTL"_s}}));
    EXPECT_EQ(LoadTranslation(path(u"none.txt"_s)), TranslationFile::FileNotFound);
    EXPECT_EQ(g_sTrans(11), u"text 11");
    EXPECT_TRUE(g_bRTL()); // never set back
}

// What a table lacks, the shipped English gives, so no window is without
// text: all of it when nothing loaded, the lines past a short file's end.
TEST_F(TranslationTest, TheShippedEnglishCompletesWhatTheLoadDidNotGive)
{
    // The shipped file's first 1000 lines, read directly, are the reference for what completion
    // must supply.
    const QStringList english
        = TranslationFile::readLines(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"), 1000)
              .lines;
    ASSERT_EQ(english.size(), 1000);
    ASSERT_FALSE(english[139].isEmpty()); // "No Items", entry 140
    TranslationTable& table = TestTranslationTable();
    EXPECT_EQ(LoadTranslation(path(u"none.txt"_s)), TranslationFile::FileNotFound);
    // With nothing loaded, completion fills every entry from the shipped English, so entries 11,
    // 140 and 1000 match it.
    table.completeWithShippedEnglish();
    for (int entry : {11, 140, 1000})
        EXPECT_EQ(g_sTrans(entry), english[entry - 1]) << entry;

    table.clear();
    // A 139-line file keeps its own entries 1 to 139. Completion supplies only entry 140 onwards,
    // so loaded text is never overwritten.
    EXPECT_EQ(LoadTranslation(makeFile(u"short.txt"_s, 139)), TranslationFile::InputPastEnd);
    table.completeWithShippedEnglish();
    EXPECT_EQ(g_sTrans(11), u"text 11");
    EXPECT_EQ(g_sTrans(139), u"text 139");
    EXPECT_EQ(g_sTrans(140), english[139]);
    EXPECT_FALSE(g_bRTL());
}

// Windows read the table through the application object: an entry the
// file left empty, or no table at all, must show as nothing, never as the
// entry's number; a table installed later is asked first, and one cleared
// answers nothing, so the other shows again.
TEST_F(TranslationTest, WindowsSeeTheLastLoadedTableAndNeverAnEntrysNumber)
{
    EXPECT_EQ(g_sTrans(11), QString());
    // Entry 12 is an empty line. It must read as empty, not as its number 12.
    ASSERT_EQ(LoadTranslation(makeFile(u"English.txt"_s, 1000, {{12, QString()}})), 0);
    EXPECT_EQ(g_sTrans(11), u"text 11");
    EXPECT_EQ(g_sTrans(12), QString());

    TranslationTable later;
    ASSERT_EQ(later.load(makeFile(u"Later.txt"_s, 1000, {{11, u"later 11"_s}})), 0);
    // The translator installed last is asked first, so its entry 11 wins over the loaded table.
    QCoreApplication::installTranslator(&later);
    EXPECT_EQ(g_sTrans(11), u"later 11");
    EXPECT_EQ(QCoreApplication::translate("Other", "11"), u"11"); // other contexts are not ours
    // Once cleared, it answers nothing for entry 11, and the earlier table's text shows again.
    later.clear();
    EXPECT_EQ(g_sTrans(11), u"text 11");
}

TEST_F(TranslationTest, SavingAfterOneEditRewritesAllThousandLinesAsTheyWere)
{
    QMap<int, QString> lines{
        {1, u"1"_s}, {10, u"RTL"_s}, {11, u"''Main window"_s}, {12, QString()}, {700, u"שלום <%S>"_s}};
    const QString file = makeFile(u"Mine.txt"_s, 1000, lines);
    TranslationEditBuffer buffer;
    ASSERT_EQ(buffer.load(u"Mine.txt"_s), 0);
    buffer.setEntry(500, u"Neuer Text"_s);
    ASSERT_TRUE(buffer.save(u"Mine.txt"_s));

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray data = saved.readAll();
    // 1000 CRLF pairs together with 1000 LF bytes means there is no bare LF anywhere.
    EXPECT_EQ(data.count("\r\n"), 1000);
    EXPECT_EQ(data.count('\n'), 1000);
    const QStringList read = TranslationFile::readLines(file, 1000).lines;
    ASSERT_EQ(read.size(), 1000);
    for (int n = 1; n <= 1000; ++n) {
        const QString expected = n == 500 ? u"Neuer Text"_s : lines.value(n, u"text "_s + QString::number(n));
        EXPECT_EQ(read[n - 1], expected) << n;
    }
}

TEST_F(TranslationTest, AnEditHoldingALineBreakCannotShiftTheFollowingLines)
{
    TranslationEditBuffer buffer;
    makeFile(u"Mine.txt"_s, 1000, {{1, u"1"_s}});
    ASSERT_EQ(buffer.load(u"Mine.txt"_s), 0);
    buffer.setEntry(20, u"two\r\nlines"_s);
    ASSERT_TRUE(buffer.save(u"Mine.txt"_s));
    const QStringList read = TranslationFile::readLines(path(u"Mine.txt"_s), 1000).lines;
    EXPECT_EQ(read[19], u"two lines");
    EXPECT_EQ(read[20], u"text 21");
    EXPECT_EQ(read[999], u"text 1000");
}

TEST_F(TranslationTest, SaveRefusesAnotherFilesLinesAndBadNames)
{
    TranslationEditBuffer buffer;
    makeFile(u"Mine.txt"_s, 1000, {{1, u"1"_s}});
    const QString other = makeFile(u"Other.txt"_s, 1000, {{1, u"1"_s}, {11, u"keep me"_s}});
    ASSERT_EQ(buffer.load(u"Mine.txt"_s), 0);
    // The target list moved on without a new load: Other.txt must not get Mine.txt's lines.
    EXPECT_FALSE(buffer.save(u"Other.txt"_s));
    EXPECT_EQ(TranslationFile::readLines(other, 11).lines.value(10), u"keep me");

    // A name that reaches into the parent folder, with either slash, is refused, and so is an
    // empty name.
    for (const QString& name : {u"../Mine.txt"_s, u"..\\Mine.txt"_s, QString()})
        EXPECT_FALSE(buffer.save(name)) << name.toStdString();
}

TEST_F(TranslationTest, SaveReportsAWriteThatCannotBeMade)
{
    TranslationEditBuffer buffer;
    const QString file = makeFile(u"Mine.txt"_s, 1000, {{1, u"1"_s}});
    ASSERT_EQ(buffer.load(u"Mine.txt"_s), 0);
    buffer.setEntry(11, u"changed"_s);
    // The folder is gone: the write cannot be made.
    ASSERT_TRUE(QDir(g_sTransPath()).removeRecursively());
    EXPECT_FALSE(buffer.save(u"Mine.txt"_s));
    // The failed save recreates neither the folder nor the file.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TranslationTest, AShortOrMissingTargetIsCompletedByTheSave)
{
    TranslationEditBuffer buffer;
    makeFile(u"Short.txt"_s, 12, {{1, u"1"_s}});
    // Twelve lines load with InputPastEnd, yet entry 999 can still be set.
    ASSERT_EQ(buffer.load(u"Short.txt"_s), TranslationFile::InputPastEnd);
    buffer.setEntry(999, u"late"_s);
    ASSERT_TRUE(buffer.save(u"Short.txt"_s));
    const TranslationFile::ReadResult read = TranslationFile::readLines(path(u"Short.txt"_s), 1000);
    EXPECT_EQ(read.error, TranslationFile::NoError);
    EXPECT_EQ(read.lines[11], u"text 12");
    EXPECT_EQ(read.lines[12], QString());
    EXPECT_EQ(read.lines[998], u"late");

    // A missing file leaves the buffer's entries empty, and the buffer can still be saved under
    // that name.
    ASSERT_EQ(buffer.load(u"New.txt"_s), TranslationFile::FileNotFound);
    EXPECT_EQ(buffer.entry(1), QString());
    EXPECT_TRUE(buffer.save(u"New.txt"_s));
}

TEST_F(TranslationTest, ANewTranslationReadsBackWithItsMarks)
{
    ASSERT_TRUE(TranslationFile::write(path(u"Hebrew.txt"_s), TranslationFile::newTranslation(true)));
    EXPECT_EQ(LoadTranslation(path(u"Hebrew.txt"_s)), 0);
    EXPECT_EQ(g_sTrans(1), u"1");
    EXPECT_EQ(g_sTrans(10), u"RTL");
    EXPECT_TRUE(g_bRTL());
    for (int n = 2; n <= 1000; ++n) {
        if (n == 10)
            continue;
        EXPECT_EQ(g_sTrans(n), QString()) << n;
    }
}

} // namespace

namespace {

// The installation's English file: a complete basic translation read left to right.
TEST(TranslationInstalledEnglish, IsACompleteBasicTranslation)
{
    const QString path = QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // Exactly 1000 lines, each ended by CRLF.
    EXPECT_EQ(data.count("\r\n"), 1000);
    EXPECT_EQ(data.count('\n'), 1000);
    EXPECT_EQ(data.count('\r'), 1000); // no lone CR to shift the lines
    EXPECT_TRUE(data.endsWith("\r\n"));
    EXPECT_TRUE(QString::fromUtf8(data).toUtf8() == data); // valid UTF-8

    ResetTranslation();
    EXPECT_EQ(LoadTranslation(path), 0);
    EXPECT_NE(g_sTrans(1), u"1"); // basic, not a user translation
    EXPECT_EQ(g_sTrans(10), u"LTR");
    EXPECT_FALSE(g_bRTL());
    EXPECT_EQ(g_sTrans(11), u"OK");
    EXPECT_EQ(g_sTrans(12), u"Cancel");
    // These entries must keep the placeholder that callers fill in.
    for (const int withPlaceholder : {161, 394, 396, 430, 842, 843, 855, 856})
        EXPECT_TRUE(g_sTrans(withPlaceholder).contains(u"<%S>"_s)) << withPlaceholder;
    ResetTranslation();
}

} // namespace

/*
 * Checks how ATScenario splits a scenario's bytes into lines and keeps only the commands, and how
 * read treats a missing stored file and an oversized one.
 */
#include "common/ATScenario.h"

#include "common/ProgramPath.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ATScenarioTest, EveryLineEndEndsALineAndOnlyCommandsAreSent)
{
    struct Case {
        const char* why;
        QByteArray bytes;
        QStringList lines;
    };
    // Each of CR LF, LF and CR ends a line, but LF CR counts as two ends with an empty line
    // between. "ATZ\r\r\n" gives "ATZ" and "", because the first CR ends ATZ alone. A last line
    // without an end still counts, and no bytes give no lines.
    const Case cases[] = {
        {"CR LF", "ATZ\r\n' caller ID on\r\nAT#CID=1\r\n", {u"ATZ"_s, u"' caller ID on"_s, u"AT#CID=1"_s}},
        {"LF", "ATZ\n' caller ID on\nAT#CID=1\n", {u"ATZ"_s, u"' caller ID on"_s, u"AT#CID=1"_s}},
        {"CR alone", "ATZ\r' caller ID on\rAT#CID=1\r", {u"ATZ"_s, u"' caller ID on"_s, u"AT#CID=1"_s}},
        {"mixed, no end at the end", "ATZ\r\r\n' caller ID on\nAT#CID=1",
            {u"ATZ"_s, u""_s, u"' caller ID on"_s, u"AT#CID=1"_s}},
        {"LF CR is two ends", "ATZ\n\r' x\rAT#CID=1", {u"ATZ"_s, u""_s, u"' x"_s, u"AT#CID=1"_s}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const QStringList lines = ATScenario::splitLines(c.bytes);
        EXPECT_EQ(lines, c.lines) << c.why;
        // Lines starting with "'" are dropped as comments, so every non-empty case gives the same
        // two commands.
        EXPECT_EQ(ATScenario::commands(lines),
            lines.isEmpty() ? QStringList() : (QStringList{u"ATZ"_s, u"AT#CID=1"_s}))
            << c.why;
    }
    // A comment stays one with blanks before it; blank lines are not sent.
    EXPECT_EQ(ATScenario::commands({u"  ' indented"_s, u"\t'tab"_s, u"   "_s, u"AT S0=0 "_s}),
        QStringList{u"AT S0=0 "_s});
}

TEST(ATScenarioTest, AMissingFileIsMadeEmptyAndPrivateAndAnOversizedOneRefused)
{
    const TestEnvironment env;
    const QString path = ProgramPath::toNative(ATScenario::storedPath()).value();
    QString why;
    // The file does not exist at first; read makes it empty, and the stat below checks that it is
    // private.
    const std::optional<QStringList> first = ATScenario::read(why);
    ASSERT_TRUE(first.has_value()) << why.toStdString();
    EXPECT_TRUE(first->isEmpty());
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 07777 keeps the set-id and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over kMaxBytes is enough for read to refuse the file and give a reason.
    file.write(QByteArray(ATScenario::kMaxBytes + 1, 'A'));
    file.close();
    EXPECT_FALSE(ATScenario::read(why).has_value());
    EXPECT_TRUE(why.contains(u"cannot be read"_s)) << why.toStdString();
}

} // namespace

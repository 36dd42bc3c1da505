/*
 * Tests SettingsStoreRepair::repairIfDamaged. When the check finds a store unusable, the store is
 * copied beside itself byte for byte at mode 0600 under a `.damaged-` name, and the shipped
 * defaults replace it; a usable, missing or folder store is left as it is, with no message.
 * Hand-edited stores are read whole. A store with bad lines loses only those lines, keeps one copy
 * and says their numbers once. Three repairs racing a writer copy at most once and lose no value;
 * readSettings and Read compare six stored values against kAllRead.
 */
#include "platform/SettingsStoreRepair.h"

#include "common/RegistryRoutines.h"
#include "common/SettingsTable.h"
#include "platform/IniRegistry.h"
#include "platform/SettingsStoreCheck.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // "<missing>" stands for a file that cannot be opened, so it never equals expected bytes,
    // empty ones included.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These ASSERTs end only this helper, but a failure still marks the test failed.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    // Keeps only the permission bits, so 0600 compares equal whatever the file type; 0 when stat
    // fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The name the tests expect for the first copy while a TestClock is in scope; a second copy in the
// same second adds "-2".
const QString kCopyName = u"HKEY_LOCAL_MACHINE.ini.damaged-20261210-093000"_s;

} // namespace

// What cannot be used is kept beside the store, byte for byte and private,
// and the shipped defaults take its place; what can, or what is no file of
// settings at all, is left alone.
TEST(SettingsStoreRepair, KeepsADamagedStoreAsideAndWritesTheShippedDefaults)
{
    // Read in a scope of its own, so that environment is gone before the rows build theirs.
    QByteArray shipped;
    {
        TestEnvironment env;
        env.installShippedDefaults();
        shipped = readAll(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s);
    }
    // Without the product key's header, the rows built from the shipped bytes would test nothing.
    ASSERT_TRUE(shipped.contains("[SOFTWARE\\Brask\\Ringvale 1.1"));
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file
        bool folder;
        bool repaired;
    } rows[] = {
        {"random bytes", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe garbage\n", 27), false, true},
        {"empty", QByteArray(), false, true},
        {"another product's keys only", "[SOFTWARE\\Other]\nA=sz:1\n", false, true},
        {"the shipped defaults", shipped, false, false},
        // A copy cut in its last line runs with a warning (SettingsStoreCheck).
        {"cut short in its last line", shipped.left(shipped.size() - 3), false, false},
        {"no store", std::nullopt, false, false},
        {"a folder", std::nullopt, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestEnvironment env;
        TestClock clock;
        const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
        if (row.folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        if (row.content)
            writeAll(path, *row.content);

        // With no argument, the repair works on the environment's registry folder, where the
        // copies are counted below.
        const SettingsStoreRepair::Outcome outcome = SettingsStoreRepair::repairIfDamaged();
        EXPECT_EQ(outcome.repaired, row.repaired);
        // No row, repaired or not, may report a failure.
        EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        // Copies are found by their `.damaged-` name.
        const QStringList copies = QDir(env.registryFolder()).entryList({u"*.damaged-*"_s});
        if (!row.repaired) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(outcome.message().isEmpty());
            // A store left alone keeps its exact bytes.
            if (row.content) {
                EXPECT_EQ(readAll(path), *row.content);
            }
            continue;
        }
        ASSERT_EQ(copies, QStringList{kCopyName});
        const QString copy = env.registryFolder() + u'/' + kCopyName;
        EXPECT_EQ(outcome.damagedCopy, copy);
        EXPECT_EQ(readAll(copy), *row.content);
        // Both the copy and the new store are readable and writable by the owner only.
        EXPECT_EQ(modeOf(copy), 0600u);
        EXPECT_EQ(modeOf(path), 0600u);
        // The message points the reader to the kept copy.
        EXPECT_TRUE(outcome.message().contains(copy)) << outcome.message().toStdString();
        // The shipped defaults, as `make run` imports them.
        EXPECT_TRUE(SettingsStoreCheck::check().usable());
        // Values the shipped defaults hold, read back through the settings table.
        EXPECT_EQ(SettingText(Setting::Select), u"English.txt");
        EXPECT_EQ(SettingText(Setting::txtlNumOfItemsInLast), u"30");
        EXPECT_TRUE(RegistryRoutines::forProduct(u"Dater"_s).KeyExists()) << "keys without values too";
        // The web pages, on by default, get a password of their own.
        EXPECT_EQ(SettingText(Setting::chkAllowWWWRemoteAccess), u"1");
        EXPECT_EQ(SettingText(Setting::chkWWWProtect), u"1");
        EXPECT_EQ(SettingText(Setting::txtWWWPass).size(), 20);
        EXPECT_TRUE(SettingText(Setting::txtWWWUserName).startsWith(u"ringvale-"));
    }
}

// A second damage in the same second keeps both copies.
TEST(SettingsStoreRepair, ASecondCopyInTheSameSecondGetsANameOfItsOwn)
{
    TestEnvironment env;
    TestClock clock;
    const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    writeAll(path, "first garbage\n");
    // The first repair takes kCopyName.
    ASSERT_TRUE(SettingsStoreRepair::repairIfDamaged().repaired);
    writeAll(path, "second garbage\n");
    const SettingsStoreRepair::Outcome second = SettingsStoreRepair::repairIfDamaged();
    ASSERT_TRUE(second.repaired);
    // The second copy gets "-2" appended instead of overwriting the first.
    EXPECT_EQ(second.damagedCopy, env.registryFolder() + u'/' + kCopyName + u"-2"_s);
    EXPECT_EQ(readAll(env.registryFolder() + u'/' + kCopyName), "first garbage\n");
    EXPECT_EQ(readAll(second.damagedCopy), "second garbage\n");
    // The repaired store is left alone.
    EXPECT_FALSE(SettingsStoreRepair::repairIfDamaged().repaired);
}

namespace {

// A store as a person leaves it after editing it by hand; each row changes
// its lines as an editor or a person would.
QByteArray handEditedStore(const QList<QByteArray>& lines, const QByteArray& end = "\n")
{
    // Every line gets the line end, the last one too, so the store ends with its line end and the
    // check gives no warning.
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

// The stored values, including the password's trailing space, must come back exactly as in
// kAllRead.
const QList<QByteArray> kStoreLines = {
    "[SOFTWARE\\Brask\\Ringvale 1.1]",
    "[SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabLineStat]",
    "cmbLineStat=sz:2",
    "txtTimeOn=sz:16:30:00",
    "txtTimeOff=sz:07:45:00",
    "[SOFTWARE\\Brask\\Ringvale 1.1\\MailForward\\SMTP]",
    "txtSMTP=sz:mail.example.org",
    "[SOFTWARE\\Brask\\Ringvale 1.1\\RemoteAccess\\TabInternetAccess]",
    "txtWWWUserName=sz:ann",
    "txtWWWPass=sz:Open Sesame 7 ",
};

// The values of kStoreLines as the programs read them; nothing when missing.
struct Read {
    std::optional<QString> lineStat, timeOn, timeOff, smtp, user, password;
    // A defaulted comparison of all six fields, so a missing value differs from any value that was
    // read.
    bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out)
{
    for (const auto& value : {read.lineStat, read.timeOn, read.timeOff, read.smtp, read.user, read.password})
        *out << (value ? '"' + value->toStdString() + '"' : std::string("<none>")) << ' ';
}

Read readSettings()
{
    // Fields in Read's order: line state, times on and off, SMTP server, web user, web password.
    return {StoredSettingText(Setting::cmbLineStat), StoredSettingText(Setting::txtTimeOn),
        StoredSettingText(Setting::txtTimeOff), StoredSettingText(Setting::txtSMTP),
        StoredSettingText(Setting::txtWWWUserName), StoredSettingText(Setting::txtWWWPass)};
}

const Read kAllRead
    = {u"2"_s, u"16:30:00"_s, u"07:45:00"_s, u"mail.example.org"_s, u"ann"_s, u"Open Sesame 7 "_s};

} // namespace

// What an editor or a person writes into a store is read as such files are:
// every value read, nothing reset, nothing kept aside, nothing said.
TEST(SettingsStoreRepair, AStoreEditedByHandIsReadWhole)
{
    QList<QByteArray> commented = kStoreLines;
    // Each insert shifts the lines after it, so every later index counts the inserts made before
    // it.
    commented.insert(0, "# my line's settings");
    commented.insert(3, "; opens by the clock");
    commented.insert(5, "\t; a note, indented");
    commented.insert(7, "  # another");
    QList<QByteArray> spaced = kStoreLines;
    // Blanks after a header's closing bracket.
    spaced[1] += " \t";
    spaced[3] = "txtTimeOn = sz:16:30:00";
    spaced[4] = "\ttxtTimeOff\t=\tsz:07:45:00";
    spaced[6] = "  txtSMTP =sz:mail.example.org";
    QList<QByteArray> blank = kStoreLines;
    blank.insert(1, "");
    // A line of only spaces and tabs counts as blank.
    blank.insert(5, " \t ");
    blank.append("");
    QList<QByteArray> everything = spaced;
    everything.insert(0, "; exported by hand");
    everything.insert(2, "");
    everything.insert(5, "# the hours");
    const struct {
        const char* name;
        QByteArray text;
    } rows[] = {
        {"as the programs write it", handEditedStore(kStoreLines)},
        {"a byte-order mark", "\xEF\xBB\xBF" + handEditedStore(kStoreLines)},
        {"# and ; comment lines", handEditedStore(commented)},
        {"blanks around = and after ]", handEditedStore(spaced)},
        {"blank lines", handEditedStore(blank)},
        {"CR LF line ends", handEditedStore(kStoreLines, "\r\n")},
        {"CR line ends", handEditedStore(kStoreLines, "\r")},
        {"LF, CR LF and CR mixed",
            handEditedStore(kStoreLines.mid(0, 3), "\r") + handEditedStore(kStoreLines.mid(3, 4))
                + handEditedStore(kStoreLines.mid(7), "\r\n")},
        {"all of them at once", "\xEF\xBB\xBF" + handEditedStore(everything, "\r\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestEnvironment env;
        TestClock clock;
        const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
        writeAll(path, row.text);
        // The check runs again inside the message only when the state is not Ok.
        EXPECT_EQ(SettingsStoreCheck::check().state, SettingsStoreCheck::Result::State::Ok)
            << SettingsStoreCheck::check().problem.toStdString();
        EXPECT_EQ(SettingsStoreCheck::check().warning, QString()) << "it ends with its line end";
        const SettingsStoreRepair::Outcome outcome = SettingsStoreRepair::repairIfDamaged();
        EXPECT_FALSE(outcome.repaired);
        EXPECT_TRUE(outcome.message().isEmpty()) << outcome.message().toStdString();
        EXPECT_TRUE(QDir(env.registryFolder()).entryList({u"*.damaged-*"_s}).isEmpty());
        // Reading and checking leave the file byte for byte as written.
        EXPECT_EQ(readAll(path), row.text);
        EXPECT_EQ(readSettings(), kAllRead);
    }
}

// One line that is no setting loses only itself: the file as it was is kept
// beside the store once, the line's number is said, every other value stays,
// the web password too.
TEST(SettingsStoreRepair, ALineThatIsNoSettingLosesOnlyItself)
{
    // Takes the lines by value and returns them with one replaced.
    const auto with = [](QList<QByteArray> lines, qsizetype at, const QByteArray& line) {
        lines[at] = line;
        return lines;
    };
    Read withoutLineStat = kAllRead;
    withoutLineStat.lineStat.reset();
    Read withoutTimeOn = kAllRead;
    withoutTimeOn.timeOn.reset();
    QList<QByteArray> addedLine = kStoreLines;
    addedLine.insert(6, "a note without its mark");
    QList<QByteArray> commentedAndBad = with(kStoreLines, 2, "cmbLineStat = dword:1x");
    // The comment pushes the bad line from 3 to 4, which is the number said.
    commentedAndBad.insert(0, "# edited by hand");
    const struct {
        const char* name;
        QByteArray text;
        QString said;
        Read read;
    } rows[] = {
        {"a number with a letter", handEditedStore(with(kStoreLines, 2, "cmbLineStat=dword:1x")),
            u"(line 3)"_s, withoutLineStat},
        {"no =", handEditedStore(with(kStoreLines, 3, "txtTimeOn sz:16:30:00")), u"(line 4)"_s,
            withoutTimeOn},
        {"raw bytes that are no hex", handEditedStore(with(kStoreLines, 3, "txtTimeOn=hex(1):3g")),
            u"(line 4)"_s, withoutTimeOn},
        {"an unknown kind", handEditedStore(with(kStoreLines, 2, "cmbLineStat=text:2")), u"(line 3)"_s,
            withoutLineStat},
        {"garbage among the lines", handEditedStore(addedLine), u"(line 7)"_s, kAllRead},
        {"a comment, CR LF and a mark before it", "\xEF\xBB\xBF" + handEditedStore(commentedAndBad, "\r\n"),
            u"(line 4)"_s, withoutLineStat},
        {"two lines", handEditedStore(with(with(kStoreLines, 2, "cmbLineStat=dword:"), 3, "x")),
            u"(lines 3 and 4)"_s,
            [&] {
                Read read = withoutLineStat;
                read.timeOn.reset();
                return read;
            }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestEnvironment env;
        TestClock clock;
        const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
        writeAll(path, row.text);
        // The store starts at 0600; the copy and the rewritten store are both expected at that
        // mode below.
        ASSERT_TRUE(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        // Read past before any repair: the service runs with what is good.
        EXPECT_TRUE(SettingsStoreCheck::check().usable());
        EXPECT_EQ(readSettings(), row.read);

        const SettingsStoreRepair::Outcome outcome = SettingsStoreRepair::repairIfDamaged();
        EXPECT_TRUE(outcome.repaired);
        EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        ASSERT_EQ(QDir(env.registryFolder()).entryList({u"*.damaged-*"_s}), QStringList{kCopyName});
        const QString copy = env.registryFolder() + u'/' + kCopyName;
        EXPECT_EQ(outcome.damagedCopy, copy);
        // The copy is the file as written, bad lines and all.
        EXPECT_EQ(readAll(copy), row.text);
        EXPECT_EQ(modeOf(copy), 0600u);
        EXPECT_EQ(modeOf(path), 0600u);
        const QString message = outcome.message();
        EXPECT_TRUE(message.contains(row.said)) << message.toStdString();
        EXPECT_TRUE(message.contains(copy)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"every other setting is kept"_s)) << message.toStdString();
        // The message is a single line, like the check's problems.
        EXPECT_FALSE(message.contains(u'\n'));
        // Every other value, the web user and password among them.
        EXPECT_EQ(readSettings(), row.read);
        EXPECT_EQ(SettingsStoreCheck::check().state, SettingsStoreCheck::Result::State::Ok);
        // Every other line as it was: comments, the mark, CR LF.
        QSet<int> said;
        for (const QRegularExpressionMatch& number : QRegularExpression(u"\\d+"_s).globalMatch(row.said))
            said.insert(number.captured().toInt());
        const QList<QByteArray> lines = row.text.split('\n');
        QByteArray kept;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!said.contains(int(i + 1)))
                kept += lines[i] + (i + 1 < lines.size() ? "\n" : "");
        }
        EXPECT_EQ(readAll(path), kept);

        // Said once: the next start finds nothing to say and copies nothing.
        EXPECT_TRUE(SettingsStoreRepair::repairIfDamaged().message().isEmpty());
        // The one copy from the first repair is still the only one.
        EXPECT_EQ(QDir(env.registryFolder()).entryList({u"*.damaged-*"_s}).size(), 1);
    }
}

// Programs starting together over a store with a bad line, and one writing
// meanwhile: the store is copied at most once, said by the one that copied
// it (a starting program or the writer), and no value of the writer or of the
// store is lost.
TEST(SettingsStoreRepair, ProgramsRepairingAtOnceCopyOnceAndLoseNoWrite)
{
    constexpr int kWrites = 100;
    // Five rounds give the threads several chances to interleave differently.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TestEnvironment env;
        TestClock clock;
        const QString folder = env.registryFolder();
        const QString path = folder + u"/HKEY_LOCAL_MACHINE.ini"_s;
        QList<QByteArray> lines = kStoreLines;
        // Index 5 puts a bad cmbLineStat after the good one in the same section, so dropping it
        // still leaves kAllRead.
        lines.insert(5, "cmbLineStat=dword:1x");
        const QByteArray edited = handEditedStore(lines);
        writeAll(path, edited);

        std::atomic<int> ready = 0;
        // The three repairs and the writer each count in and then spin until all four have, so
        // they start as close together as possible.
        const auto startTogether = [&] {
            ++ready;
            while (ready.load() < 4)
                std::this_thread::yield();
        };
        // Each repair thread writes only its own element.
        SettingsStoreRepair::Outcome outcomes[3];
        std::vector<std::thread> threads;
        for (auto& outcome : outcomes) {
            threads.emplace_back([&] {
                startTogether();
                outcome = SettingsStoreRepair::repairIfDamaged(folder);
            });
        }
        std::atomic<int> failedWrites = 0;
        std::atomic<int> writerSaid = 0;
        threads.emplace_back([&] {
            // A write that comes first sets the line aside as a start does.
            IniRegistry store(folder, [&](const QString&) { ++writerSaid; });
            startTogether();
            for (int i = 0; i < kWrites; ++i) {
                // The REG_SZ data ends with a zero byte; getString below gives "w<i>" without it.
                const QByteArray data = "w" + QByteArray::number(i) + '\0';
                if (store.setValue(RegistryRoutines::HKEY_LOCAL_MACHINE,
                        RegistryRoutines::productKey() + u"\\Properties\\TabLineStat"_s, u"w%1"_s.arg(i),
                        RegistryBackend::Value{RegistryRoutines::REG_SZ, data})
                    != RegistryBackend::Success)
                    ++failedWrites;
            }
        });
        for (std::thread& thread : threads)
            thread.join();

        // Every write must succeed, even while the store is being repaired.
        EXPECT_EQ(failedWrites.load(), 0);
        const QStringList copies = QDir(folder).entryList({u"*.damaged-*"_s});
        ASSERT_LE(copies.size(), 1) << copies.join(u' ').toStdString();
        const auto repaired = std::count_if(
            std::begin(outcomes), std::end(outcomes), [](const auto& outcome) { return outcome.repaired; });
        // Each copy is said by exactly one party: the repairs that report repaired, plus the
        // writer's messages, equal the number of copies, 0 or 1.
        EXPECT_EQ(repaired + writerSaid.load(), copies.size());
        for (const auto& outcome : outcomes)
            EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        if (!copies.isEmpty()) {
            // The copy holds the store as first written, before any of the writer's values.
            EXPECT_EQ(readAll(folder + u'/' + copies.first()), edited);
        }
        EXPECT_EQ(SettingsStoreCheck::check(folder).state, SettingsStoreCheck::Result::State::Ok);
        // The bad line is gone and every hand-written value remains.
        EXPECT_EQ(readSettings(), kAllRead);
        const RegistryRoutines reg = RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s);
        // All hundred writes are present after the race.
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(reg.getString(u"w%1"_s.arg(i)), u"w%1"_s.arg(i)) << i;
    }
}

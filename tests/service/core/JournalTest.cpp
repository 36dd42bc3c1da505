#include "service/core/Journal.h"

#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Journal"_s)); }

    QString journal(const QString& name) const { return env.programFolder() + u"/Journal/"_s + name; }
    QByteArray read(const QString& name) const
    {
        QFile file(journal(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList journalFiles() const
    {
        return QDir(env.programFolder() + u"/Journal"_s).entryList(QDir::Files, QDir::Name);
    }

    TestEnvironment env;
    TestClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 30, 5))};
    Journal writer{{true, true, true}};
};

TEST_F(JournalTest, EachKindGoesToItsDaysFileWithItsLineLayout)
{
    writer.WriteSysJournal(u"Opening Ringvale 1.1 Process"_s, 0, QString());
    writer.WriteSysJournal(u"Can't open"_s, -2147483647 - 1, u"CloseLine:Tapi1.LineClose"_s);
    clock.advance(1000);
    writer.WriteCallsJournal(u"Zoë Ångström 電話 - 555 0100"_s);
    writer.WriteWWWJournal(u"GET /Calls 192.0.2.1"_s);

    EXPECT_EQ(journalFiles(),
        (QStringList{u"12-10-2026_Calls.txt"_s, u"12-10-2026_Sys.txt"_s, u"12-10-2026_WWW.txt"_s}));
    EXPECT_EQ(read(u"12-10-2026_Sys.txt"_s),
        "09:30:05 : ->Opening Ringvale 1.1 Process(0)\r\n"
        "09:30:05 : CloseLine:Tapi1.LineClose->Can't open(-2147483648)\r\n");
    EXPECT_EQ(read(u"12-10-2026_Calls.txt"_s), u"09:30:06 : Zoë Ångström 電話 - 555 0100\r\n"_s.toUtf8());
    EXPECT_EQ(read(u"12-10-2026_WWW.txt"_s), "09:30:06 : GET /Calls 192.0.2.1\r\n");
}

TEST_F(JournalTest, LineBreaksInsideAnEntryCannotForgeLines)
{
    writer.WriteCallsJournal(u"Evil\r\n09:00:00 : forged"_s);
    writer.WriteWWWJournal(u"GET / HTTP/1.1\r\nHost: x\r\n\r\n"_s);
    writer.WriteSysJournal(
        u"Device Details -\r\n   Line Index: 0\n   Device Name: Modem"_s, 0, u"Open\rLine"_s);
    EXPECT_EQ(read(u"12-10-2026_Calls.txt"_s), "09:30:05 : Evil 09:00:00 : forged\r\n");
    EXPECT_EQ(read(u"12-10-2026_WWW.txt"_s), "09:30:05 : GET / HTTP/1.1 Host: x  \r\n");
    EXPECT_EQ(read(u"12-10-2026_Sys.txt"_s),
        "09:30:05 : Open Line->Device Details -    Line Index: 0    Device Name: Modem(0)\r\n");
}

TEST_F(JournalTest, ControlCharactersOfEveryWriterBecomeBlanks)
{
    // ESC, BEL, NUL, DEL and a C1 control; the tab and other letters stay.
    const QString hostile = u"a"_s + QChar(0x1b) + u"[2Jb"_s + QChar(0x07) + u"c"_s + QChar(0) + u"d"_s
        + QChar(0x7f) + QChar(0x9b) + u"e\tf"_s + QChar(0xe9);
    writer.WriteCallsJournal(hostile);
    writer.WriteWWWJournal(hostile);
    writer.WriteSysJournal(hostile, 0, hostile);
    const QByteArray cleaned = "a [2Jb c d  e\tf\xc3\xa9";
    EXPECT_EQ(read(u"12-10-2026_Calls.txt"_s), "09:30:05 : " + cleaned + "\r\n");
    EXPECT_EQ(read(u"12-10-2026_WWW.txt"_s), "09:30:05 : " + cleaned + "\r\n");
    EXPECT_EQ(read(u"12-10-2026_Sys.txt"_s), "09:30:05 : " + cleaned + "->" + cleaned + "(0)\r\n");
}

TEST_F(JournalTest, EntriesAfterMidnightGoToTheNextDaysFile)
{
    clock.setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500)));
    writer.WriteCallsJournal(u"before"_s);
    clock.advance(1000);
    writer.WriteCallsJournal(u"after"_s);
    EXPECT_EQ(read(u"12-31-2026_Calls.txt"_s), "23:59:59 : before\r\n");
    EXPECT_EQ(read(u"01-01-2027_Calls.txt"_s), "00:00:00 : after\r\n");
}

TEST_F(JournalTest, ASwitchedOffKindWritesNothingAndMakesNoFile)
{
    const JournalSwitches cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const JournalSwitches& on : cases) {
        QDir(env.programFolder() + u"/Journal"_s).removeRecursively();
        QDir(env.programFolder()).mkpath(u"Journal"_s);
        writer.setSwitches(on);
        writer.WriteSysJournal(u"s"_s, 1, u"src"_s);
        writer.WriteCallsJournal(u"c"_s);
        writer.WriteWWWJournal(u"w"_s);
        EXPECT_EQ(QFile::exists(journal(u"12-10-2026_Sys.txt"_s)), on.sys);
        EXPECT_EQ(QFile::exists(journal(u"12-10-2026_Calls.txt"_s)), on.calls);
        EXPECT_EQ(QFile::exists(journal(u"12-10-2026_WWW.txt"_s)), on.www);
    }
}

// An entry that cannot be written is lost, but never silently: the first
// failure of each file is said once, and every later entry tries again.
TEST_F(JournalTest, FailuresAreSaidOncePerFileAndWritingGoesOnOnceItCan)
{
    QStringList said;
    const Journal reporting({true, true, true}, [&said](const QString& text) { said << text; });
    const QString folder = env.programFolder() + u"/Journal"_s;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    for (int i = 0; i < 3; ++i) {
        reporting.WriteSysJournal(u"lost"_s, 0, QString());
        reporting.WriteCallsJournal(u"lost"_s);
    }
    ASSERT_EQ(said.size(), 2) << said.join(u'\n').toStdString();
    EXPECT_EQ(said.at(0),
        u"cannot write the journal "_s + journal(u"12-10-2026_Sys.txt"_s) + u": the folder "_s + folder
            + u" does not exist; its entries are lost until it can be written (each entry tries again)."_s);
    EXPECT_TRUE(said.at(1).startsWith(u"cannot write the journal "_s + journal(u"12-10-2026_Calls.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the installation makes the folder, not the writer";

    // Kept trying: the next entry lands once the folder is back.
    ASSERT_TRUE(QDir().mkpath(folder));
    reporting.WriteSysJournal(u"back"_s, 0, QString());
    EXPECT_TRUE(read(u"12-10-2026_Sys.txt"_s).contains("back"));

    // A file that stops taking entries after that is said again, once.
    said.clear();
    ASSERT_TRUE(QFile::remove(journal(u"12-10-2026_Sys.txt"_s)));
    ASSERT_TRUE(QDir().mkdir(journal(u"12-10-2026_Sys.txt"_s)));
    reporting.WriteSysJournal(u"lost"_s, 0, QString());
    reporting.WriteSysJournal(u"lost"_s, 0, QString());
    reporting.WriteCallsJournal(u"kept"_s);
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.at(0).contains(u"12-10-2026_Sys.txt: it is not a file"_s)) << said.at(0).toStdString();
    EXPECT_TRUE(read(u"12-10-2026_Calls.txt"_s).contains("kept"));

    // Copies share what was said.
    const Journal copy = reporting;
    copy.WriteSysJournal(u"lost"_s, 0, QString());
    EXPECT_EQ(said.size(), 1);
}

// A journal is never written through a link put at its name: the name
// first becomes a file of its own holding what it held (nothing for a link
// to nothing), said once, and the entries go there; what the link leads to,
// or the file's other name (a hard link, a backup's), stays as it was. So
// does a link made while the journal is kept open.
TEST_F(JournalTest, ALinkAtAJournalsNameBecomesAFileOfItsOwn)
{
    const QString file = journal(u"12-10-2026_Sys.txt"_s);
    const QString elsewhere = env.programFolder() + u"/elsewhere.txt"_s;
    const auto makeTheirs = [&] {
        QFile other(elsewhere);
        const QByteArray theirs = "the user's own\nwithout a line end at its end";
        return other.open(QIODevice::WriteOnly) && other.write(theirs) == theirs.size();
    };
    const auto symbolic = [&] { return QFile::link(elsewhere, file); };
    const auto hard = [](const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    // A regular file's bytes; nullopt for anything else.
    const auto fileBytes = [](const QString& path) -> std::optional<QByteArray> {
        struct stat st { };
        QFile bytes(path);
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || !bytes.open(QIODevice::ReadOnly))
            return std::nullopt;
        return bytes.readAll();
    };
    const struct {
        const char* name;
        std::function<bool(const Journal&)> plant;
        const char* says;
    } rows[] = {
        {"a symbolic link to a file", [&](const Journal&) { return makeTheirs() && symbolic(); },
            "was replaced by a file of its own holding what"},
        {"a symbolic link to nothing", [&](const Journal&) { return symbolic(); }, "which does not exist"},
        {"a hard link", [&](const Journal&) { return makeTheirs() && hard(elsewhere, file); },
            "names (a hard link); it is now a file of its own"},
        {"a hard link made while the journal is open",
            [&](const Journal& journal) {
                journal.WriteSysJournal(u"before"_s, 0, QString());
                return hard(file, elsewhere);
            },
            "names (a hard link); it is now a file of its own"},
        {"the open journal moved away and a link put at its name",
            [&](const Journal& journal) {
                journal.WriteSysJournal(u"before"_s, 0, QString());
                return QFile::rename(file, elsewhere) && symbolic();
            },
            "was replaced by a file of its own holding what"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList said;
        const Journal reporting({true, true, true}, [&said](const QString& text) { said << text; });
        QFile::remove(file);
        QFile::remove(elsewhere);
        ASSERT_TRUE(row.plant(reporting));
        const std::optional<QByteArray> leadsTo = fileBytes(elsewhere);
        const QByteArray held = read(u"12-10-2026_Sys.txt"_s); // where the name leads

        for (const QString& entry : {u"first entry"_s, u"second entry"_s, u"third entry"_s})
            reporting.WriteSysJournal(entry, 0, QString());

        EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.join(u'\n').contains(file) && said.join(u'\n').contains(QLatin1StringView(row.says)))
            << said.join(u'\n').toStdString();
        EXPECT_EQ(fileBytes(elsewhere), leadsTo) << "what the link leads to stays as it was";
        struct stat st { };
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        // What it held, then one whole line an entry, in order.
        const QByteArray now = fileBytes(file).value_or(QByteArray());
        EXPECT_TRUE(now.startsWith(held)) << now.toStdString();
        const QList<QByteArray> added = now.mid(held.size()).split('\n');
        const char* const entries[] = {"first entry", "second entry", "third entry", ""};
        EXPECT_EQ(added.size(), 4) << now.toStdString();
        for (qsizetype i = 0; i < std::min<qsizetype>(added.size(), 4); ++i) {
            EXPECT_TRUE(added.at(i).contains(entries[i]) && (i == 3 || added.at(i).endsWith('\r')))
                << added.at(i).toStdString();
        }
    }
}

// A link at a journal's lock's name is refused, never made where it leads:
// the entry is lost and said, and the next entry after the link is gone
// lands in a file of the journal's own.
// A FIFO at a journal's name is refused at once, never waited on for a
// reader: the entry is lost and said, and the writer goes on.
TEST_F(JournalTest, AFifoAtAJournalsNameBecomesAFileOfItsOwnAtOnce)
{
    const QString file = journal(u"12-10-2026_Sys.txt"_s);
    const QByteArray name = QFile::encodeName(file);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    QStringList said;
    const Journal reporting({true, true, true}, [&said](const QString& text) { said << text; });
    std::atomic<bool> returned = false;
    std::thread writer([&] {
        reporting.WriteSysJournal(u"kept"_s, 0, QString());
        returned = true;
    });
    EXPECT_TRUE(waitUntil([&] { return returned.load(); })) << "the writer waits for a reader";
    // A writer waiting is let go by a reader, kept open until it is done.
    const int reader = returned ? -1 : ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (reader >= 0)
        ::close(reader);
    // Looked at without opening it: a FIFO left there would hold the reader.
    struct stat st { };
    ASSERT_EQ(::lstat(name.constData(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(read(u"12-10-2026_Sys.txt"_s).contains("kept"));
    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.join(u'\n').contains(u"was a FIFO"_s)) << said.join(u'\n').toStdString();
}

TEST_F(JournalTest, ALinkAtAJournalsLockIsRefused)
{
    const QString file = journal(u"12-10-2026_Sys.txt"_s);
    const QString elsewhere = env.programFolder() + u"/elsewhere.txt"_s;
    const QString lock = SharedFileLock::lockPathFor(file);
    QStringList said;
    const Journal reporting({true, true, true}, [&said](const QString& text) { said << text; });
    ASSERT_TRUE(QFile::link(elsewhere, lock));

    reporting.WriteSysJournal(u"lost"_s, 0, QString());

    EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.join(u'\n').contains(u"it cannot be locked"_s)) << said.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(lock).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    ASSERT_TRUE(QFile::remove(lock));
    reporting.WriteSysJournal(u"kept"_s, 0, QString());
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(read(u"12-10-2026_Sys.txt"_s).contains("kept"));
}

TEST_F(JournalTest, EntriesAreAppendedUnderTheFilesLock)
{
    writer.WriteCallsJournal(u"first"_s);
    // A reader holding the lock sees a whole file; the lock is the shared one.
    EXPECT_TRUE(QFile::exists(SharedFileLock::lockPathFor(journal(u"12-10-2026_Calls.txt"_s))));
    writer.WriteCallsJournal(u"second"_s);
    EXPECT_EQ(read(u"12-10-2026_Calls.txt"_s), "09:30:05 : first\r\n09:30:05 : second\r\n");
}

TEST(JournalSwitchesTest, ReadFromTheLogSettingsAsNonZeroNumbers)
{
    TestEnvironment env;
    RegistryRoutines(RegistryRoutines::HKEY_LOCAL_MACHINE, QString(), QString())
        .CreateKey(u"SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabLog"_s);
    const RegistryRoutines reg = RegistryRoutines::forProduct(u"Properties\\TabLog"_s);
    struct Case {
        const char16_t* value; // nullptr: missing
        bool on;
    };
    const Case cases[] = {
        {u"1", true},
        {u"2", true},
        {u"-1", true},
        {u" 1 ", true},
        {u"0", false},
        {u"", false},
        {nullptr, false},
        {u"yes", false},
        {u"1x", false},
    };
    for (const Case& c : cases) {
        for (const char16_t* name : {u"chkLogSys", u"chkLogCalls", u"chkLogWWW"}) {
            if (c.value)
                ASSERT_TRUE(reg.setString(QString::fromUtf16(name), QString::fromUtf16(c.value)));
            else
                static_cast<void>(reg.DeleteValue(QString::fromUtf16(name))); // missing already is fine
        }
        const JournalSwitches read = ReadJournalSwitches();
        const QString shown = c.value ? QString::fromUtf16(c.value) : u"(missing)"_s;
        EXPECT_EQ(read.sys, c.on) << shown.toStdString();
        EXPECT_EQ(read.calls, c.on) << shown.toStdString();
        EXPECT_EQ(read.www, c.on) << shown.toStdString();
    }
    // Each switch reads its own value.
    ASSERT_TRUE(reg.setString(u"chkLogSys"_s, u"0"_s));
    ASSERT_TRUE(reg.setString(u"chkLogCalls"_s, u"1"_s));
    ASSERT_TRUE(reg.setString(u"chkLogWWW"_s, u"0"_s));
    const JournalSwitches mixed = ReadJournalSwitches();
    EXPECT_FALSE(mixed.sys);
    EXPECT_TRUE(mixed.calls);
    EXPECT_FALSE(mixed.www);
}

// Both journals that anyone who reaches the port can make grow have a daily
// limit: the web journal (requests) and the system journal (refusals).
TEST_F(JournalTest, DaysWebAndSystemJournalsStopAtTheirLimitWithOneLineSayingSo)
{
    const qint64 limit = 4096;
    struct Case {
        const char* file;
        std::function<void(Journal&, const QString&)> write;
        QByteArray stop;
    };
    const Case cases[] = {
        {"12-10-2026_WWW.txt", [](Journal& j, const QString& text) { j.WriteWWWJournal(text); },
            "The web journal of this day has reached 4 KiB: its further entries are left out"},
        {"12-10-2026_Sys.txt", [](Journal& j, const QString& text) { j.WriteSysJournal(text, 0, u"src"_s); },
            "WriteSysJournal->The system journal of this day has reached 4 KiB: its further entries are "
            "left out(0)"},
    };
    writer.setWWWDayLimit(limit);
    writer.setSysDayLimit(limit);
    // Another writer (the service started again) does not say it twice.
    Journal again{{true, true, true}};
    again.setWWWDayLimit(limit);
    again.setSysDayLimit(limit);
    const QString entry(100, u'w');
    for (const Case& c : cases) {
        for (int i = 0; i < 100; ++i)
            c.write(writer, entry);
        c.write(again, entry);
        // A short entry that would still fit is left out too: the day is closed.
        c.write(writer, u"x"_s);

        const QByteArray text = read(QString::fromLatin1(c.file));
        EXPECT_LE(text.size(), limit) << c.file;
        EXPECT_GT(text.size(), limit - 512) << c.file << ": the limit, not far below it";
        EXPECT_EQ(text.count(c.stop), 1) << c.file;
        EXPECT_TRUE(text.endsWith(QByteArray("09:30:05 : " + c.stop + "\r\n")))
            << text.right(200).toStdString();
    }
    EXPECT_EQ(Journal::wwwStopText(limit).toUtf8(), cases[0].stop);

    // The calls journal has no such limit, and the next day starts afresh.
    for (int i = 0; i < 100; ++i)
        writer.WriteCallsJournal(entry);
    EXPECT_GT(read(u"12-10-2026_Calls.txt"_s).size(), limit);
    clock.advance(24 * 3600 * 1000);
    writer.WriteWWWJournal(u"next day"_s);
    writer.WriteSysJournal(u"next day"_s, 0, u"src"_s);
    EXPECT_EQ(read(u"12-11-2026_WWW.txt"_s), "09:30:05 : next day\r\n");
    EXPECT_EQ(read(u"12-11-2026_Sys.txt"_s), "09:30:05 : src->next day(0)\r\n");
}

// The files stay open between entries; the desktop deletes a journal (with
// its lock file, under the lock) or the whole folder's contents whenever the
// user asks, and the next entry makes the file anew.
TEST_F(JournalTest, ADeletedJournalIsMadeAnewByTheNextEntry)
{
    struct Case {
        const char* what;
        bool lockFileToo;
    };
    const Case cases[] = {{"the journal and its lock file", true}, {"the journal alone", false}};
    const QString path = journal(u"12-10-2026_WWW.txt"_s);
    for (const Case& c : cases) {
        writer.WriteWWWJournal(u"before"_s);
        ASSERT_TRUE(read(u"12-10-2026_WWW.txt"_s).endsWith("09:30:05 : before\r\n")) << c.what;
        {
            const SharedFileLock lock(path);
            ASSERT_TRUE(QFile::remove(path)) << c.what;
            if (c.lockFileToo) {
                ASSERT_TRUE(QFile::remove(SharedFileLock::lockPathFor(path))) << c.what;
            }
        }
        writer.WriteWWWJournal(u"after"_s);
        EXPECT_EQ(read(u"12-10-2026_WWW.txt"_s), "09:30:05 : after\r\n") << c.what;
    }
    // Deleted once more, with no entry since: the writer still keeps the
    // deleted lock file, but a lock on the new one (the desktop's next
    // delete) must hold it back all the same.
    {
        const SharedFileLock lock(path);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::remove(SharedFileLock::lockPathFor(path)));
    }
    std::optional<SharedFileLock> held(std::in_place, path);
    std::thread other([&] { writer.WriteWWWJournal(u"waited"_s); });
    EXPECT_TRUE(staysFalse([&] { return QFile::exists(path); }, 200)) << "written under another's lock";
    held.reset();
    other.join();
    EXPECT_EQ(read(u"12-10-2026_WWW.txt"_s), "09:30:05 : waited\r\n");
}

// The web server hands over the entries of one turn of its loop at once.
TEST_F(JournalTest, GatheredWebEntriesKeepTheirTimesDaysAndTheDayLimit)
{
    const QDateTime late(QDate(2026, 12, 10), QTime(23, 59, 58));
    writer.WriteWWWJournal(QList<Journal::Entry>{
        {late, u"a"_s}, {late.addSecs(1), u"b"_s}, {late.addSecs(2), u"c"_s}, {late.addSecs(3), u"d"_s}});
    EXPECT_EQ(read(u"12-10-2026_WWW.txt"_s), "23:59:58 : a\r\n23:59:59 : b\r\n");
    EXPECT_EQ(read(u"12-11-2026_WWW.txt"_s), "00:00:00 : c\r\n00:00:01 : d\r\n");

    // Each entry of a batch counts against the limit; the first left out
    // says so, with its own time.
    const qint64 limit = 4096;
    writer.setWWWDayLimit(limit);
    QList<Journal::Entry> many;
    for (int i = 0; i < 50; ++i)
        many.append({QDateTime(QDate(2026, 12, 12), QTime(8, 0, i)), QString(100, u'w')});
    writer.WriteWWWJournal(many.mid(0, 20));
    writer.WriteWWWJournal(many.mid(20));
    writer.WriteWWWJournal(many.mid(0, 1)); // the day is closed
    const QByteArray text = read(u"12-12-2026_WWW.txt"_s);
    const QByteArray entry = ' ' + QByteArray(100, 'w') + "\r\n";
    const qsizetype fit = (limit - 256) / (11 + 100 + 2); // what fits below the room for the stop line
    EXPECT_EQ(text.count(entry), fit);
    EXPECT_LE(text.size(), limit);
    const QByteArray stop
        = "08:00:" + QByteArray::number(fit) + " : " + Journal::wwwStopText(limit).toUtf8() + "\r\n";
    EXPECT_TRUE(text.endsWith(stop)) << text.right(200).toStdString();
    EXPECT_EQ(text.count(Journal::wwwStopText(limit).toUtf8()), 1);
}

// The line's thread and the web server's share the files kept open.
TEST_F(JournalTest, EntriesFromSeveralThreadsAreAllThereEachWhole)
{
    const int threads = 4;
    const int entries = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < entries; ++i) {
                const QString text = u"t%1 e%2 "_s.arg(t).arg(i) + QString(i % 50, u'x');
                if (i % 2)
                    writer.WriteWWWJournal(text);
                else
                    writer.WriteWWWJournal(QList<Journal::Entry>{{clock.now(), text}, {clock.now(), text}});
                writer.WriteSysJournal(text, t, u"w"_s);
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    const QList<QByteArray> www = read(u"12-10-2026_WWW.txt"_s).split('\n');
    const QList<QByteArray> sys = read(u"12-10-2026_Sys.txt"_s).split('\n');
    EXPECT_EQ(www.size(), threads * entries * 3 / 2 + 1);
    EXPECT_EQ(sys.size(), threads * entries + 1);
    const QRegularExpression whole(u"^09:30:05 : (w->)?t(\\d) e(\\d+) (x*)(\\(\\d\\))?\\r$"_s);
    for (const QList<QByteArray>& lines : {www, sys}) {
        for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
            const QRegularExpressionMatch match = whole.match(QString::fromUtf8(line));
            ASSERT_TRUE(match.hasMatch()) << line.toStdString();
            EXPECT_EQ(match.captured(4).size(), match.captured(3).toInt() % 50) << line.toStdString();
        }
    }
}

} // namespace

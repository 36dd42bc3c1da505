#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"
#include "platform/DamagedCopies.h"
#include "platform/IniRegistry.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Stores no program wrote, through the real ringvale-reg and, for some, the
// real service. Every program gets a bounded wait: one that hangs is killed
// and its row fails.
namespace {

const QString kWeb = u"HKLM\\"_s + RegistryRoutines::productKey() + u"\\RemoteAccess\\TabInternetAccess"_s;
const QString kGeneral = u"HKLM\\"_s + RegistryRoutines::productKey() + u"\\Properties\\TabGeneral"_s;
const QString kPort = u"txtWWWPort"_s;

struct SettingsToolRun {
    std::optional<int> exit; // nothing: it did not end in time and was killed
    QString out;
    QString err;
};

SettingsToolRun runSettingsTool(const TestEnvironment& env, const QStringList& args)
{
    QProcess tool;
    tool.setProcessEnvironment(env.processEnvironment());
    tool.start(TestEnvironment::binary(u"ringvale-reg"_s), args);
    SettingsToolRun ran;
    if (!tool.waitForFinished(testTimeout(5000))) {
        tool.kill();
        tool.waitForFinished(testTimeout(5000));
    } else if (tool.exitStatus() == QProcess::NormalExit) {
        ran.exit = tool.exitCode();
    }
    ran.out = QString::fromUtf8(tool.readAllStandardOutput());
    ran.err = QString::fromUtf8(tool.readAllStandardError());
    return ran;
}

QByteArray bytesOnDisk(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool plantStore(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class HostileStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installShippedDefaults();
        // The service ends right after its check of the store: a run that
        // read its settings says so.
        ASSERT_TRUE(
            RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s).setString(u"ChkRunAsProc"_s, u"0"_s));
        installed = bytesOnDisk(store());
        port = RegistryRoutines::forProduct(u"RemoteAccess\\TabInternetAccess"_s).getString(kPort);
        ASSERT_FALSE(port.isEmpty());
    }

    QString store() const { return env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s; }
    QStringList copies() const
    {
        return QDir(env.registryFolder()).entryList({u"HKEY_LOCAL_MACHINE.ini.damaged-*"_s});
    }

    TestEnvironment env;
    QByteArray installed;
    QString port;
};

// Runs `ringvale-reg set` and kills it as soon as it makes a file in the
// store's folder whose name `at` accepts; the kernel tells of the file
// (inotify), so the kill comes while the write is still at it. True when
// the tool was killed before it ended by itself.
bool killedMidway(const TestEnvironment& env, const std::function<bool(const QString&)>& at)
{
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0
        || ::inotify_add_watch(watch, QFile::encodeName(env.registryFolder()).constData(), IN_CREATE) < 0)
        return false;
    QProcess tool;
    tool.setProcessEnvironment(env.processEnvironment());
    tool.start(TestEnvironment::binary(u"ringvale-reg"_s), {u"set"_s, kGeneral, u"txtProbe"_s, u"killed"_s});
    if (!tool.waitForStarted(testTimeout(5000))) {
        ::close(watch);
        return false;
    }
    bool killed = false;
    const QDeadlineTimer deadline(testTimeout(10000));
    while (!killed && tool.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) {
            tool.waitForFinished(1); // lets QProcess see an end
            continue;
        }
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t off = 0; got > 0 && off < got && !killed;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + off);
            off += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len > 0 && at(QFile::decodeName(event->name))) {
                ::kill(pid_t(tool.processId()), SIGKILL);
                killed = true;
            }
        }
    }
    ::close(watch);
    if (!tool.waitForFinished(testTimeout(10000))) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return killed && tool.exitStatus() == QProcess::CrashExit;
}

const QByteArray kRunsOnlyWithGcNote = "ChkRunAsProc is \"0\": it runs only when started with -gc alone";

// No regular file, or one past the bound: every program refuses it at once,
// in the same words, and changes nothing.
TEST_F(HostileStore, WhatIsNoStoreToReadIsRefusedAtOnceInTheSameWordsByEveryProgram)
{
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        QString why;
    } rows[] = {
        {"a FIFO",
            [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
            u"it is a FIFO (named pipe), not a regular file"_s},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); },
            u"it is a folder, not a regular file"_s},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link(u"/dev/zero"_s, path); },
            u"it is a character device, not a regular file"_s},
        {"past the bound",
            [](const QString& path) {
                QFile file(path);
                return file.open(QIODevice::WriteOnly) && file.resize(IniRegistry::kMaxFileBytes + 1);
            },
            u"it is larger than %1 bytes"_s.arg(IniRegistry::kMaxFileBytes)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(store());
        QDir().rmdir(store());
        ASSERT_TRUE(row.make(store()));
        const QString words = u"cannot read the settings store %1: %2"_s.arg(store(), row.why);

        const SettingsToolRun get = runSettingsTool(env, {u"get"_s, kWeb, kPort});
        EXPECT_EQ(get.exit, 1);
        EXPECT_EQ(get.err, QString(u"ringvale-reg: "_s + words + u'\n'));
        const SettingsToolRun set = runSettingsTool(env, {u"set"_s, kWeb, kPort, u"9090"_s});
        EXPECT_EQ(set.exit, 1);
        EXPECT_TRUE(set.err.contains(words)) << set.err.toStdString();
        const SettingsToolRun list = runSettingsTool(env, {u"list"_s, kWeb});
        EXPECT_EQ(list.exit, 1);
        EXPECT_TRUE(list.err.contains(words)) << list.err.toStdString();

        Svc svc(env, {}, std::nullopt, false);
        EXPECT_EQ(svc.waitForExit(), 1);
        EXPECT_TRUE(svc.userStderr().contains(words.toUtf8())) << svc.userStderr().constData();

        EXPECT_TRUE(copies().isEmpty());
    }
}

// Stores a person or an editor may leave: what can be read reads, under the
// key it stands under; a key line that cannot be read goes aside with the
// lines under it, named; each line keeps its end.
TEST_F(HostileStore, WhatCanBeReadReadsAndNothingIsFiledUnderAnotherKey)
{
    const QList<QByteArray> lines = installed.split('\n');
    const QByteArray webLine = kWeb.mid(5).toUtf8().prepend('[').append(']');
    const qsizetype web = lines.indexOf(webLine);
    ASSERT_GE(web, 1);
    // The file ends with its line end: no line after it.
    const qsizetype end = lines.size() - (installed.endsWith('\n') ? 1 : 0);
    qsizetype next = web + 1;
    while (next < end && !lines[next].startsWith('['))
        ++next;
    const qsizetype under = next - web - 1;
    ASSERT_GE(under, 3) << "the web key has its switch, its port and its protection";
    qsizetype keyAbove = web - 1;
    while (keyAbove > 0 && !lines[keyAbove].startsWith('['))
        --keyAbove;
    const QString above = u"HKLM\\"_s + QString::fromUtf8(lines[keyAbove].mid(1).chopped(1));
    QList<QByteArray> unclosed = lines;
    unclosed[web].chop(1);
    QList<QByteArray> marked = lines;
    marked[web].prepend("\xEF\xBB\xBF");
    QByteArray crEnds = installed;
    crEnds.replace('\n', '\r');
    // What a damaged disk block or a copy leaves before the web key's "[".
    const auto before = [&](const QByteArray& damage) {
        QList<QByteArray> damaged = lines;
        damaged[web].prepend(damage);
        return damaged.join('\n');
    };
    const QString webAside = u"line %1 and the %2 lines under it"_s.arg(web + 1).arg(under);
    const struct {
        const char* name;
        QByteArray text;
        bool webReads;
        QString named; // the lines a write sets aside; empty: none
        // The service reads the store by the same rule as the tool: it
        // starts for some rows only.
        bool service = false;
    } rows[] = {
        {"the web key's line without its ]", unclosed.join('\n'), false, webAside, true},
        {"a NUL before the web key's [", before(QByteArray(1, '\0')), false, webAside},
        {"a form feed before the web key's [", before("\f"), false, webAside},
        {"a second byte-order mark before the web key's [", before("\xEF\xBB\xBF\xEF\xBB\xBF"), false,
            webAside},
        {"a blank and a byte-order mark before the web key's [", before(" \xEF\xBB\xBF"), false, webAside,
            true},
        {"a byte-order mark before the web key's line", marked.join('\n'), true, QString(), true},
        {"CR line ends", crEnds, true, QString(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& copy : copies())
            QFile::remove(env.registryFolder() + u'/' + copy);
        ASSERT_TRUE(plantStore(store(), row.text));

        const SettingsToolRun get = runSettingsTool(env, {u"get"_s, kWeb, kPort});
        if (row.webReads) {
            EXPECT_EQ(get.exit, 0) << get.err.toStdString();
            EXPECT_EQ(get.out, port + u'\n');
        } else {
            EXPECT_EQ(get.exit, 1);
            EXPECT_EQ(get.err, QString(u"ringvale-reg: no key "_s + kWeb + u'\n'));
        }
        // The key above holds none of the web key's values.
        const SettingsToolRun listed = runSettingsTool(env, {u"list"_s, above});
        EXPECT_EQ(listed.exit, 0);
        EXPECT_FALSE(listed.out.contains(u"txtWWW"_s, Qt::CaseInsensitive)) << listed.out.toStdString();

        // The service reads its settings: ChkRunAsProc "0" ends it.
        if (row.service) {
            Svc svc(env, {}, std::nullopt, false);
            EXPECT_EQ(svc.waitForExit(), 0);
            EXPECT_TRUE(svc.userStderr().contains(kRunsOnlyWithGcNote)) << svc.userStderr().constData();
            if (!row.named.isEmpty()) {
                EXPECT_TRUE(QString::fromUtf8(svc.userStderr()).contains(u'(' + row.named + u')'))
                    << svc.userStderr().constData();
                EXPECT_FALSE(svc.userStderr().contains("every other setting is kept"));
            }
        }
        // The start set the lines aside already; the tool's write from the
        // same store does it too.
        ASSERT_TRUE(plantStore(store(), row.text));
        const SettingsToolRun set = runSettingsTool(env, {u"set"_s, kGeneral, u"txtProbe"_s, u"1"_s});
        EXPECT_EQ(set.exit, 0) << set.err.toStdString();
        const QByteArray after = bytesOnDisk(store());
        const SettingsToolRun listedAfter = runSettingsTool(env, {u"list"_s, above});
        EXPECT_FALSE(listedAfter.out.contains(u"txtWWW"_s, Qt::CaseInsensitive))
            << listedAfter.out.toStdString();
        if (row.named.isEmpty()) {
            EXPECT_EQ(set.err, QString());
        } else {
            EXPECT_TRUE(set.err.contains(u'(' + row.named + u')')) << set.err.toStdString();
            EXPECT_FALSE(set.err.contains(u"every other setting is kept"_s)) << set.err.toStdString();
            for (qsizetype i = web; i < next; ++i)
                EXPECT_FALSE(after.contains(QByteArray(lines[i] + '\n'))) << lines[i].constData();
        }
        // Every copy is the store as it was: one for the start, one for the write.
        const QStringList kept = copies();
        EXPECT_EQ(kept.size(), row.named.isEmpty() ? 0 : row.service ? 2 : 1);
        for (const QString& copy : kept)
            EXPECT_EQ(bytesOnDisk(env.registryFolder() + u'/' + copy), row.text);
        // The other lines as they were, with their ends, and the new value.
        QByteArray expected = row.text;
        if (!row.named.isEmpty()) {
            QList<QByteArray> left = row.text.split('\n');
            left.remove(web, next - web);
            expected = left.join('\n');
        }
        const QByteArray end = row.text.contains('\n') ? "\n" : "\r";
        const QByteArray probe = "txtProbe=sz:1" + end;
        EXPECT_EQ(QByteArray(after).replace(probe, ""), expected);
        EXPECT_TRUE(after.contains(QByteArray(end + probe)));
    }
}

// A new bad line before each write: one copy per write, and only the newest
// ten stay, the newest among them.
TEST_F(HostileStore, CopiesOfTheStoreAreBoundedToTheNewestTen)
{
    // The eleventh removes the first.
    for (int write = 1; write <= 11; ++write) {
        SCOPED_TRACE(write);
        QFile file(store());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("bad line " + QByteArray::number(write) + "\n");
        file.close();
        const qsizetype before = copies().size();
        const SettingsToolRun set
            = runSettingsTool(env, {u"set"_s, kGeneral, u"txtPass"_s, u"pass %1"_s.arg(write)});
        EXPECT_EQ(set.exit, 0);
        const QStringList kept = copies();
        EXPECT_LE(kept.size(), before + 1);
        EXPECT_EQ(kept.size(), std::min(write, 10));
        bool newestKept = false;
        for (const QString& copy : kept)
            newestKept = newestKept
                || bytesOnDisk(env.registryFolder() + u'/' + copy)
                       .contains(QByteArray("bad line " + QByteArray::number(write)));
        EXPECT_TRUE(newestKept);
    }
}

// A stop while the start waits for the store (its lock held by a program
// that hangs) ends the service at once, as systemd expects.
TEST_F(HostileStore, AStopEndsTheServiceWhileItsStartWaitsForTheStore)
{
    // A bad line makes the start set it aside, under the store's lock.
    QFile file(store());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("bad line\n");
    file.close();
    std::optional<SharedFileLock> held(std::in_place, store());
    ASSERT_TRUE(held->isLocked());
    Svc svc(env, {}, std::nullopt, false);
    // The kernel lists the service's wait for the lock.
    const QByteArray waiting = " " + QByteArray::number(svc.processId()) + " ";
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QByteArray& lock : bytesOnDisk(u"/proc/locks"_s).split('\n')) {
                if (lock.contains("-> FLOCK") && lock.contains(waiting))
                    return true;
            }
            return false;
        },
        10000))
        << bytesOnDisk(u"/proc/locks"_s).constData();
    svc.signal(SIGTERM);
    const std::optional<int> status = svc.waitForExit(5000);
    held.reset();
    EXPECT_EQ(status, 0) << "it did not end while it waited";
    EXPECT_TRUE(svc.userStderr().contains("RingvaleSvc: stopped while starting."))
        << svc.userStderr().constData();
}

// Writes killed after they made a temporary copy of the store, or of the
// copy of it they keep, leave those behind; the next whole write removes
// them, and only them. The copies of the store stay at most 10 at every
// moment, also when a write is killed right after it made one.
TEST_F(HostileStore, KilledWritesLeaveNothingTheNextWriteKeepsBesideTheStore)
{
    const QString folder = env.registryFolder();
    const QString storeName = QFileInfo(store()).fileName();
    // Large, so a write takes a while; with a line no program can read, so
    // every write keeps a copy of the store first.
    ASSERT_TRUE(plantStore(store(), installed + "bad line\n; " + QByteArray(1024 * 1024, 'x') + '\n'));
    // Ten copies kept before.
    for (int i = 0; i < int(DamagedCopies::kKept); ++i)
        ASSERT_TRUE(
            plantStore(store() + u".damaged-20000101-0000%1"_s.arg(i, 2, 10, QChar(u'0')), "old copy"));

    // What no write of the store left, named as its leftovers nearly are,
    // or exactly but no file of ours: all stay as they are.
    QTemporaryDir outside;
    const QString target = outside.filePath(u"target"_s);
    ASSERT_TRUE(plantStore(target, "someone's file"));
    const QString link = u"."_s + storeName + u".Ab12cD"_s;
    ASSERT_TRUE(QFile::link(target, folder + u'/' + link));
    const QString subfolder = u"."_s + storeName + u".Folder"_s;
    ASSERT_TRUE(QDir(folder).mkdir(subfolder));
    const QStringList others = {u"."_s + storeName + u".abc12"_s, u"."_s + storeName + u".abc1234"_s,
        u"."_s + storeName + u".ab-c12"_s, storeName + u".abc123"_s, u".HKEY_CURRENT_USER.ini.abc123"_s,
        u"."_s + storeName + u".damaged-x.abc123"_s};
    for (const QString& name : others)
        ASSERT_TRUE(plantStore(folder + u'/' + name, "not ours to remove"));
    QString strangers;
    if (::geteuid() == 0) {
        strangers = u"."_s + storeName + u".Zz9Zz9"_s;
        ASSERT_TRUE(plantStore(folder + u'/' + strangers, "another user's"));
        ASSERT_EQ(::chown(QFile::encodeName(folder + u'/' + strangers).constData(), 4242, 4242), 0);
    }

    // Killed once its copy of the store is made, as its own temporary
    // appears; or while it makes that copy. A kill that came too late is
    // tried again; each write, killed or not, removes what the one before
    // left.
    const auto storeTemporary = [&](const QString& name) {
        return name.startsWith(u'.' + storeName + u'.') && name.size() == storeName.size() + 8;
    };
    const auto copyTemporary
        = [&](const QString& name) { return name.startsWith(u'.' + storeName + u".damaged-"_s); };
    const auto leftovers = [&] {
        QStringList found;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if ((storeTemporary(name) || copyTemporary(name)) && name != link && name != subfolder
                && name != strangers && !others.contains(name))
                found << name;
        }
        return found;
    };
    for (const bool copyMade : {true, false, true, false}) {
        SCOPED_TRACE(copyMade ? "killed after the copy" : "killed while it copies");
        const auto at = copyMade ? std::function<bool(const QString&)>(storeTemporary)
                                 : std::function<bool(const QString&)>(copyTemporary);
        QStringList made;
        for (int attempt = 0; attempt < 10 && made.isEmpty(); ++attempt) {
            const QStringList before = leftovers();
            if (!killedMidway(env, at))
                continue;
            for (const QString& name : leftovers()) {
                if (at(name) && !before.contains(name))
                    made << name;
            }
        }
        ASSERT_EQ(made.size(), 1) << "no kill came before the write went on";
        EXPECT_EQ(leftovers(), made) << "what the write before left is still there";
        EXPECT_LE(DamagedCopies::list(store()).size(), DamagedCopies::kKept);
    }

    // One whole write.
    const SettingsToolRun whole = runSettingsTool(env, {u"set"_s, kGeneral, u"txtProbe"_s, u"whole"_s});
    EXPECT_EQ(whole.exit, 0) << whole.err.toStdString();

    QStringList left
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList expected = {storeName, u"."_s + storeName + u".lock"_s, link, subfolder};
    expected += others;
    if (!strangers.isEmpty())
        expected << strangers;
    const QStringList copies = DamagedCopies::list(store());
    EXPECT_LE(copies.size(), DamagedCopies::kKept);
    for (const QString& copy : copies)
        expected << QFileInfo(copy).fileName();
    expected.sort();
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo(folder + u'/' + link).isSymLink());
    EXPECT_EQ(bytesOnDisk(target), "someone's file");
    EXPECT_TRUE(QFileInfo(folder + u'/' + subfolder).isDir());
    for (const QString& name : others)
        EXPECT_EQ(bytesOnDisk(folder + u'/' + name), "not ours to remove") << name.toStdString();
    EXPECT_EQ(RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s).getString(u"txtProbe"_s), u"whole"_s);
}

} // namespace

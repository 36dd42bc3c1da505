#include "common/AppPaths.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedWorkingFolder.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <grp.h>
#include <iostream>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The folder openRuntimeFolder() would make, found by letting it make it once.
QString expectedFolder()
{
    const QString folder = AppPaths::runtimeFolder();
    QDir().rmdir(folder);
    return folder;
}

// The runtime folder's own name, ringvale-<uid>-<hash of the program folder>,
// the folder where it really is.
QString runtimeFolderName(const QString& programFolder = AppPaths::programFolder(), uid_t uid = getuid())
{
    return u"ringvale-"_s + QString::number(uid) + u'-'
        + QString::fromLatin1(QCryptographicHash::hash(
            QFileInfo(programFolder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16));
}

// Whether a socket binds at path (and is gone again).
bool socketBindsAt(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound
        = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(native.constData());
    return bound;
}

std::optional<uid_t> otherUser()
{
    if (getuid() != 0)
        return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    return nobody ? std::optional<uid_t>(nobody->pw_uid) : std::nullopt;
}

} // namespace

TEST(AppPaths_RuntimeFolder, IsMadePrivateToTheUser)
{
    TestEnvironment env;
    const QString folder = expectedFolder();
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();
    EXPECT_EQ(opened.path, folder);
    EXPECT_TRUE(opened.problem.isEmpty());
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(folder.startsWith(env.runtimeBase() + u"/ringvale-"_s + QString::number(getuid()) + u'-'))
        << folder.toStdString();
}

// A refusal names the folder, what is wrong with it (owner and mode) and a way out.
TEST(AppPaths_RuntimeFolder, RefusalSaysWhatIsThereAndHowToFixIt)
{
    const std::optional<uid_t> other = otherUser();
    const struct {
        const char* name;
        std::function<bool(const QString&)> plant;
        QStringList says;
        bool needsOtherUser = false;
    } rows[] = {
        {"a file",
            [](const QString& f) {
                QFile file(f);
                return file.open(QIODevice::WriteOnly)
                    && ::chmod(QFile::encodeName(f).constData(), 0644) == 0;
            },
            {u"is a file"_s, u"mode 0644"_s, u"not a folder; remove it"_s}},
        {"a link to a folder of ours",
            [](const QString& f) { return QDir().mkdir(f + u".real"_s) && QFile::link(f + u".real"_s, f); },
            {u"is a symbolic link"_s, u"remove it"_s}},
        {"another user's folder",
            [other](const QString& f) {
                return QDir().mkdir(f) && ::chmod(QFile::encodeName(f).constData(), 0755) == 0
                    && ::chown(QFile::encodeName(f).constData(), *other, gid_t(-1)) == 0;
            },
            {u"belongs to nobody (uid "_s, u"mode 0755"_s, u"rm -r '"_s}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsOtherUser && !other) {
            std::cout << "skipped (needs root to plant another user's folder): " << row.name << "\n";
            continue;
        }
        TestEnvironment env;
        const QString folder = expectedFolder();
        ASSERT_TRUE(row.plant(folder));

        const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();
        EXPECT_TRUE(opened.path.isEmpty());
        EXPECT_TRUE(AppPaths::runtimeFolder().isEmpty());
        EXPECT_TRUE(opened.problem.contains(folder)) << opened.problem.toStdString();
        for (const QString& part : row.says)
            EXPECT_TRUE(opened.problem.contains(part)) << opened.problem.toStdString();
        EXPECT_TRUE(opened.problem.contains(u"set XDG_RUNTIME_DIR to a folder of your own"_s));
        // Nothing planted is changed or removed.
        EXPECT_TRUE(QFileInfo(folder).isSymLink() || QFileInfo::exists(folder));
        if (row.needsOtherUser) {
            EXPECT_EQ(QFileInfo(folder).ownerId(), *other);
        }
    }
}

// Without XDG_RUNTIME_DIR the folder is made in the user's own cache folder,
// where no other user can take its name first as anyone could in /tmp.
TEST(AppPaths_RuntimeFolder, WithoutXdgRuntimeDirItIsInTheUsersCacheFolder)
{
    TestEnvironment env; // the program folder
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Short names: the whole path stays within what a socket path allows
    // also below a long temporary folder.
    const QByteArray home = QFile::encodeName(scratch.filePath(u"h"_s));
    const QByteArray cache = QFile::encodeName(scratch.filePath(u"c"_s));
    const struct {
        const char* name;
        std::optional<QByteArray> runtime; // XDG_RUNTIME_DIR
        std::optional<QByteArray> cache; // XDG_CACHE_HOME
        QByteArray madeIn;
    } rows[] = {
        {"XDG_RUNTIME_DIR unset", std::nullopt, cache, cache},
        {"XDG_RUNTIME_DIR empty", QByteArray(""), cache, cache},
        {"XDG_RUNTIME_DIR names no folder", QFile::encodeName(scratch.filePath(u"none"_s)), cache, cache},
        {"no XDG_CACHE_HOME either", std::nullopt, std::nullopt, home + "/.cache"},
        {"a relative XDG_CACHE_HOME is no folder", std::nullopt, QByteArray("relative/cache"),
            home + "/.cache"},
        // Each program would find it in its own working folder.
        {"a relative XDG_RUNTIME_DIR is ignored", QByteArray("run"), cache, cache},
    };
    // The working folder holds what a relative path names.
    ASSERT_TRUE(QDir(scratch.path()).mkpath(u"run"_s));
    const ScopedWorkingFolder working(scratch.path());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", row.runtime);
        const ScopedEnv cacheHome("XDG_CACHE_HOME", row.cache);
        const ScopedEnv homeFolder("HOME", home);

        const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();

        const QString expected = QFile::decodeName(row.madeIn) + u'/' + runtimeFolderName();
        EXPECT_EQ(opened.path, expected) << opened.problem.toStdString();
        EXPECT_EQ(AppPaths::runtimeBase(), QFile::decodeName(row.madeIn));
        for (const QString& folder : {QFile::decodeName(row.madeIn), expected}) {
            struct stat st { };
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, getuid());
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + u'/' + runtimeFolderName()));
        EXPECT_TRUE(QDir(scratch.filePath(u"run"_s)).isEmpty());
        ASSERT_TRUE(QDir(QFile::decodeName(row.madeIn)).removeRecursively());
    }
}

// Every socket path within sun_path's 108 bytes: a folder that leaves no
// room for the longest socket name is refused, saying why, and nothing is
// made; one of the longest length still takes that name.
TEST(AppPaths_RuntimeFolder, AFolderTooLongForItsSocketsIsRefusedSayingWhy)
{
    TestEnvironment env;
    const qsizetype suffix = 1 + runtimeFolderName().size();
    const qsizetype fill
        = AppPaths::MaxFolderBytes - suffix - QFile::encodeName(env.runtimeBase()).size() - 1;
    ASSERT_GT(fill, 0);
    for (const qsizetype over : {0, 1}) {
        SCOPED_TRACE(over ? "one byte too long" : "the longest that works");
        const QString base = env.runtimeBase() + u'/' + QString(fill + over, u'd');
        ASSERT_TRUE(QDir().mkpath(base));
        const ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(base));

        const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();

        const QString folder = base + u'/' + runtimeFolderName();
        if (over) {
            EXPECT_TRUE(opened.path.isEmpty());
            EXPECT_TRUE(opened.problem.contains(
                u"%1 is %2 bytes long; its sockets need one of at most %3 bytes"_s.arg(folder)
                    .arg(AppPaths::MaxFolderBytes + 1)
                    .arg(AppPaths::MaxFolderBytes)))
                << opened.problem.toStdString();
            EXPECT_TRUE(opened.problem.contains(u"set XDG_RUNTIME_DIR to a folder of your own"_s));
            EXPECT_FALSE(QFileInfo::exists(folder));
        } else {
            ASSERT_EQ(opened.path, folder) << opened.problem.toStdString();
            EXPECT_TRUE(socketBindsAt(folder + u'/' + QString(AppPaths::MaxSocketNameBytes, u's')));
        }
    }
}

// A folder that someone else can make names in (by its mode, its owner or
// a folder or link on the way there) is passed over for the next one:
// another user who made the runtime folder's name there first would keep
// the programs from starting. Folders of one's own are taken, whatever
// links of one's own lead there.
TEST(AppPaths_RuntimeFolder, AFolderOthersCanMakeNamesInIsPassedOver)
{
    TestEnvironment env; // the program folder
    const std::optional<uid_t> other = otherUser();
    const QString name = runtimeFolderName();
    const auto folder = [](const QString& path, mode_t mode, std::optional<uid_t> owner = std::nullopt) {
        const QByteArray native = QFile::encodeName(path);
        return QDir().mkpath(path) && ::chmod(native.constData(), mode) == 0
            && (!owner || ::chown(native.constData(), *owner, gid_t(-1)) == 0);
    };
    const auto link = [](const QString& to, const QString& at, std::optional<uid_t> owner = std::nullopt) {
        return QFile::link(to, at)
            && (!owner || ::lchown(QFile::encodeName(at).constData(), *owner, gid_t(-1)) == 0);
    };
    // Paths below the row's own folder s.
    struct Row {
        const char* name;
        // Makes the row's folders and links below s.
        std::function<bool(const QString& s)> build;
        const char* runtime; // XDG_RUNTIME_DIR, nullptr unset
        const char* cache; // XDG_CACHE_HOME, nullptr unset
        const char* home; // HOME
        const char* expected; // the folder taken, nullptr none
        const char* passedOver; // named as passed over, nullptr none
        // Where another user makes the runtime folder's name first (as
        // root), else where nothing may be made.
        const char* plantIn;
        bool needsOtherUser = false;
    };
    const Row rows[] = {
        {"XDG_RUNTIME_DIR open to everyone, as /tmp",
            [&](const QString& s) { return folder(s + u"/shared"_s, 01777) && folder(s + u"/h"_s, 0700); },
            "shared", nullptr, "h", "h/.cache", "shared", "shared"},
        {"XDG_CACHE_HOME open to everyone",
            [&](const QString& s) { return folder(s + u"/shared"_s, 01777) && folder(s + u"/h"_s, 0700); },
            nullptr, "shared", "h", "h/.cache", "shared", "shared"},
        {"~/.cache a link to a folder open to everyone",
            [&](const QString& s) {
                return folder(s + u"/shared"_s, 01777) && folder(s + u"/h"_s, 0700)
                    && link(s + u"/shared"_s, s + u"/h/.cache"_s);
            },
            nullptr, nullptr, "h", "h/.ringvale", "h/.cache", "shared"},
        {"a folder a group can write into",
            [&](const QString& s) { return folder(s + u"/group"_s, 0770) && folder(s + u"/h"_s, 0700); },
            "group", nullptr, "h", "h/.cache", "group", "group"},
        {"another user's folder",
            [&](const QString& s) {
                return folder(s + u"/theirs"_s, 0755, other) && folder(s + u"/h"_s, 0700);
            },
            "theirs", nullptr, "h", "h/.cache", "theirs", "theirs", true},
        // Anyone could rename ours away and put another in its place.
        {"a folder of ours in one open to everyone but not sticky",
            [&](const QString& s) {
                return folder(s + u"/open"_s, 0777) && folder(s + u"/open/mine"_s, 0700)
                    && folder(s + u"/h"_s, 0700);
            },
            "open/mine", nullptr, "h", "h/.cache", "open/mine", "open/mine"},
        // Its owner can point it elsewhere at any time.
        {"another user's link to a folder of ours",
            [&](const QString& s) {
                return folder(s + u"/shared"_s, 01777) && folder(s + u"/mine"_s, 0700)
                    && link(s + u"/mine"_s, s + u"/shared/link"_s, other) && folder(s + u"/h"_s, 0700);
            },
            "shared/link", nullptr, "h", "h/.cache", "shared/link", "mine", true},
        {"a home in a folder open to everyone but not sticky",
            [&](const QString& s) { return folder(s + u"/open"_s, 0777) && folder(s + u"/open/h"_s, 0700); },
            nullptr, nullptr, "open/h", nullptr, "open/h/.ringvale", "open/h/.cache"},
        // Only its owner can remove or rename a name in a sticky folder.
        {"a folder of ours in a sticky folder open to everyone",
            [&](const QString& s) {
                return folder(s + u"/shared"_s, 01777) && folder(s + u"/shared/mine"_s, 0700)
                    && folder(s + u"/h"_s, 0700);
            },
            "shared/mine", nullptr, "h", "shared/mine", nullptr, nullptr},
        {"our own link there to a folder of ours",
            [&](const QString& s) {
                return folder(s + u"/shared"_s, 01777) && folder(s + u"/mine"_s, 0700)
                    && link(s + u"/mine"_s, s + u"/shared/link"_s) && folder(s + u"/h"_s, 0700);
            },
            "shared/link", nullptr, "h", "mine", nullptr, nullptr},
        {"a home that is a link of ours",
            [&](const QString& s) { return folder(s + u"/real"_s, 0700) && link(u"real"_s, s + u"/h"_s); },
            nullptr, nullptr, "h", "real/.cache", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsOtherUser && !other) {
            std::cout << "skipped (needs root to plant another user's folder): " << row.name << "\n";
            continue;
        }
        // Short: the runtime folder's path must fit a socket path.
        QTemporaryDir scratch(QDir::tempPath() + u"/rv-XXXXXX"_s);
        ASSERT_TRUE(scratch.isValid());
        const QString s = scratch.path();
        ASSERT_TRUE(row.build(s));
        const auto below = [&s](const char* path) -> QString { return s + u'/' + QLatin1StringView(path); };
        const auto variable = [&below](const char* path) {
            return path ? std::optional(QFile::encodeName(below(path))) : std::nullopt;
        };
        const QString planted = row.plantIn ? below(row.plantIn) + u'/' + name : QString();
        if (row.plantIn && other) {
            ASSERT_TRUE(folder(planted, 0755, other));
        }
        const ScopedEnv runtime("XDG_RUNTIME_DIR", variable(row.runtime));
        const ScopedEnv cache("XDG_CACHE_HOME", variable(row.cache));
        const ScopedEnv home("HOME", variable(row.home));

        const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();

        if (row.expected) {
            const QString expected = below(row.expected) + u'/' + name;
            EXPECT_EQ(opened.path, expected) << opened.problem.toStdString();
            struct stat st { };
            EXPECT_EQ(::lstat(QFile::encodeName(expected).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, getuid());
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(AppPaths::runtimeFolder(), expected) << "every program takes the same";
        } else {
            EXPECT_TRUE(opened.path.isEmpty()) << opened.path.toStdString();
            EXPECT_TRUE(opened.problem.contains(u"no folder that only you can write into"_s))
                << opened.problem.toStdString();
            EXPECT_TRUE(opened.problem.contains(u"set XDG_RUNTIME_DIR to a folder of your own"_s));
        }
        // Said where a person looks: the service says the note at its start.
        const QString said = row.expected ? opened.note : opened.problem;
        if (row.passedOver) {
            EXPECT_TRUE(said.contains(u"not in "_s + below(row.passedOver) + u':')) << said.toStdString();
        } else {
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        }
        if (row.plantIn && other) {
            // What another user made there stays theirs, as it was.
            struct stat st { };
            EXPECT_EQ(::lstat(QFile::encodeName(planted).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, *other);
            EXPECT_TRUE(QDir(planted).isEmpty());
        } else if (row.plantIn) {
            EXPECT_FALSE(QFileInfo::exists(planted));
        }
    }
}

// One program folder has one runtime folder whatever name leads to it: a
// service started with RINGVALE_HOME naming a link to it and a tool started
// with its own name meet, and a second service finds the first.
TEST(AppPaths_RuntimeFolder, OneProgramFolderHasOneWhateverNameLeadsToIt)
{
    TestEnvironment env;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString real = env.programFolder();
    const QString link = scratch.filePath(u"link"_s);
    const QString linkToLink = scratch.filePath(u"link-to-link"_s);
    const QString parent = scratch.filePath(u"parent"_s);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(QFile::link(link, linkToLink));
    ASSERT_TRUE(QFile::link(QFileInfo(real).absolutePath(), parent));
    const QString expected = env.runtimeBase() + u'/' + runtimeFolderName(real);
    const struct {
        const char* name;
        QString home;
    } rows[] = {
        {"its own name", real},
        {"a link to it", link},
        {"a link to a link to it", linkToLink},
        {"through a link to the folder it is in", parent + u'/' + QFileInfo(real).fileName()},
        {"with a trailing separator", link + u'/'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedEnv home("RINGVALE_HOME", QFile::encodeName(row.home));
        const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();
        EXPECT_EQ(opened.path, expected) << opened.problem.toStdString();
    }
    // Two program folders keep two.
    const QString other = scratch.filePath(u"other"_s);
    ASSERT_TRUE(QDir().mkdir(other));
    const ScopedEnv home("RINGVALE_HOME", QFile::encodeName(other));
    const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();
    EXPECT_EQ(opened.path, env.runtimeBase() + u'/' + runtimeFolderName(other));
    EXPECT_NE(opened.path, expected);
}

// A base no other user can write into, but that this one cannot make a
// folder in either (root's /run, kept by "sudo -u"), is passed over for the
// next one, saying why: taken, the service could not start.
TEST(AppPaths_RuntimeFolder, ABaseTheUserCannotMakeAFolderInIsPassedOver)
{
    TestEnvironment env; // the program folder
    // Root makes folders anywhere: the runtime folder is opened as another
    // user then, in a child that takes that user's identity.
    const std::optional<uid_t> other = otherUser();
    const uid_t user = other.value_or(getuid());
    QTemporaryDir scratch(QDir::tempPath() + u"/rv-XXXXXX"_s);
    ASSERT_TRUE(scratch.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    const QString home = scratch.filePath(u"h"_s);
    ASSERT_TRUE(QDir().mkdir(home));
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    if (other) {
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), *other, gid_t(-1)), 0);
    }
    // Root's, 0755: no other user can make a name in it, nor can this one.
    const QByteArray base = "/";

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        if (other && (::setgroups(0, nullptr) != 0 || ::setgid(*other) != 0 || ::setuid(*other) != 0))
            ::_exit(2);
        qputenv("XDG_RUNTIME_DIR", base);
        qunsetenv("XDG_CACHE_HOME");
        qputenv("HOME", QFile::encodeName(home));
        const AppPaths::RuntimeFolder opened = AppPaths::openRuntimeFolder();
        const QByteArray said = (opened.path + u'\n' + opened.note + u'\n' + opened.problem).toUtf8();
        const bool written = ::write(fds[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            said.append(buffer, got);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QStringList parts = QString::fromUtf8(said).split(u'\n');
    ASSERT_EQ(parts.size(), 3) << said.constData();
    const QString path = parts[0];
    const QString note = parts[1];
    EXPECT_EQ(path, home + u"/.cache/"_s + runtimeFolderName(env.programFolder(), user))
        << parts[2].toStdString();
    EXPECT_TRUE(note.contains(u"not in /: "_s) && note.contains(u"cannot make a folder in it"_s))
        << note.toStdString();
    EXPECT_FALSE(QFileInfo::exists(u"/"_s + runtimeFolderName(env.programFolder(), user)));
}

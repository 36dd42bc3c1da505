#include "common/AppPaths.h"

#include "common/FolderOwnership.h"
#include "common/SharedFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString executableFolder()
{
    // Works before a QCoreApplication exists, which the start-up needs.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QCoreApplication::applicationDirPath();
}

// $HOME, else the home the user database gives; empty when neither names
// an absolute folder.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && !QDir::isRelativePath(home))
        return withoutTrailingSlash(QDir::cleanPath(home));
    struct passwd entry { };
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return withoutTrailingSlash(QDir::cleanPath(QFile::decodeName(found->pw_dir)));
    return {};
}

// Makes the folder at path 0700 through the folder itself, never through
// a link put at its name meanwhile; errno says why not.
bool makePrivate(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool made = ::fchmod(fd, 0700) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return made;
}

// Why this user cannot make the runtime folder in folder (one no other user
// can write into), as in root's /run for a user whose XDG_RUNTIME_DIR names
// it; empty when they can.
QString cannotMakeFolderIn(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::access(native.constData(), W_OK | X_OK) == 0)
        return {};
    struct stat st { };
    if (::stat(native.constData(), &st) != 0)
        return QStringLiteral("cannot examine it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral("%1 cannot make a folder in it (owner %2, mode %3)")
        .arg(FolderOwnership::userName(getuid()), FolderOwnership::userName(st.st_uid),
            FolderOwnership::modeText(st.st_mode));
}

// The program folder as the runtime folder's name is made from: without
// links, so that every name that leads to one program folder (a link to
// it, a second RINGVALE_HOME) gives its programs one runtime folder, and
// a service and a tool started through two names meet.
QString programFolderWithoutLinks()
{
    const QString written = programFolder();
    const QString canonical = QFileInfo(written).canonicalFilePath();
    return canonical.isEmpty() ? written : canonical;
}

// A folder the runtime folder may be made in, and the ones passed over
// before it, each with why.
struct RuntimeBase {
    QString path; // without links; empty when there is none
    QStringList passedOver;
};

// The first of $XDG_RUNTIME_DIR, $XDG_CACHE_HOME, ~/.cache and ~/.ringvale
// that only this user can make names in: in any other, someone else could
// make the runtime folder's name first and so keep the programs from
// starting. Every program tries them in the same order and so takes the
// same. The cache folders and ~/.ringvale are made when missing.
RuntimeBase chooseRuntimeBase()
{
    struct Candidate {
        QString path;
        bool make;
    };
    QList<Candidate> candidates;
    // Relative paths are ignored, as the XDG rules say: each program would
    // take one from its own working folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime) && QFileInfo(runtime).isDir())
        candidates.append({runtime, false});
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.isEmpty() && !QDir::isRelativePath(cache))
        candidates.append({cache, true});
    if (const QString home = homeFolder(); !home.isEmpty()) {
        candidates.append({home + QStringLiteral("/.cache"), true});
        candidates.append({home + QStringLiteral("/.ringvale"), true});
    }
    RuntimeBase chosen;
    QStringList tried;
    for (const Candidate& candidate : candidates) {
        const QString path = withoutTrailingSlash(QDir::cleanPath(candidate.path));
        if (tried.contains(path))
            continue;
        tried.append(path);
        if (candidate.make && !QFileInfo(path).isDir())
            static_cast<void>(SharedFile::makeFolder(path)); // a failure is said below
        const FolderOwnership::Resolved own = FolderOwnership::resolveOwnFolder(path);
        const QString problem = own.folder.isEmpty() ? own.problem : cannotMakeFolderIn(own.folder);
        if (problem.isEmpty()) {
            chosen.path = own.folder;
            return chosen;
        }
        chosen.passedOver.append(QStringLiteral("not in %1: %2").arg(path, problem));
    }
    return chosen;
}

} // namespace

QString programFolder()
{
    const QString home = qEnvironmentVariable("RINGVALE_HOME");
    if (!home.isEmpty())
        return withoutTrailingSlash(QDir(home).absolutePath());
    return withoutTrailingSlash(executableFolder());
}

QString registryFolder()
{
    const QString store = qEnvironmentVariable("RINGVALE_REGISTRY");
    if (!store.isEmpty())
        return withoutTrailingSlash(QDir(store).absolutePath());
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return withoutTrailingSlash(config) + QStringLiteral("/Ringvale");
}

QString runtimeBase()
{
    return chooseRuntimeBase().path;
}

RuntimeFolder openRuntimeFolder()
{
    const RuntimeBase base = chooseRuntimeBase();
    const QString elsewhere
        = QStringLiteral("set XDG_RUNTIME_DIR to a folder of your own (normally /run/user/%1)").arg(getuid());
    if (base.path.isEmpty() && base.passedOver.isEmpty()) {
        return {{},
            QStringLiteral(
                "no folder for the runtime folder: XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME name none, "
                "and the user database has no home for uid %1; %2.")
                .arg(QString::number(getuid()), elsewhere),
            {}};
    }
    if (base.path.isEmpty()) {
        return {{},
            QStringLiteral("no folder that only you can write into for the runtime folder: %1; %2.")
                .arg(base.passedOver.join(QStringLiteral("; ")), elsewhere),
            {}};
    }
    const QString note = base.passedOver.isEmpty()
        ? QString()
        : QStringLiteral("the runtime folder is in %1, %2.")
              .arg(base.path, base.passedOver.join(QStringLiteral("; ")));
    const QByteArray hash
        = QCryptographicHash::hash(programFolderWithoutLinks().toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    // The uid in the name keeps two users' folders apart in a shared base.
    const QString folder = base.path + QStringLiteral("/ringvale-") + QString::number(getuid()) + u'-'
        + QString::fromLatin1(hash);
    // Checked once here, not at each socket: a socket's whole path must fit.
    if (const qsizetype bytes = QFile::encodeName(folder).size(); bytes > MaxFolderBytes) {
        return {{},
            QStringLiteral(
                "the runtime folder %1 is %2 bytes long; its sockets need one of at most %3 bytes; %4 "
                "with a shorter path.")
                .arg(folder, QString::number(bytes), QString::number(MaxFolderBytes), elsewhere),
            note};
    }
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return {{},
            QStringLiteral("cannot make the runtime folder %1: %2; %3.")
                .arg(folder, QString::fromLocal8Bit(std::strerror(errno)), elsewhere),
            note};
    }
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0) {
        return {{},
            QStringLiteral("cannot examine the runtime folder %1: %2; %3.")
                .arg(folder, QString::fromLocal8Bit(std::strerror(errno)), elsewhere),
            note};
    }
    // Someone else's folder (or a link planted in /tmp) must never be used.
    // Only for the messages: looking up a user name reads the user database,
    // and channels ask for the folder at every bind.
    const auto owner = [&st] {
        return QStringLiteral("owner %1, mode %2")
            .arg(FolderOwnership::userName(st.st_uid), FolderOwnership::modeText(st.st_mode));
    };
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        return {{},
            QStringLiteral("the runtime folder %1 is %2 (%3), not a folder; remove it, or %4.")
                .arg(folder,
                    S_ISLNK(st.st_mode) ? QStringLiteral("a symbolic link") : QStringLiteral("a file"),
                    owner(), elsewhere),
            note};
    }
    if (st.st_uid != getuid()) {
        return {{},
            QStringLiteral("the runtime folder %1 belongs to %2, not to %3 (mode %4); remove it as its owner "
                           "or as root (rm -r '%1'), or %5.")
                .arg(folder, FolderOwnership::userName(st.st_uid), FolderOwnership::userName(getuid()),
                    FolderOwnership::modeText(st.st_mode), elsewhere),
            note};
    }
    if ((st.st_mode & 0077) != 0 && !makePrivate(native)) {
        return {{},
            QStringLiteral("the runtime folder %1 (%2) cannot be made private: %3; remove it, or %4.")
                .arg(folder, owner(), QString::fromLocal8Bit(std::strerror(errno)), elsewhere),
            note};
    }
    return {folder, {}, note};
}

QString runtimeFolder()
{
    return openRuntimeFolder().path;
}

} // namespace AppPaths

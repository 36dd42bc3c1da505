/*
 * Walks a path one name at a time with lstat, in the same order the kernel resolves it, so that
 * every folder and link met is checked before the walk steps through it. Names wait in a list kept
 * last first. A link's target takes the link's place there, and an absolute target restarts the
 * walk from the root. current and here always hold the path and status of the folder reached so
 * far, and each next name is judged by its own owner and by whether here lets others write into
 * it.
 */
#include "common/FolderOwnership.h"

#include <QByteArrayList>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderOwnership {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

bool othersCanWrite(mode_t mode)
{
    return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

QString nameOf(const QByteArray& path)
{
    return QFile::decodeName(path);
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // No slash, or one only at index 0, means the parent is the root: "/home" gives "/", and "/"
    // stays "/".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The parts of a path, last first, so that the next one is taken off the end.
QByteArrayList partsLastFirst(const QByteArray& path)
{
    // An absolute path splits into a leading empty part, which the walk skips.
    QByteArrayList parts = path.split('/');
    std::reverse(parts.begin(), parts.end());
    return parts;
}

} // namespace

QString userName(uid_t uid)
{
    struct passwd entry { };
    struct passwd* found = nullptr;
    // getpwuid_r keeps the entry's strings in caller storage. When that storage is too small or no
    // entry exists, found stays null and only the uid is shown.
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QChar(u'0'));
}

Resolved resolveOwnFolder(const QString& path)
{
    const auto refuse = [](const QString& problem) { return Resolved{{}, problem}; };
    if (!path.startsWith(u'/'))
        return refuse(QStringLiteral("%1 is not an absolute path").arg(path));
    const uid_t self = ::getuid();
    // A name owned by root passes as well as one of this user's own.
    const auto trusted = [self](const struct stat& st) { return st.st_uid == self || st.st_uid == 0; };

    QByteArray current("/");
    struct stat here { };
    // The root is checked first, because every later step starts from it.
    if (::lstat("/", &here) != 0 || !trusted(here))
        return refuse(QStringLiteral("the root folder belongs to another user"));
    QByteArrayList pending = partsLastFirst(QFile::encodeName(path));
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeLast();
        if (part.isEmpty() || part == ".")
            continue;
        // current holds no links, so its textual parent is the folder the kernel would reach.
        // Re-reading here makes the next step judge that parent's mode.
        if (part == "..") {
            // Back to a folder already passed through on the way here.
            current = parentOf(current);
            if (::lstat(current.constData(), &here) != 0)
                return refuse(QStringLiteral("cannot examine %1: %2")
                                  .arg(nameOf(current), QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        const QByteArray next = (current == "/" ? QByteArray() : current) + '/' + part;
        struct stat st { };
        if (::lstat(next.constData(), &st) != 0) {
            return refuse(QStringLiteral("cannot examine %1: %2")
                              .arg(nameOf(next), QString::fromLocal8Bit(std::strerror(errno))));
        }
        // This judges the folder holding next. If it is sticky, others may write there, but only
        // the owner of a name can remove or rename it, and the owner of next is checked right
        // after.
        if (othersCanWrite(here.st_mode) && (here.st_mode & S_ISVTX) == 0) {
            return refuse(QStringLiteral("other users can write into %1 (mode %2) and so put something else "
                                         "in place of %3")
                              .arg(nameOf(current), modeText(here.st_mode), nameOf(next)));
        }
        if (!trusted(st)) {
            return refuse(QStringLiteral("%1 belongs to %2 (mode %3)")
                              .arg(nameOf(next), userName(st.st_uid), modeText(st.st_mode)));
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks)
                return refuse(QStringLiteral("%1 leads through too many links").arg(path));
            char target[PATH_MAX];
            const ssize_t length = ::readlink(next.constData(), target, sizeof target);
            // A length that fills the buffer may be a cut-off target, so it is refused. readlink
            // writes no terminating zero, hence the explicit length below.
            if (length <= 0 || size_t(length) >= sizeof target) {
                return refuse(QStringLiteral("cannot read the link %1: %2")
                                  .arg(nameOf(next), QString::fromLocal8Bit(std::strerror(errno))));
            }
            const QByteArray leadsTo(target, length);
            // The target's names go on the end of the list and so are taken before the rest of the
            // path. A relative target resolves from current, the folder holding the link.
            pending += partsLastFirst(leadsTo);
            if (leadsTo.startsWith('/')) {
                current = "/";
                if (::lstat("/", &here) != 0)
                    return refuse(QStringLiteral("cannot examine the root folder"));
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return refuse(QStringLiteral("%1 is not a folder").arg(nameOf(next)));
        current = next;
        here = st;
    }
    // Only the folder reached must be closed to others even when sticky, because a sticky folder
    // still lets anyone create a new name in it.
    if (othersCanWrite(here.st_mode)) {
        return refuse(QStringLiteral("other users can write into %1 (mode %2)")
                          .arg(nameOf(current), modeText(here.st_mode)));
    }
    return {nameOf(current), {}};
}

} // namespace FolderOwnership

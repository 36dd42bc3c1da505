#include "service/core/JournalFile.h"

#include "common/SharedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Room kept below a day's limit for the line that says the file is full.
constexpr qint64 kStopRoom = 256;
// How far below the limit the stop line may stand: no entry is this long.
constexpr qint64 kStopWindow = 1024 * 1024;

// Whether the file ends with tail: the day's file is full already when its
// last line ends with the stop text (written by an earlier run, say).
bool endsWith(const QString& path, const QByteArray& tail)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < tail.size() || !file.seek(file.size() - tail.size()))
        return false;
    return file.read(tail.size()) == tail;
}

// Never through a link at the name: nothing is written or made where it leads.
int openFile(const QString& path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether the descriptor's file still has a name: the desktop deletes journals.
bool isLinked(int fd, struct stat& status)
{
    return ::fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// Whether the descriptor kept open is still the journal's own file: the
// file at its name (not moved away with a link or another file put there),
// and with no other name (a hard link, a backup's).
bool isStillTheFileAtItsName(int fd, const QString& path, struct stat& status)
{
    struct stat atName { };
    return isLinked(fd, status) && status.st_nlink == 1
        && ::lstat(QFile::encodeName(path).constData(), &atName) == 0 && atName.st_dev == status.st_dev
        && atName.st_ino == status.st_ino;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

JournalFile::~JournalFile()
{
    close();
}

void JournalFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_fd = -1;
    m_lockFd = -1;
    m_full = false;
    m_path.clear();
}

bool JournalFile::lock()
{
    // A lock file deleted with its journal locks nobody else out: a deletion
    // that follows makes a new one. So the lock counts only on a file that
    // still has its name; the desktop deletes it under the lock, so one retry
    // after opening it anew is enough, a few are kept for races.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (m_lockFd < 0) {
            m_lockFd = openFile(SharedFileLock::lockPathFor(m_path), O_RDWR | O_CREAT);
            if (m_lockFd < 0)
                return false;
        }
        int rc;
        do {
            rc = ::flock(m_lockFd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        struct stat status { };
        if (rc == 0 && isLinked(m_lockFd, status))
            return true;
        ::close(m_lockFd); // closing drops the flock
        m_lockFd = -1;
        if (rc != 0)
            return false;
    }
    return false;
}

void JournalFile::unlock()
{
    ::flock(m_lockFd, LOCK_UN);
}

QString JournalFile::append(
    const QString& path, const QString& folder, const QList<QByteArray>& lines, const Limit& limit)
{
    if (path != m_path) {
        close(); // a new day, or another program folder
        m_path = path;
    }
    if (!lock()) {
        const QString why = folderProblem(folder);
        return why.isEmpty() ? QStringLiteral("it cannot be locked") : why;
    }
    struct stat status { };
    // Deleted, moved, or given another name since: opened again by its
    // name, as a file of its own.
    if (m_fd >= 0 && !isStillTheFileAtItsName(m_fd, path, status)) {
        ::close(m_fd);
        m_fd = -1;
        m_full = false;
    }
    if (m_fd < 0) {
        // Never through a link at the name: one there becomes a file of its
        // own first, holding what it held, and what it leads to stays.
        QString replaced;
        m_fd = SharedFile::openOwnFile(path, O_WRONLY | O_APPEND | O_CREAT, replaced);
        if (m_fd < 0 || ::fstat(m_fd, &status) != 0) {
            const QString failure = SharedFile::lastWriteFailure();
            unlock();
            const QString why = whyNot(path, folder, failure);
            close();
            return why;
        }
        if (!replaced.isEmpty())
            m_replaced = replaced;
    }
    const qint64 before = status.st_size;
    QByteArray bytes;
    if (limit.bytes <= 0) {
        for (const QByteArray& line : lines)
            bytes += line;
    } else {
        // Near the limit, a file that says it is full takes nothing more,
        // however short.
        if (!m_full && before > limit.bytes - kStopRoom - kStopWindow)
            m_full = endsWith(path, limit.stopText + "\r\n");
        for (qsizetype i = 0; i < lines.size() && !m_full; ++i) {
            if (before + bytes.size() + lines.at(i).size() > limit.bytes - kStopRoom) {
                bytes += limit.stopLine(i);
                m_full = true;
            } else {
                bytes += lines.at(i);
            }
        }
    }
    QString why;
    if (!writeAll(m_fd, bytes.constData(), bytes.size())) {
        static_cast<void>(::ftruncate(m_fd, before)); // no torn line left behind
        why = whyNot(path, folder, {});
        m_full = false;
    }
    unlock();
    if (!why.isEmpty())
        close(); // opened again by the next entry, which may find the fault cured
    return why;
}

QString JournalFile::folderProblem(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    // The installation makes the folder; it is not made here.
    if (folderInfo.isDir())
        return {};
    return folderInfo.exists() ? QStringLiteral("%1 is not a folder").arg(folder)
                               : QStringLiteral("the folder %1 does not exist").arg(folder);
}

QString JournalFile::takeReplaced()
{
    return std::exchange(m_replaced, {});
}

QString JournalFile::whyNot(const QString& path, const QString& folder, const QString& failure)
{
    if (QString why = folderProblem(folder); !why.isEmpty())
        return why;
    const QFileInfo folderInfo(folder);
    const QFileInfo file(path);
    if (file.isSymLink())
        return QStringLiteral("a link stands at its name, and a journal is never written through one");
    if (file.exists() && !file.isFile())
        return QStringLiteral("it is not a file");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("it is not writable");
    if (!folderInfo.isWritable())
        return QStringLiteral("the folder is not writable");
    return failure.isEmpty() ? QStringLiteral("writing failed (disk full?)") : failure;
}

#include "common/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct HeldLock {
    int fd = -1;
    int depth = 0;
};

// The locks this thread holds, by lock file. Other threads open their own
// descriptor, which flock makes wait like another process.
thread_local QHash<QString, HeldLock> t_held;

} // namespace

SharedFileLock::SharedFileLock(const QString& path)
    : m_lockPath(lockPathFor(path))
{
    const auto held = t_held.find(m_lockPath);
    if (held != t_held.end()) {
        ++held->depth;
        m_fd = held->fd;
        return;
    }
    const QByteArray lockPath = QFile::encodeName(m_lockPath);
    // A link at the lock's name is refused: nothing is made where it leads.
    m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    t_held.insert(m_lockPath, HeldLock{m_fd, 1});
}

SharedFileLock::~SharedFileLock()
{
    if (m_fd < 0)
        return;
    const auto held = t_held.find(m_lockPath);
    if (held != t_held.end()) {
        if (--held->depth > 0)
            return;
        t_held.erase(held);
    }
    ::close(m_fd); // closing drops the flock
}

QString SharedFileLock::lockPathFor(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

namespace SharedFile {

namespace {

thread_local QString t_failure;

bool fail(const QString& what, const QString& path, int error)
{
    t_failure = what + u' ' + path + QStringLiteral(": ") + errorText(error);
    return false;
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    if (permissions == QFileDevice::Permissions())
        return 0600;
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},
        {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    for (const auto& [permission, bit] : bits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies a range of from to the end of to, in the kernel where the file
// systems allow it, else by reads into buffer (sized once for the largest range).
bool copyRange(int from, int to, qint64 offset, qint64 length, QByteArray& buffer, qint64 bufferSize)
{
    off_t in = off_t(offset);
    bool kernel = true;
    while (length > 0 && kernel) {
        const ssize_t copied = ::copy_file_range(from, &in, to, nullptr, size_t(length), 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernel = false;
            break;
        }
        if (copied == 0) {
            errno = ENODATA; // the old file is shorter than it was
            return false;
        }
        length -= copied;
    }
    if (length == 0)
        return true;
    if (buffer.size() != bufferSize)
        buffer.resize(bufferSize);
    while (length > 0) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(qMin<qint64>(length, buffer.size())), in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = ENODATA;
            return false;
        }
        if (!writeAll(to, buffer.constData(), got))
            return false;
        in += got;
        length -= got;
    }
    return true;
}

// What mkostemp puts in place of these six: letters and digits.
constexpr char kTemporaryEnd[] = ".XXXXXX";
constexpr qsizetype kTemporaryEndSize = sizeof kTemporaryEnd - 1;

// The file name whose temporary this is, or nothing.
std::optional<QString> writtenNameOf(const QString& name)
{
    const qsizetype size = name.size();
    if (size <= 1 + kTemporaryEndSize || !name.startsWith(u'.') || name[size - kTemporaryEndSize] != u'.')
        return std::nullopt;
    for (qsizetype i = size - kTemporaryEndSize + 1; i < size; ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return std::nullopt;
    }
    return name.mid(1, size - 1 - kTemporaryEndSize);
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is in place already: a folder that cannot be synced is no
    // reason to tell the caller the old one stayed.
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("cannot sync the folder %s: %s", folder.constData(), std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

} // namespace

bool writeAtomically(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions)
{
    return replaceFromPieces(path, {Piece{data}}, permissions);
}

namespace {

// replaceFromPieces with the kept ranges read from the open file from.
bool replaceReading(
    const QString& path, int from, const QList<Piece>& pieces, QFileDevice::Permissions permissions)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName())
        + QByteArray(kTemporaryEnd);
    mode_t mode = modeOf(permissions);
    // The rename replaces what stands at the name, a link too: nothing is
    // written where a link put there leads. Only a file keeps its mode.
    struct stat old { };
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)
        && permissions == QFileDevice::Permissions())
        mode = old.st_mode & 07777;

    qint64 largest = 0;
    for (const Piece& piece : pieces) {
        if (piece.oldOffset >= 0)
            largest = qMax(largest, piece.length);
    }
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot create a temporary file for"), path, errno);
    QByteArray buffer;
    const char* step = "write";
    bool ok = ::fchmod(fd, mode) == 0;
    for (qsizetype i = 0; ok && i < pieces.size(); ++i) {
        const Piece& piece = pieces.at(i);
        ok = piece.oldOffset >= 0 ? copyRange(from, fd, piece.oldOffset, piece.length, buffer, largest)
                                  : writeAll(fd, piece.bytes.constData(), piece.bytes.size());
    }
    if (ok) {
        step = "sync";
        ok = ::fsync(fd) == 0;
    }
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        step = "rename";
        ok = ::rename(temporary.constData(), target.constData()) == 0;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(QStringLiteral("cannot %1").arg(QLatin1String(step)), path, error);
    }
    syncFolder(folder);
    return true;
}

} // namespace

bool replaceFromPieces(const QString& path, const QList<Piece>& pieces, QFileDevice::Permissions permissions)
{
    t_failure.clear();
    int from = -1;
    if (std::any_of(
            pieces.cbegin(), pieces.cend(), [](const Piece& piece) { return piece.oldOffset >= 0; })) {
        // The content the caller read, where the name led it.
        from = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (from < 0)
            return fail(QStringLiteral("cannot read"), path, errno);
    }
    const bool replaced = replaceReading(path, from, pieces, permissions);
    if (from >= 0)
        ::close(from);
    return replaced;
}

bool replaceWithCopyOf(const QString& path, const QString& source, QFileDevice::Permissions permissions)
{
    t_failure.clear();
    // Without waiting for a writer, should a FIFO stand there.
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return fail(QStringLiteral("cannot read"), source, errno);
    struct stat st { };
    bool replaced = false;
    if (::fstat(from, &st) != 0)
        fail(QStringLiteral("cannot read"), source, errno);
    else if (!S_ISREG(st.st_mode))
        fail(QStringLiteral("cannot copy"), source, EINVAL);
    else
        replaced = replaceReading(path, from, {Piece::kept(0, qint64(st.st_size))}, permissions);
    ::close(from);
    return replaced;
}

QString errorText(int error)
{
    // What opening with O_NOFOLLOW answers for a link at the name.
    if (error == ELOOP)
        return QStringLiteral("a link stands at its name, and files are never written through one");
    return qt_error_string(error);
}

void removeKilledWriteTemporaries(const QString& folder, const std::function<bool(QStringView name)>& written)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* const entries = ::fdopendir(fd);
    if (!entries) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        const std::optional<QString> of = writtenNameOf(name);
        if (!of || !written(*of))
            continue;
        struct stat info { };
        // The entry itself: a link or a folder of that name is none, nor is
        // a file of another user's.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT)
            qWarning("cannot remove %s, left by a write that was stopped: %s",
                QFile::encodeName(folder + u'/' + name).constData(), std::strerror(errno));
    }
    ::closedir(entries); // closes fd too
}

QString lastWriteFailure()
{
    return t_failure;
}

void setWriteFailure(const QString& reason)
{
    t_failure = reason;
}

int createReplacing(int folder, const QByteArray& name)
{
    // Another process may put something at the name again between the
    // removal and the creation: a few rounds, then its errno.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd
            = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool makeFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    // Parents first, so each missing one is made with the same mode.
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash > 0 && !makeFolder(clean.left(slash)))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create the folder"), clean, errno);
    if (!QFileInfo(clean).isDir())
        return fail(QStringLiteral("cannot create the folder"), clean, ENOTDIR);
    return true;
}

std::optional<QByteArray> readBounded(const QString& path, qint64 maxBytes, QString* why)
{
    const auto refuse = [why](const QString& reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const auto tooLarge = [&] { return refuse(QStringLiteral("it is larger than %1 bytes").arg(maxBytes)); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // What the file says it holds decides at once; the read below still
    // stops past the bound for a file that grows or has no size (a device).
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > maxBytes)
        return tooLarge();
    // Read in pieces: QIODevice::read(n) allocates all n bytes up front, so
    // one read of the bound would take the bound's memory on every call.
    QByteArray data;
    data.reserve(qsizetype(size));
    char piece[64 * 1024];
    while (data.size() <= maxBytes) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof piece), maxBytes + 1 - data.size());
        const qint64 got = file.read(piece, wanted);
        if (got < 0)
            return refuse(file.errorString());
        if (got == 0)
            break;
        data.append(piece, qsizetype(got));
    }
    if (data.size() > maxBytes)
        return tooLarge();
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    return data;
}

bool makeOwnFile(const QString& path, QString& replaced)
{
    replaced.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat at { };
    if (::lstat(name.constData(), &at) != 0)
        return errno == ENOENT || fail(QStringLiteral("cannot examine"), path, errno);
    if (S_ISREG(at.st_mode) && at.st_nlink > 1) {
        if (!replaceWithCopyOf(path, path))
            return false;
        replaced
            = QStringLiteral("%1 had %2 names (a hard link); it is now a file of its own holding what it "
                             "held, and the other names keep the file as it was.")
                  .arg(path)
                  .arg(at.st_nlink);
        return true;
    }
    if (S_ISFIFO(at.st_mode) || S_ISSOCK(at.st_mode)) {
        // It holds nothing to keep, and what goes into it is lost to the
        // file: a file of its own takes its place.
        if (!writeAtomically(path, {}))
            return false;
        replaced = QStringLiteral("%1 was a %2, not a file; it is now an empty file of its own.")
                       .arg(path, S_ISFIFO(at.st_mode) ? QStringLiteral("FIFO") : QStringLiteral("socket"));
        return true;
    }
    if (!S_ISLNK(at.st_mode))
        return true; // a file of its own; a folder or a device the writer's open refuses
    const QString target = QFileInfo(path).symLinkTarget();
    struct stat leadsTo { };
    const bool exists = ::stat(name.constData(), &leadsTo) == 0;
    if (exists && S_ISREG(leadsTo.st_mode)) {
        if (!replaceWithCopyOf(path, path))
            return false;
        replaced
            = QStringLiteral("a link at %1 to %2 was replaced by a file of its own holding what %2 held; "
                             "%2 stays as it was.")
                  .arg(path, target);
        return true;
    }
    if (!writeAtomically(path, {}))
        return false;
    replaced = QStringLiteral("a link at %1 to %2, %3, was replaced by an empty file of its own; %2 stays as "
                              "it was.")
                   .arg(path, target,
                       exists ? QStringLiteral("which is no regular file")
                              : QStringLiteral("which does not exist"));
    return true;
}

int openOwnFile(const QString& path, int flags, QString& replaced)
{
    replaced.clear();
    const QByteArray name = QFile::encodeName(path);
    // A link made again between the replace and the open: a few rounds.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QString now;
        if (!makeOwnFile(path, now))
            return -1;
        if (!now.isEmpty())
            replaced = now;
        // Without waiting for a reader, should a FIFO stand there.
        int fd;
        do {
            fd = ::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == ELOOP)
            continue;
        if (fd < 0) {
            fail(QStringLiteral("cannot open"), path, errno);
            return -1;
        }
        struct stat st { };
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            fail(QStringLiteral("cannot examine"), path, error);
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            t_failure = QStringLiteral("cannot write %1: it is no regular file").arg(path);
            return -1;
        }
        if (st.st_nlink <= 1 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
            return fd;
        ::close(fd);
    }
    t_failure
        = QStringLiteral("cannot open %1: links are made at its name again as fast as they are replaced")
              .arg(path);
    return -1;
}

bool append(const QString& path, const QByteArray& data)
{
    t_failure.clear();
    QString replaced;
    const int fd = openOwnFile(path, O_WRONLY | O_APPEND | O_CREAT, replaced);
    if (fd < 0)
        return false;
    if (!replaced.isEmpty())
        qWarning("%s", qUtf8Printable(replaced));
    struct stat before { };
    bool ok = ::fstat(fd, &before) == 0;
    ok = ok && writeAll(fd, data.constData(), data.size());
    const int error = errno;
    if (!ok)
        static_cast<void>(::ftruncate(fd, before.st_size)); // no torn line left behind
    ::close(fd);
    return ok || fail(QStringLiteral("cannot write"), path, error);
}

} // namespace SharedFile

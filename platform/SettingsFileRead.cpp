#include "platform/SettingsFileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFileRead {

namespace {

// Why a file of this mode is not read; empty for a regular file.
QString notARegularFile(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    const char* what = S_ISDIR(mode) ? "a folder"
        : S_ISFIFO(mode)             ? "a FIFO (named pipe)"
        : S_ISSOCK(mode)             ? "a socket"
        : S_ISCHR(mode)              ? "a character device"
        : S_ISBLK(mode)              ? "a block device"
                                     : "no regular file";
    return QStringLiteral("it is %1, not a regular file").arg(QLatin1String(what));
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
}

Result refuse(const QString& why)
{
    return Result{Result::State::Unreadable, {}, why};
}

// Why what was looked at is not read: no regular file, or too large; empty
// when it is read.
QString whyNotRead(const struct stat& info, qint64 maxBytes)
{
    if (const QString why = notARegularFile(info.st_mode); !why.isEmpty())
        return why;
    return info.st_size > maxBytes ? tooLarge(maxBytes) : QString();
}

} // namespace

Result read(const QString& path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO waits for a writer, and
    // opening a device may do something.
    struct stat info { };
    if (::stat(name.constData(), &info) != 0) {
        if (errno == ENOENT)
            return Result{};
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (const QString why = whyNotRead(info, maxBytes); !why.isEmpty())
        return refuse(why);
    // O_NONBLOCK: what is there by now may be something else than what was
    // looked at, and then it is refused below instead of waited on.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT)
            return Result{};
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (const QString why = whyNotRead(info, maxBytes); !why.isEmpty())
        return refuse(why);
    // Read to its end, which may have moved meanwhile; never past the bound.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype have = 0;
    while (true) {
        if (have == bytes.size()) {
            if (have > maxBytes)
                return refuse(tooLarge(maxBytes));
            bytes.resize(qMin<qint64>(qint64(bytes.size()) * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0)
            break;
        have += got;
    }
    if (have > maxBytes)
        return refuse(tooLarge(maxBytes));
    bytes.resize(have);
    return Result{Result::State::Read, bytes, {}};
}

QString unreadable(const QString& path, const QString& why)
{
    return QStringLiteral("cannot read the settings store %1: %2").arg(path, why);
}

} // namespace SettingsFileRead

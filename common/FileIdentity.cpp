/*
 * Builds a FileIdentity from stat or fstat, turning the kernel's device, inode, size and
 * second-plus-nanosecond time stamps into plain integers. A failed call gives the default
 * identity, which reads as missing. isSettled compares the modification time with the real-time
 * clock.
 */
#include "common/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace {

qint64 nanoseconds(const timespec& at)
{
    // For example, 3 s and 500 ns give 3'000'000'500.
    return qint64(at.tv_sec) * 1'000'000'000 + qint64(at.tv_nsec);
}

FileIdentity fromStat(const struct stat& info)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.size = qint64(info.st_size);
    identity.modified = nanoseconds(info.st_mtim);
    identity.changed = nanoseconds(info.st_ctim);
    return identity;
}

} // namespace

FileIdentity FileIdentity::of(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return fromStat(info);
}

FileIdentity FileIdentity::ofOpen(int descriptor)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0)
        return {};
    return fromStat(info);
}

bool FileIdentity::isSettled() const
{
    if (!exists)
        return true;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A time stamp in the future (a clock set back) never settles.
    return modified <= nanoseconds(now) - SettleNs;
}

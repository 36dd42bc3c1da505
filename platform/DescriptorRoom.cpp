#include "platform/DescriptorRoom.h"

#include <algorithm>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// How long a count is trusted while far from the edge: what others open
// meanwhile is seen at the next count.
constexpr qint64 kCountTrustedMs = 100;
// Nearer the edge than this, every question counts afresh.
constexpr int kNearEdge = 64;

// At least this many are open: every descriptor below the lowest free one.
// For when /proc cannot be read; none free reads as the whole limit.
int openBelowLowestFree(rlim_t limit)
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return int(std::min<rlim_t>(limit, std::numeric_limits<int>::max()));
    ::close(fd);
    return fd;
}

} // namespace

int DescriptorRoom::countOpen()
{
    DIR* const folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int open = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++open;
    }
    ::closedir(folder);
    return open - 1; // the folder's own
}

qint64 DescriptorRoom::limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(std::min<rlim_t>(limit.rlim_cur, std::numeric_limits<qint64>::max()));
}

void DescriptorRoom::count(rlim_t limit)
{
    m_open = countOpen();
    if (m_open < 0)
        m_open = openBelowLowestFree(limit);
    m_takenSince = 0;
    m_countedAt.start();
}

bool DescriptorRoom::leaves(int reserve, int more)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const auto room = [&] { return qint64(limit.rlim_cur) - m_open - m_takenSince - more - reserve; };
    if (!m_countedAt.isValid() || m_countedAt.elapsed() >= kCountTrustedMs)
        count(limit.rlim_cur);
    else if (room() < kNearEdge)
        count(limit.rlim_cur);
    return room() >= 0;
}

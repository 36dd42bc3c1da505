#pragma once

#include <QElapsedTimer>

#include <sys/resource.h>

// How many more descriptors this process may open: the soft RLIMIT_NOFILE
// less those open, counted in /proc/self/fd. A count costs tens of
// microseconds with hundreds open, so one is trusted for a moment, with what
// the owner took since added; near the edge it is counted afresh each time.
// The number of a new descriptor alone cannot say it: the kernel hands out
// the lowest free one, and a hole below (a connection closed) hides how many
// are open above it.
class DescriptorRoom {
public:
    // Whether `more` descriptors can be opened and `reserve` still be left
    // free. Always true without a limit.
    bool leaves(int reserve, int more);
    // The owner opened n descriptors since it last asked.
    void took(int n) { m_takenSince += n; }

    // Descriptors open in this process now; -1 when they cannot be counted.
    static int countOpen();
    // The soft limit of open descriptors; -1 when there is none.
    static qint64 limit();

private:
    void count(rlim_t limit);

    int m_open = 0;
    int m_takenSince = 0;
    QElapsedTimer m_countedAt;
};

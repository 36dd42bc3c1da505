#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "tests/support/WaitUntil.h"

// How long the GUI thread may be kept from its event loop in a test: below
// the 2 s a stand-in systemctl takes to answer, so a wait for it, or a walk
// of a large folder tree, fails the test, with room for a loaded machine
// (296 ms was seen once at a load of 41 on 8 cores, more again under
// AddressSanitizer). The bound ends a fault, it does not measure: the
// figure itself, under 50 ms, is benchmarks/gui-figures.sh's.
constexpr qint64 guiStallBound()
{
#if defined(__SANITIZE_ADDRESS__)
    return 1000;
#else
    return 500;
#endif
}

// A 10 ms timer on the calling thread's event loop that records the longest
// gap between two of its ticks, from construction until stop(): how long the
// thread was kept from its loop, by work or by a wait. The time the thread
// stood ready but found no free processor (a loaded machine, not the
// program's doing) is taken off each gap where Linux tells it.
class GuiStallProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10;

    GuiStallProbe();
    void stop();
    // The longest gap so far, less the timer's own interval.
    qint64 longestStallMs() const;
    int ticks() const { return m_ticks; }

private:
    void tick();
    // Nanoseconds this thread has waited for a processor so far; -1 unknown.
    static qint64 runQueueWaitNs();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_waitedNs = -1;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

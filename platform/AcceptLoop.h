#pragma once

#include <QObject>

#include <functional>
#include <utility>

class QSocketNotifier;

// Accepts the connections of a listening socket (non-blocking) on the event
// loop, and never stops for good. When the process is out of descriptors,
// accept fails and the queue would stay full, so a spare descriptor kept open
// for this is given up to take one waiting connection off the queue and
// close it; when not even the spare can be had, accepting rests a moment.
// Each wake takes every connection waiting in the queue, so a flood of
// connections never leaves one waiting long enough for its peer to retry;
// those that come meanwhile for 50 ms at most, so a stream that never ends
// still lets other events in.
class AcceptLoop : public QObject {
    Q_OBJECT
public:
    // Takes over each accepted descriptor (non-blocking, close-on-exec).
    using Handler = std::function<void(int fd)>;

    // listenFd stays the caller's; outOfDescriptors is called each time a
    // connection is closed for want of descriptors.
    AcceptLoop(int listenFd, Handler handler, std::function<void()> outOfDescriptors = {},
        QObject* parent = nullptr);
    ~AcceptLoop() override;

    // The largest queue of waiting connections the system allows a listener
    // (listen() cuts any larger backlog to it).
    static int largestBacklog();
    AcceptLoop(const AcceptLoop&) = delete;
    AcceptLoop& operator=(const AcceptLoop&) = delete;

    // While paused, connections wait in the kernel's queue; the handler may
    // pause the loop, and the connection it was given is the last taken.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Asked before each accept: false leaves the connections in the kernel's
    // queue, and accepting rests a moment before it asks again.
    void setRoomCheck(std::function<bool()> hasRoom) { m_hasRoom = std::move(hasRoom); }
    // A connection waits in the kernel's queue.
    bool hasWaiting() const;

private:
    void acceptPending();
    // Takes one waiting connection off the queue and closes it; false when
    // accepting rests for a while instead.
    bool shedOne();
    // Stops accepting for a moment.
    void rest();
    void updateNotifier();

    int m_fd;
    Handler m_handler;
    std::function<void()> m_outOfDescriptors;
    std::function<bool()> m_hasRoom;
    // The most a wake takes: all the queue can hold, and no more, so a
    // stream that never ends still lets other events have their turn.
    int m_perWake;
    int m_spare = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_paused = false;
    bool m_resting = false;
};

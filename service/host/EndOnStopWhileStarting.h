#pragma once

#include <csignal>

// While the service starts, before its event loop can take a stop, a stop
// signal ends it at once: its start may wait (for the settings store's lock,
// which a program that hangs can hold), and the service manager would wait
// its whole kill timeout. It says so on standard error and exits 0. The
// signal's handling before (the route that keeps it for the event loop)
// comes back when this goes.
class EndOnStopWhileStarting {
public:
    explicit EndOnStopWhileStarting(int signal);
    ~EndOnStopWhileStarting();
    EndOnStopWhileStarting(const EndOnStopWhileStarting&) = delete;
    EndOnStopWhileStarting& operator=(const EndOnStopWhileStarting&) = delete;

private:
    int m_signal;
    bool m_installed = false;
    struct sigaction m_previous { };
};

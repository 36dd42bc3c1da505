/*
 * Installs a handler for one signal that writes a notice and exits at once. The destructor puts
 * the earlier handling back, only when installing succeeded.
 */
#include "service/host/EndOnStopWhileStarting.h"

#include <unistd.h>

namespace {

extern "C" void endTheStart(int)
{
    // Only what a signal handler may do: one write, then the end.
    static const char kSaid[] = "RingvaleSvc: stopped while starting.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    ::_exit(0);
}

} // namespace

EndOnStopWhileStarting::EndOnStopWhileStarting(int signal)
    : m_signal(signal)
{
    // Zeroed, so no flags are set.
    struct sigaction action { };
    action.sa_handler = endTheStart;
    sigemptyset(&action.sa_mask);
    m_installed = ::sigaction(signal, &action, &m_previous) == 0;
}

EndOnStopWhileStarting::~EndOnStopWhileStarting()
{
    if (m_installed)
        ::sigaction(m_signal, &m_previous, nullptr);
}

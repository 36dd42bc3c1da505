#pragma once

#include "platform/ServiceManagerControl.h"

// Runs systemctl (found on PATH when asked, never through a shell) for the
// user's own systemd instance, no longer than the bound; a run that exceeds it
// is killed and reported as timed out. run() blocks its thread (the
// command-line paths that have no event loop); runAsync() does not.
class SystemctlServiceManager final : public ServiceManagerControl {
public:
    explicit SystemctlServiceManager(int timeoutMs = 10000);
    ServiceManagerReply run(const QString& verb, const QStringList& arguments = {}) override;
    // An asynchronous QProcess: the thread goes on while systemctl runs.
    void runAsync(
        const QString& verb, const QStringList& arguments, QObject* context, ReplyHandler done) override;

    // The argument list given to systemctl for the verb.
    static QStringList argumentsFor(const QString& verb, const QStringList& arguments);

private:
    int m_timeoutMs;
};

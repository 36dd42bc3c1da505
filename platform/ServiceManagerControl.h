#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// What one request to the service manager gave.
struct ServiceManagerReply {
    // 0 on success; otherwise systemctl's exit status or one of
    // ServiceManagerError's codes.
    int status = 0;
    QByteArray output; // standard output
    QString error; // why it failed, one line; empty on success
};

// Failures of our own, above any exit status a program can give.
namespace ServiceManagerError {
inline constexpr int ProgramMissing = 1001; // no systemctl on PATH
inline constexpr int TimedOut = 1002; // it ran longer than allowed and was killed
inline constexpr int Crashed = 1003; // it did not end normally
} // namespace ServiceManagerError

// The control side of the service manager: the desktop asks the user's
// systemd instance to start, stop, enable, disable and describe units.
class ServiceManagerControl {
public:
    virtual ~ServiceManagerControl();

    // systemctl --user <verb> <arguments>. "start" and "stop" only queue the
    // job: callers that need the new state wait for it themselves.
    virtual ServiceManagerReply run(const QString& verb, const QStringList& arguments = {}) = 0;

    using ReplyHandler = std::function<void(const ServiceManagerReply&)>;
    // The same request without waiting: done gets the reply through the event
    // loop of context's thread, never before this returns, and not at all
    // once context is gone. By default run() answers, from the event loop.
    virtual void runAsync(
        const QString& verb, const QStringList& arguments, QObject* context, ReplyHandler done);
};

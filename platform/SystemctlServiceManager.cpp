/*
 * Runs systemctl --user with a verb and arguments, either blocking within a deadline or
 * asynchronously through a QProcess owned by the caller's object. Both paths build the same
 * argument list with argumentsFor and turn an ended run into a ServiceManagerReply with replyOf:
 * the exit code as status, stdout capped at 64 KiB, and on failure stderr folded into one line. A
 * missing program, a failed start and an overrun each get their own reply, and in runAsync one
 * shared handler slot makes sure the caller is answered once.
 */
#include "platform/SystemctlServiceManager.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// systemctl's messages are short; more is never read.
constexpr qint64 kMaxOutput = 64 * 1024;

QString oneLine(const QByteArray& text)
{
    // simplified() folds newlines and runs of spaces into single spaces, so a multi-line message
    // becomes one line.
    return QString::fromUtf8(text.left(kMaxOutput)).simplified();
}

ServiceManagerReply missingProgram()
{
    return {ServiceManagerError::ProgramMissing, {}, QStringLiteral("systemctl was not found on PATH")};
}

ServiceManagerReply notStarted(const QProcess& process)
{
    return {ServiceManagerError::ProgramMissing, {},
        QStringLiteral("systemctl could not be started: ") + process.errorString()};
}

ServiceManagerReply timedOut(const QString& verb, int timeoutMs)
{
    return {ServiceManagerError::TimedOut, {},
        QStringLiteral("systemctl ") + verb + QStringLiteral(" did not answer within ")
            + QString::number(timeoutMs / 1000.0) + QStringLiteral(" s")};
}

// The reply of a run that has ended.
ServiceManagerReply replyOf(QProcess& process, const QString& verb)
{
    ServiceManagerReply reply;
    reply.output = process.readAllStandardOutput().left(kMaxOutput);
    const QByteArray errors = process.readAllStandardError();
    // After a crash the exit code means nothing, so Crashed replaces it.
    if (process.exitStatus() != QProcess::NormalExit) {
        reply.status = ServiceManagerError::Crashed;
        reply.error = QStringLiteral("systemctl ") + verb + QStringLiteral(" ended abnormally");
        return reply;
    }
    reply.status = process.exitCode();
    if (reply.status != 0) {
        reply.error = oneLine(errors);
        // A failure with silent stderr still gets text, e.g. systemctl stop failed with status 5.
        if (reply.error.isEmpty())
            reply.error = QStringLiteral("systemctl ") + verb + QStringLiteral(" failed with status ")
                + QString::number(reply.status);
    }
    return reply;
}

} // namespace

SystemctlServiceManager::SystemctlServiceManager(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

QStringList SystemctlServiceManager::argumentsFor(const QString& verb, const QStringList& arguments)
{
    QStringList list{QStringLiteral("--user"), verb};
    // Only start and stop get --no-block, so they return once the job is queued rather than when
    // it ends.
    if (verb == u"start" || verb == u"stop")
        list << QStringLiteral("--no-block");
    return list + arguments;
}

ServiceManagerReply SystemctlServiceManager::run(const QString& verb, const QStringList& arguments)
{
    // Looked up at every run: PATH may change, and so may the machine.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty())
        return missingProgram();

    // One deadline spans both start and finish, so the whole run waits at most m_timeoutMs.
    const QDeadlineTimer deadline(m_timeoutMs);
    QProcess process;
    process.setProgram(program);
    process.setArguments(argumentsFor(verb, arguments));
    process.start(QIODevice::ReadOnly);
    // Never less than 1 ms: an expired deadline gives 0, and QProcess treats -1 as no limit.
    if (!process.waitForStarted(int(qMax<qint64>(deadline.remainingTime(), 1))))
        return notStarted(process);
    if (!process.waitForFinished(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
        // Killed and given up to a second to end before the QProcess leaves scope.
        process.kill();
        process.waitForFinished(1000);
        return timedOut(verb, m_timeoutMs);
    }
    return replyOf(process, verb);
}

void SystemctlServiceManager::runAsync(
    const QString& verb, const QStringList& arguments, QObject* context, ReplyHandler done)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (program.isEmpty()) {
        // Even this reply comes later from the event loop, never from inside runAsync, and not at
        // all once context is gone.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(missingProgram()); });
        return;
    }
    // Owned by context: a caller that goes takes its run along.
    auto* process = new QProcess(context);
    auto* bound = new QTimer(process);
    bound->setSingleShot(true);
    // Exactly one reply per run, whichever of end, failure and bound comes first.
    auto answer = std::make_shared<ReplyHandler>(std::move(done));
    const auto reply = [process, answer](const ServiceManagerReply& r) {
        if (!*answer)
            return;
        // The slot is emptied before the call, so a later signal of the same run finds nothing to
        // call.
        const ReplyHandler handler = std::exchange(*answer, {});
        handler(r);
    };
    QObject::connect(process, &QProcess::finished, process, [process, verb, reply] {
        reply(replyOf(*process, verb));
        process->deleteLater();
    });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, reply](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // the end still comes as finished
            reply(notStarted(*process));
            process->deleteLater();
        });
    QObject::connect(bound, &QTimer::timeout, process, [process, verb, reply, ms = m_timeoutMs] {
        // The timeout answers first; the finished that follows the kill then finds the slot empty.
        reply(timedOut(verb, ms));
        // Its end, soon after the kill, deletes it.
        process->kill();
    });
    // Its children go after this signal: a run still under way is ended
    // unanswered, so no answer reaches a caller half gone.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        // Disconnected first, so the finished caused by the kill replies to no one.
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    });
    bound->start(m_timeoutMs);
    process->setProgram(program);
    process->setArguments(argumentsFor(verb, arguments));
    process->start(QIODevice::ReadOnly);
}

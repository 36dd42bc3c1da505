/*
 * Finds the installation's processes by walking /proc: a pid counts when its executable lies in
 * the bin folder, it is not a zombie and its environment holds exactly
 * XDG_RUNTIME_DIR=runtimeBase. Ending them sends Unload to the service and Postrun, polls that
 * list until empty, then kills what is left.
 */
#include "tests/support/ProgramsOfInstallation.h"

#include "common/ChannelMessages.h"
#include "platform/MessageControl.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

QList<qint64> programsOfInstallation(const QString& runtimeBase)
{
    // The trailing slash keeps a sibling folder whose name starts the same from matching.
    const QString programs = QStringLiteral(RINGVALE_BIN_DIR "/");
    const QByteArray entry = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtimeBase);
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number
            || !QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().startsWith(programs))
            continue;
        // "pid (comm) state ...": one killed and not reaped yet has gone.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray status = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        // The last ')' is taken because the command name itself may hold ')' or spaces; the state
        // letter sits two bytes after it.
        const qsizetype end = status.lastIndexOf(')');
        if (end < 0 || status.mid(end + 2, 1) == "Z")
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        // Entries are NUL-separated and compared whole, so a longer runtime path starting with
        // runtimeBase does not match.
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

QList<qint64> endProgramsOfInstallation(const QString& runtimeBase, int timeoutMs)
{
    if (programsOfInstallation(runtimeBase).isEmpty())
        return {};
    MessageControl service;
    MessageControl postrun;
    bool serviceTold = false;
    bool postrunTold = false;
    // Each poll retries whichever channel has not answered yet, so a program that starts listening
    // late is still told once.
    const bool ended = waitUntil(
        [&] {
            if (!serviceTold && service.Channel(ChannelNumber::ProcChannel)) {
                service.Send(MessageName::Unload.toString());
                serviceTold = true;
            }
            if (!postrunTold && postrun.Channel(ChannelNumber::PostrunChannel)) {
                postrun.Send(MessageName::Unload.toString());
                postrunTold = true;
            }
            return programsOfInstallation(runtimeBase).isEmpty();
        },
        timeoutMs);
    if (ended)
        return {};
    const QList<qint64> left = programsOfInstallation(runtimeBase);
    for (const qint64 pid : left)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    waitUntil([&] { return programsOfInstallation(runtimeBase).isEmpty(); }, 5000);
    return left;
}

#pragma once

#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

// The listening sockets a process holds for a channel number in the runtime
// folder (named "chan_<number>_<pid>_<token>"); this process's by default.
inline int channelSocketsOf(qint32 number, qint64 pid = QCoreApplication::applicationPid())
{
    const QString pattern = QStringLiteral("chan_%1_%2_*").arg(number).arg(pid);
    return int(QDir(AppPaths::runtimeFolder()).entryList({pattern}, QDir::System).size());
}

// The live RingvaleSvc processes listening on the process-control channel,
// by their socket files; one killed and not reaped yet counts as gone.
inline QList<qint64> runningServices()
{
    QList<qint64> pids;
    const QStringList names
        = QDir(AppPaths::runtimeFolder()).entryList({QStringLiteral("chan_305_*")}, QDir::System);
    for (const QString& name : names) {
        const qint64 pid = name.section(u'_', 2, 2).toLongLong();
        // "pid (comm) state ..."
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        if (line.contains(" (RingvaleSvc) ") && !line.contains(" (RingvaleSvc) Z") && !pids.contains(pid))
            pids << pid;
    }
    return pids;
}

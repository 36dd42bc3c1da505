#pragma once

#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

// The listening sockets a process holds for a channel number in the runtime
// folder (named "chan_<number>_<pid>_<token>"); this process's by default.
inline int channelSocketsOf(qint32 number, qint64 pid = QCoreApplication::applicationPid())
{
    const QString pattern = QStringLiteral("chan_%1_%2_*").arg(number).arg(pid);
    return int(QDir(AppPaths::runtimeFolder()).entryList({pattern}, QDir::System).size());
}

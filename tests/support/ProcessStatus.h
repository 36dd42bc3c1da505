#pragma once

#include <QByteArray>
#include <QtGlobal>

// A figure of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when it cannot
// be read.
qint64 ProcessStatusKb(qint64 pid, const QByteArray& key);

/*
 * Finds the line "key:" in /proc/PID/status and returns its first number, so "VmRSS:  1234 kB"
 * gives 1234; no such line or file gives -1.
 */
#include "tests/support/ProcessStatus.h"

#include <QFile>
#include <QString>

qint64 ProcessStatusKb(qint64 pid, const QByteArray& key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key) && line.mid(key.size()).startsWith(':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

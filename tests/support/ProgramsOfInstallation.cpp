#include "tests/support/ProgramsOfInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QList<qint64> programsOfInstallation(const QString& runtimeBase)
{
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
        const qsizetype end = status.lastIndexOf(')');
        if (end < 0 || status.mid(end + 2, 1) == "Z")
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(entry))
            found << pid;
    }
    return found;
}

#pragma once

#include <QDir>
#include <QString>

// Makes a folder the process's working folder for one scope; the one it
// had comes back at the end.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const QString& path)
        : m_old(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~ScopedWorkingFolder() { QDir::setCurrent(m_old); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    QString m_old;
};

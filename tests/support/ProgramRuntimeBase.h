#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// XDG_RUNTIME_DIR for a whole test program: a folder of its own, gone at
// its end. A test without a TestEnvironment, and every program it starts,
// then makes its runtime folder there: never in the user's home or runtime
// folder, and never under a name in the shared temporary folder.
class ProgramRuntimeBase {
public:
    ProgramRuntimeBase()
        : m_folder(QDir::tempPath() + QStringLiteral("/test-runtime-XXXXXX"))
    {
        if (!m_folder.isValid())
            qFatal("No temporary folder for the test program's runtime folder");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
    }
    ~ProgramRuntimeBase() { qunsetenv("XDG_RUNTIME_DIR"); }
    ProgramRuntimeBase(const ProgramRuntimeBase&) = delete;
    ProgramRuntimeBase& operator=(const ProgramRuntimeBase&) = delete;

private:
    QTemporaryDir m_folder;
};

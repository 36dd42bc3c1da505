#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// HOME and XDG_RUNTIME_DIR for a whole test program: folders of its own,
// gone at its end. A test without a TestEnvironment, and every program it
// starts, then makes its runtime folder there, and what Qt keeps in the
// home (a file dialog's history under ~/.qttest) lands there too: never in
// the user's home or runtime folder, and never under a name in the shared
// temporary folder.
class TestProgramFolders {
public:
    TestProgramFolders()
        : m_home(QDir::tempPath() + QStringLiteral("/test-home-XXXXXX"))
        , m_runtime(QDir::tempPath() + QStringLiteral("/test-runtime-XXXXXX"))
        , m_oldHome(qgetenv("HOME"))
    {
        if (!m_home.isValid() || !m_runtime.isValid())
            qFatal("No temporary folders for the test program's home and runtime folder");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    ~TestProgramFolders()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("HOME", m_oldHome);
    }
    TestProgramFolders(const TestProgramFolders&) = delete;
    TestProgramFolders& operator=(const TestProgramFolders&) = delete;

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QByteArray m_oldHome;
};

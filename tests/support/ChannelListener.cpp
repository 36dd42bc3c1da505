/*
 * Starts ringvale-chan in listen mode for the given numbers and collects what it prints. Standard
 * error is searched for its readiness message, and standard output is gathered into lines. Both
 * buffers grow across calls, so waitForLines returns every line printed since start, not only the
 * new ones. The destructor makes sure the process has gone, continuing it first in case it was
 * stopped.
 */
#include "tests/support/ChannelListener.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QTest>

#include <csignal>
#include <cstdio>

ChannelListener::ChannelListener(const TestEnvironment& env, const QStringList& numbers)
{
    m_process.setProcessEnvironment(env.processEnvironment());
    m_process.start(TestEnvironment::binary(QStringLiteral("ringvale-chan")),
        QStringList{QStringLiteral("listen")} + numbers);
}

ChannelListener::~ChannelListener()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A test may have stopped it.
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
        m_process.terminate();
        // It escalates to SIGKILL if SIGTERM is not obeyed in time; the second wait collects the
        // killed process.
        if (!m_process.waitForFinished(testTimeout(2000)))
            m_process.kill();
        m_process.waitForFinished(testTimeout(2000));
    }
}

bool ChannelListener::waitUntilListening()
{
    const QDeadlineTimer deadline(testTimeout(30000));
    // The marker may arrive split across reads, so the whole gathered error text is searched on
    // each pass.
    while (!m_errors.contains("listening on")) {
        // A process that has already exited ends the wait at once instead of using up the
        // deadline.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            sayWhyItEnded();
            return false;
        }
        m_process.waitForReadyRead(10);
        m_errors += m_process.readAllStandardError();
    }
    return true;
}

QList<QByteArray> ChannelListener::waitForLines(qsizetype count, int msecs)
{
    const QDeadlineTimer deadline(testTimeout(msecs));
    while (true) {
        m_output += m_process.readAllStandardOutput();
        // Only text ending in a newline counts as a line; an unfinished last line stays in
        // m_output for the next call.
        const qsizetype complete = m_output.count('\n');
        if (complete >= count || deadline.hasExpired())
            break;
        QTest::qWait(2);
    }
    QList<QByteArray> lines = m_output.split('\n');
    lines.removeLast(); // the part after the last line end
    return lines;
}

void ChannelListener::sayWhyItEnded()
{
    m_errors += m_process.readAllStandardError();
    // An exit code is shown only after a normal exit; a crash is reported without one.
    const QByteArray state = m_process.state() != QProcess::NotRunning ? QByteArrayLiteral("still running")
        : m_process.exitStatus() == QProcess::NormalExit
        ? QByteArrayLiteral("exit ") + QByteArray::number(m_process.exitCode())
        : QByteArrayLiteral("crashed");
    std::fprintf(stderr, "ringvale-chan listen: %s (%s); it said: %s\n", state.constData(),
        m_process.errorString().toLocal8Bit().constData(), m_errors.constData());
}

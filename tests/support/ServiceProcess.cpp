/*
 * Starts RingvaleSvc with the test environment's variables and standard error as its read channel,
 * gathering that output into m_stderr as the wait methods read it; userStderr and progress sort
 * the gathered lines by prefix. The destructor kills a process still running.
 */
#include "tests/support/ServiceProcess.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>

#include <csignal>

namespace {

const QByteArray kLoaded = "ringvale.host: main form loaded";

} // namespace

Svc::Svc(const TestEnvironment& env, const QStringList& args, const std::optional<QString>& notifySocket,
    bool debug, const QString& runtimeBase, const QProcessEnvironment& extra,
    const std::function<void()>& inChild)
{
    // NOTIFY_SOCKET and QT_LOGGING_RULES are removed before being set only on request, so no
    // inherited value reaches the program; extra comes last and overrides everything before it.
    QProcessEnvironment e = env.processEnvironment();
    if (!runtimeBase.isEmpty())
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeBase);
    e.remove(QStringLiteral("NOTIFY_SOCKET"));
    if (notifySocket)
        e.insert(QStringLiteral("NOTIFY_SOCKET"), *notifySocket);
    e.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (debug)
        e.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ringvale.host.debug=true"));
    // Prefixes a category line with its name, as in "ringvale.host: ...", which userStderr filters
    // out.
    e.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
        QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
    for (const QString& name : extra.keys())
        e.insert(name, extra.value(name));
    m_process.setProcessEnvironment(e);
    // waitForReadyRead below then wakes for standard error rather than standard output.
    m_process.setReadChannel(QProcess::StandardError);
    if (inChild)
        m_process.setChildProcessModifier(inChild);
    m_process.start(TestEnvironment::binary(QStringLiteral("RingvaleSvc")), args);
    m_process.waitForStarted(testTimeout(5000));
}

Svc::~Svc()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(testTimeout(5000));
    }
}

bool Svc::waitForLoaded(int timeoutMs)
{
    return waitForLine(kLoaded, timeoutMs).has_value();
}

std::optional<QByteArray> Svc::waitForLine(const QByteArray& prefix, int timeoutMs)
{
    const QDeadlineTimer deadline(testTimeout(timeoutMs));
    for (;;) {
        m_stderr += m_process.readAllStandardError();
        // The whole buffer is scanned on each pass, so a line read by an earlier call still
        // matches: "a\nringvale.host: main form loaded\nxy" yields the loaded line and holds back
        // "xy".
        QList<QByteArray> lines = m_stderr.split('\n');
        lines.removeLast(); // still arriving
        for (const QByteArray& line : lines) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
            return std::nullopt;
        // A remaining time of 0 or -1, which waitForReadyRead takes as no limit, becomes 1 ms so
        // each wait stays bounded.
        m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
    }
}

std::optional<int> Svc::waitForExit(int timeoutMs)
{
    // One that ended while the test ran events has been reaped already.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(testTimeout(timeoutMs)))
        return std::nullopt;
    // Reads what is left so the last lines reach userStderr and progress; a crash or kill gives
    // nullopt rather than an exit code.
    m_stderr += m_process.readAllStandardError();
    if (m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}

void Svc::signal(int number)
{
    ::kill(pid_t(m_process.processId()), number);
}

bool Svc::isRunning()
{
    // waitForFinished(0) lets QProcess notice an exit not yet processed, turning the state to
    // NotRunning.
    return m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(0);
}

namespace {

bool isProgress(const QByteArray& line)
{
    static const char* const prefixes[] = {"RingvaleSvc: started as ", "RingvaleSvc: stopped.",
        "RingvaleSvc: line opened: ", "RingvaleSvc: web page at ",
        "RingvaleSvc: web page closed: ", "RingvaleSvc: the line follows the daily window ",
        "RingvaleSvc: line not opened: cmbLineStat is "};
    for (const char* prefix : prefixes) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

QByteArray Svc::userStderr() const
{
    QByteArray text;
    // Empty lines are dropped; an unfinished last line is kept.
    for (const QByteArray& line : m_stderr.split('\n')) {
        if (!line.startsWith("ringvale.") && !line.isEmpty() && !isProgress(line))
            text += line + '\n';
    }
    return text;
}

QByteArray Svc::progress() const
{
    QByteArray text;
    for (const QByteArray& line : m_stderr.split('\n')) {
        if (isProgress(line))
            text += line + '\n';
    }
    return text;
}

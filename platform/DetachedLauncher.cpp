/*
 * Starts a program by a double fork: the caller forks a middle process, which forks the grandchild
 * that runs exec and then exits at once, so the caller reaps only the middle one. prepare builds
 * every string the child needs (candidate paths, argv, environment, descriptor bound) before fork,
 * since only async-signal-safe calls may follow it; spawn turns them into pointer arrays, forks
 * and waits. A close-on-exec pipe carries the outcome back: it closes with nothing written when
 * exec succeeds, or carries the errno when it fails. StartInBackground runs spawn on a pool thread
 * and hands the result to the callback through a QFutureWatcher.
 */
#include "platform/DetachedLauncher.h"

#include <QByteArray>
#include <QFile>
#include <QFutureWatcher>
#include <QProcessEnvironment>
#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// strerrordesc_np returns null for a number it does not know, so the fallback text still carries
// the number.
LaunchResult failure(int error)
{
    // The English text whatever the locale: it goes into the journals.
    const char* text = strerrordesc_np(error);
    return {error, text ? QString::fromUtf8(text) : QStringLiteral("Unknown error %1").arg(error)};
}

// Where exec looks for the program, in order, as execvp would.
std::vector<std::string> candidatePaths(const QByteArray& program)
{
    // A name with a slash is used as given, with no PATH search, as execvp does.
    if (program.contains('/'))
        return {program.toStdString()};
    QByteArray path = qgetenv("PATH");
    if (path.isEmpty())
        path = "/bin:/usr/bin";
    std::vector<std::string> candidates;
    // An empty entry means the current folder: for program "ls" and PATH "/bin::" the split gives
    // "/bin", "" and "", so the candidates are /bin/ls, ./ls and ./ls.
    for (const QByteArray& folder : path.split(':'))
        candidates.push_back(
            (folder.isEmpty() ? QByteArray(".") : folder).toStdString() + '/' + program.toStdString());
    return candidates;
}

// The pointers point into texts, so they stay valid only while texts lives unchanged; the Launch
// must outlive the arrays.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

void writeError(int fd, int error)
{
    // The int goes out in one write on a pipe, so the parent reads either all sizeof error bytes
    // or none.
    while (write(fd, &error, sizeof error) < 0 && errno == EINTR) { }
}

// Runs in the grandchild, after fork: only async-signal-safe calls from here.
[[noreturn]] void execProgram(const std::vector<char*>& candidates, bool pathGiven, char* const argv[],
    char* const envp[], int errorFd, int maxFd)
{
    // A new session takes the program out of the caller's controlling terminal and process group.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        // If open returned 0, 1 or 2 because one was closed, that descriptor is now a standard
        // stream and must stay open.
        if (null > STDERR_FILENO)
            close(null);
    }
    // Ignored signals and the blocked mask survive exec, so every signal is reset to default;
    // sigaction refuses SIGKILL and SIGSTOP and that failure is ignored.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the caller's may stay open in the program: a socket or the
    // service's instance lock would outlive the service.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Used only when close_range fails: closes by hand up to maxFd, keeping the error pipe,
        // which is close-on-exec already.
        for (int fd = 3; fd < maxFd; ++fd) {
            if (fd != errorFd)
                close(fd);
        }
    }

    bool denied = false;
    int error = ENOENT;
    // Each candidate is tried as execvp does: not found or not a folder moves on, a permission
    // error is remembered and moves on, any other error stops the search.
    for (char* const candidate : candidates) {
        if (!candidate)
            break;
        execve(candidate, argv, envp);
        error = errno;
        if (error == EACCES)
            denied = true;
        else if (error != ENOENT && error != ENOTDIR)
            break;
    }
    // A refused candidate is reported instead of a later "not found"; during a PATH search,
    // ENOTDIR from an entry reads as plain not found.
    if (denied && (error == ENOENT || error == ENOTDIR))
        error = EACCES;
    else if (!pathGiven && error == ENOTDIR)
        error = ENOENT;
    writeError(errorFd, error);
    // The caller never sees this status; the errno sent through the pipe is the report.
    _exit(127);
}

// Everything the child needs, made before fork and owned until the exec.
struct Launch {
    QByteArray name;
    std::vector<std::string> candidates;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int maxFd = 0;
};

Launch prepare(const QString& program, const QStringList& arguments, WindowStyle style)
{
    Launch launch;
    launch.name = QFile::encodeName(program);
    launch.candidates = candidatePaths(launch.name);
    launch.arguments.push_back(launch.name.toStdString());
    for (QString argument : arguments) {
        argument.remove(QChar(0)); // cannot pass through exec
        launch.arguments.push_back(argument.toStdString());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (style == WindowStyle::Hidden) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    for (const QString& entry : environment.toStringList())
        launch.environment.push_back(entry.toStdString());
    const long openMax = sysconf(_SC_OPEN_MAX);
    // sysconf gives -1 without a limit, or possibly a huge value; either way the closing loop
    // stops at 65536.
    launch.maxFd = openMax > 0 && openMax < 65536 ? int(openMax) : 65536;
    return launch;
}

// Reads no environment and touches nothing shared: safe on any thread.
LaunchResult spawn(Launch launch)
{
    const std::vector<char*> candidates = pointers(launch.candidates);
    const std::vector<char*> argv = pointers(launch.arguments);
    const std::vector<char*> envp = pointers(launch.environment);
    const int maxFd = launch.maxFd;

    int errorPipe[2];
    // Close-on-exec lets a successful exec close the write end, so the parent's read then sees end
    // of file.
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return failure(errno);

    const pid_t child = fork();
    if (child == 0) {
        // The middle process only forks and ends, so the program is nobody's
        // child here and leaves no zombie behind.
        close(errorPipe[0]);
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            // A failed second fork is reported through the same pipe as a failed exec.
            writeError(errorPipe[1], errno);
            _exit(1);
        }
        if (grandchild > 0)
            _exit(0);
        execProgram(candidates, launch.name.contains('/'), argv.data(), envp.data(), errorPipe[1], maxFd);
    }
    // Taken at once, before close can change errno.
    const int forkError = errno;
    // The parent's write end must be closed, or the read below would wait for ever on a pipe it
    // keeps open itself.
    close(errorPipe[1]);
    if (child < 0) {
        close(errorPipe[0]);
        return failure(forkError);
    }
    // Reaps the middle process, which ends right after the second fork; success or failure comes
    // from the pipe, not this status.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }

    // The pipe closes on a successful exec; a failed one writes its errno.
    int error = 0;
    ssize_t got = 0;
    do {
        // Blocks until the grandchild execs (got 0) or writes its errno (got sizeof error).
        got = read(errorPipe[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    // A zero from the pipe would not be an errno, so only a nonzero one counts as failure.
    if (got == sizeof error && error != 0)
        return failure(error);
    return {};
}

} // namespace

LaunchResult DetachedLauncher::Start(const QString& program, const QStringList& arguments, WindowStyle style)
{
    if (program.isEmpty())
        return failure(ENOENT);
    return spawn(prepare(program, arguments, style));
}

void DetachedLauncher::StartInBackground(
    const QString& program, const QStringList& arguments, WindowStyle style, QObject* context, Started done)
{
    auto* watcher = new QFutureWatcher<LaunchResult>(context);
    // The watcher belongs to context: if context is destroyed first, the watcher goes with it and
    // done is never called.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        const LaunchResult result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    // Shared with the pool task, which may outlive this call; start puts the future into the
    // running state before any result arrives.
    auto promise = std::make_shared<QPromise<LaunchResult>>();
    watcher->setFuture(promise->future());
    promise->start();
    const bool named = !program.isEmpty();
    // prepare runs here on the caller's thread, so the worker reads no environment.
    QThreadPool::globalInstance()->start([promise, named, launch = prepare(program, arguments, style)] {
        promise->addResult(named ? spawn(launch) : failure(ENOENT));
        promise->finish();
    });
}

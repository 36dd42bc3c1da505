/*
 * Listens on numbered message channels and prints each arriving text, or sends one text to a
 * channel and waits until it is read. run picks listen or send from the first argument. Both parse
 * the channel with channelNumber and report through printError on standard error. listen binds one
 * MessageControl endpoint per channel and runs the Qt event loop until SIGINT or SIGTERM arrives.
 * The signal reaches the loop through a socket pair shared by the signal handler and a socket
 * notifier. Exit status 2 means bad arguments and 1 a channel or delivery failure.
 */
#include "tools/ringvale-chan/ChanTool.h"

#include "common/AppPaths.h"
#include "common/EscapedText.h"
#include "platform/MessageControl.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace ChanTool {

namespace {

// How long a receiver has to read a text sent.
constexpr int kReadWithinMs = 5000;

// Written by onSignal and watched by the notifier; both ends stay -1 when socketpair fails.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Writing one byte is all the handler does, since write() may be called from a signal handler;
    // the value does not matter, only that the read end becomes readable.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the endpoints close and remove
// their sockets instead of leaving them behind.
void quitOnSignals(QCoreApplication& app)
{
    // Without the pair no handlers are installed, so SIGINT and SIGTERM keep their default action
    // and end the process directly.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void printError(const QString& text)
{
    // Every message carries the tool's name and is flushed at once, so it shows up immediately.
    const QByteArray bytes = QStringLiteral("ringvale-chan: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

int usage()
{
    printError(QStringLiteral(
        "usage: ringvale-chan listen N... | ringvale-chan send N TEXT; ringvale-chan --help tells more"));
    // Exit status 2 stands for bad arguments, as the help text states.
    return 2;
}

const char* const kHelp = "usage: ringvale-chan listen N...\n"
                          "       ringvale-chan send N TEXT\n"
                          "Watches and drives the numbered channels of the programs of one program\n"
                          "folder ($RINGVALE_HOME, else the folder of this program).\n"
                          "\n"
                          "  listen N...   print every text arriving on the channels until Ctrl-C, one\n"
                          "                line per text: the channel number, a blank, the text\n"
                          "  send N TEXT   send one text to every program bound to channel N\n"
                          "\n"
                          "Escapes, in TEXT and in what listen prints:\n"
                          "  \\\\    a backslash\n"
                          "  \\r    carriage return (CR)\n"
                          "  \\n    line feed (LF); a message's lines are joined by \\r\\n\n"
                          "  \\xHH  the character of hexadecimal code HH (two digits); the field\n"
                          "        separator 20 of mail messages is \\x14\n"
                          "listen prints every other control character as \\xHH too, so a line of its\n"
                          "output is always one whole text.\n"
                          "\n"
                          "Channels: 305 process control, 306 speech, 307 line events, 308 line\n"
                          "commands, 309 caller ID, 310 idle, 311 mail. Examples:\n"
                          "  ringvale-chan send 308 OFF\n"
                          "  ringvale-chan send 308 'AUTO\\r\\n16:00:00\\r\\n08:00:00'\n"
                          "  ringvale-chan send 308 'CallOut\\r\\n5559876'\n"
                          "\n"
                          "Exit status: 0 sent and read by every receiver (listen: ended by a\n"
                          "signal); 1 nobody is bound to N (nothing sent), a receiver closed its\n"
                          "connection without reading the text or did not read it within 5 s, or a\n"
                          "channel cannot be listened on; 2 bad arguments or a bad escape.\n";

std::optional<qint32> channelNumber(const QString& text)
{
    bool ok = false;
    // Base 10 only, and there is no range check, so a negative number passes here.
    const int number = text.toInt(&ok, 10);
    if (!ok) {
        printError(QStringLiteral("not a channel number: %1").arg(text));
        return std::nullopt;
    }
    return number;
}

int listen(const QStringList& numbers)
{
    if (numbers.isEmpty())
        return usage();
    // Before the first socket exists: a signal from a peer that already sees
    // it must still end the loop and remove the sockets.
    quitOnSignals(*QCoreApplication::instance());
    std::vector<std::unique_ptr<MessageControl>> endpoints;
    for (const QString& text : numbers) {
        const std::optional<qint32> number = channelNumber(text);
        if (!number)
            return 2;
        // Each endpoint stays in endpoints until listen returns, so its channel stays bound for
        // the whole event loop.
        auto endpoint = std::make_unique<MessageControl>();
        endpoint->Channel(*number);
        // An empty socket path is taken as failure to listen; the runtime folder's problem, when
        // it reports one, is added as the reason.
        if (endpoint->socketPath().isEmpty()) {
            const QString problem = AppPaths::openRuntimeFolder().problem;
            printError(QStringLiteral("cannot listen on channel %1").arg(*number)
                + (problem.isEmpty() ? QString() : QStringLiteral(": ") + problem));
            return 1;
        }
        // Captured by value in the lambda; for example, channel 307 prints lines of the form "307
        // text".
        const QByteArray prefix = QByteArray::number(*number) + ' ';
        QObject::connect(endpoint.get(), &MessageControl::MessageArrived, [prefix](const QString& text) {
            // Escaping keeps CR, LF and other control characters out of the line, so each output
            // line holds one whole text.
            const QByteArray line = prefix + EscapedText::escape(text).toUtf8() + '\n';
            std::fwrite(line.constData(), 1, line.size(), stdout);
            // Whoever reads this reads it live.
            std::fflush(stdout);
        });
        endpoints.push_back(std::move(endpoint));
    }
    // Goes to standard error, so standard output carries only received texts.
    printError(QStringLiteral("listening on %1").arg(numbers.join(u' ')));
    // Returns once the signal notifier calls quit(); the endpoints are destroyed when listen
    // returns.
    return QCoreApplication::exec();
}

int send(const QString& numberText, const QString& escaped)
{
    const std::optional<qint32> number = channelNumber(numberText);
    if (!number)
        return 2;
    const std::optional<QString> text = EscapedText::unescape(escaped);
    if (!text) {
        printError(QStringLiteral("bad escape in: %1").arg(escaped));
        return 2;
    }
    MessageControl endpoint;
    // The runtime folder's problem is checked first, so an unusable folder is not reported as
    // nobody being bound; both cases exit with 1.
    if (!endpoint.Channel(*number)) {
        if (const QString problem = AppPaths::openRuntimeFolder().problem; !problem.isEmpty()) {
            printError(QStringLiteral("cannot use channel %1: %2").arg(*number).arg(problem));
            return 1;
        }
        printError(QStringLiteral("nobody is bound to channel %1; nothing sent").arg(*number));
        return 1;
    }
    // Taken means read from the connection: a receiver out of descriptors,
    // or one that ends meanwhile, closes it unread.
    if (endpoint.Send(*text) == 0 || !endpoint.WaitUntilRead(kReadWithinMs)) {
        printError(QStringLiteral("the receiver on channel %1 did not take the text: it closed the "
                                  "connection without reading it, or did not read it within %2 s")
                       .arg(*number)
                       .arg(kReadWithinMs / 1000));
        return 1;
    }
    return 0;
}

} // namespace

int run(const QStringList& args)
{
    // Help is given only when it is the sole argument; "help listen" falls through to usage.
    if (args.size() == 1 && (args.at(0) == u"--help" || args.at(0) == u"-h" || args.at(0) == u"help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // listen needs at least one channel number; "listen" alone falls through to usage.
    if (args.size() >= 2 && args.at(0) == u"listen")
        return listen(args.mid(1));
    // send takes exactly a number and one text, so a text with blanks must be quoted in the shell.
    if (args.size() == 3 && args.at(0) == u"send")
        return send(args.at(1), args.at(2));
    return usage();
}

} // namespace ChanTool

/*
 * Drives the simulated phone line from a shell. Arguments are parsed into a SimulatedLineRequest,
 * which goes over a local socket to the program holding the line, and its replies are printed.
 * parse checks each option against optionsByCommand and checks the command's positional words.
 * exchange does one request and reply round trip, printing progress replies as they arrive and
 * stopping at the final one. runLineTool repeats exchange for answer while the dialled call has
 * not reached the line yet.
 */
#include "tools/ringvale-line/LineTool.h"

#include "common/AppPaths.h"
#include "platform/SimulatedLineDevice.h"
#include "platform/SimulatedLineProtocol.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <optional>

namespace {

// Exit statuses; the usage text lists the same numbers.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr int kUnreachable = 3;
// How long `answer` waits for a dialled call to reach the line.
constexpr int kAnswerWaitMs = 5000;
// Pause between answer attempts; at 50 ms about 100 attempts fit in the 5000 ms wait.
constexpr unsigned long kAnswerRetryMs = 50;

const char* const kUsageText = "usage: ringvale-line [--line N] COMMAND [OPTIONS]\n"
                               "  call --number N [--name X] [--rings K] [--cid-after-ring C]\n"
                               "       [--hangup-after-ring H] [--audio FILE] [--fast]\n"
                               "                      a whole incoming call: offer, rings, caller ID, the\n"
                               "                      far end hangs up after ring H (default K), idle\n"
                               "  offer [--number N] [--name X] [--audio FILE]   a call starts ringing\n"
                               "  ring                one ring of the offered call\n"
                               "  cid [--number N] [--name X]   caller ID (default: the offer's)\n"
                               "  hangup [--fast]     the far end hangs up; unless the program drops the\n"
                               "                      call, it clears after 2 s (1 s with --fast)\n"
                               "  answer [--audio FILE]   the far end of a dialled call answers (waiting up\n"
                               "                      to 5 s for a dial still on its way)\n"
                               "  status              what the program did on the line\n"
                               "  fail WHAT... [--times N]   make requests fail: initialize open close\n"
                               "                      drop dial answer; 'fail none' clears\n"
                               "Every command takes --line N (default 0). --fast runs about 20 times faster\n"
                               "than a person would follow. Exit status: 0 done, 1 refused by the line,\n"
                               "2 bad arguments, 3 no program has the simulated line open.\n";

// The options each command takes, beyond --line.
const QHash<QString, QStringList>& optionsByCommand()
{
    // Built on first use; a command missing from this table is rejected by parse as unknown.
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("call"),
            {QStringLiteral("--number"), QStringLiteral("--name"), QStringLiteral("--rings"),
                QStringLiteral("--cid-after-ring"), QStringLiteral("--hangup-after-ring"),
                QStringLiteral("--audio"), QStringLiteral("--fast")}},
        {QStringLiteral("offer"),
            {QStringLiteral("--number"), QStringLiteral("--name"), QStringLiteral("--audio")}},
        {QStringLiteral("ring"), {}},
        {QStringLiteral("cid"), {QStringLiteral("--number"), QStringLiteral("--name")}},
        {QStringLiteral("hangup"), {QStringLiteral("--fast")}},
        {QStringLiteral("answer"), {QStringLiteral("--audio")}},
        {QStringLiteral("status"), {}},
        {QStringLiteral("fail"), {QStringLiteral("--times")}},
    };
    return table;
}

std::optional<int> wholeNumber(const QString& text, int lowest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Accepts lowest to 1000 inclusive. For example, "0" passes for --rings but fails for --times,
    // whose lowest is 1, and "1001" always fails.
    if (!ok || value < lowest || value > 1000)
        return std::nullopt;
    return value;
}

// Fills the request from the arguments; an empty text when they are good.
QString parse(const QStringList& args, SimulatedLineRequest& request)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Anything not starting with "--" is positional: the command word first, then the failure
        // names for fail.
        if (!arg.startsWith(QStringLiteral("--"))) {
            positional << arg;
            continue;
        }
        // --fast is the only option without a value; every other option takes the next argument.
        if (arg == u"--fast") {
            request.fast = true;
            continue;
        }
        if (i + 1 >= args.size())
            return arg + QStringLiteral(" needs a value");
        // The next argument is taken as the value even when it starts with "--", so "--name
        // --fast" sets the name to "--fast".
        const QString value = args.at(++i);
        std::optional<int> number;
        if (arg == u"--number") {
            request.number = value;
        } else if (arg == u"--name") {
            request.name = value;
        } else if (arg == u"--audio") {
            const QFileInfo file(value);
            if (!file.isFile())
                return QStringLiteral("no sound file ") + value;
            request.audio = file.absoluteFilePath();
        } else if (arg == u"--line" && (number = wholeNumber(value, 0))) {
            request.line = *number;
        } else if (arg == u"--rings" && (number = wholeNumber(value, 0))) {
            request.rings = *number;
        } else if (arg == u"--cid-after-ring" && (number = wholeNumber(value, 0))) {
            request.cidAfterRing = *number;
        } else if (arg == u"--hangup-after-ring" && (number = wholeNumber(value, 0))) {
            request.hangupAfterRing = *number;
        } else if (arg == u"--times" && (number = wholeNumber(value, 1))) {
            request.times = *number;
        } else if (arg == u"--line" || arg == u"--rings" || arg == u"--cid-after-ring"
            || arg == u"--hangup-after-ring" || arg == u"--times") {
            // For example, "--rings 1001" or "--times 0" ends here.
            return arg + QStringLiteral(" needs a whole number, not ") + value;
        } else {
            return QStringLiteral("unknown option ") + arg;
        }
    }
    if (positional.isEmpty())
        return QStringLiteral("no command");
    // The first positional word is the command; the rest stay in positional for the fail check.
    request.command = positional.takeFirst();
    const auto allowed = optionsByCommand().constFind(request.command);
    if (allowed == optionsByCommand().constEnd())
        return QStringLiteral("unknown command ") + request.command;
    // A second pass over the same arguments, now that the command is known: each option must be
    // --line or listed for the command. i skips the value after every option except --fast, the
    // same way the first pass does.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg.startsWith(QStringLiteral("--")) && arg != u"--line" && !allowed->contains(arg))
            return request.command + QStringLiteral(" does not take ") + arg;
        if (arg.startsWith(QStringLiteral("--")) && arg != u"--fast")
            ++i;
    }
    if (request.command == u"call" && !request.number)
        return QStringLiteral("call needs --number");
    if (request.command == u"fail") {
        // "fail none" on its own clears all failures by sending an empty list; "none" among other
        // names is checked as a failure name like the rest.
        if (positional == QStringList{QStringLiteral("none")})
            positional.clear();
        else if (positional.isEmpty())
            return QStringLiteral("fail needs what to fail, or none");
        for (const QString& what : std::as_const(positional))
            if (!SimulatedFailures::names().contains(what))
                return QStringLiteral("unknown failure ") + what;
        request.failures = positional;
    } else if (!positional.isEmpty()) {
        return QStringLiteral("unexpected argument ") + positional.first();
    }
    return {};
}

// Long enough for the slowest scripted call, at its pacing.
int timeoutMs(const SimulatedLineRequest& request)
{
    // Every command other than call gets a flat 10 s.
    if (request.command != u"call")
        return 10000;
    const SimulatedLinePacing pacing
        = request.fast ? SimulatedLinePacing::fast() : SimulatedLinePacing::normal();
    // Example: rings 3, cid after ring 1 and hang-up after ring 3 give max 3 + 2 = 5 steps, so the
    // timeout is 5 × ringIntervalMs + clearDelayMs + 30000 ms.
    const int steps = std::max({request.rings, request.cidAfterRing, request.hangupAfterRing}) + 2;
    return steps * pacing.ringIntervalMs + pacing.clearDelayMs + 30000;
}

// One request over one connection. A refusal's text is left in refusal and
// not printed, so the caller can decide to try again.
int exchange(const SimulatedLineRequest& request, QTextStream& out, QTextStream& err, QString& refusal)
{
    const QString path = SimulatedLineProtocol::socketPath();
    QLocalSocket socket;
    // Called before the empty-path check; with an empty path the connection cannot be made, and
    // the checks below report it.
    socket.connectToServer(path);
    if (path.isEmpty()) {
        // An empty path with a runtime-folder problem reports that problem; an empty path without
        // one falls through to the general message.
        if (const QString problem = AppPaths::openRuntimeFolder().problem; !problem.isEmpty()) {
            err << "ringvale-line: " << problem << "\n";
            return kUnreachable;
        }
    }
    if (path.isEmpty() || !socket.waitForConnected(3000)) {
        err << "ringvale-line: no program has the simulated line open (is RingvaleSvc running with the line "
               "on?)\n";
        return kUnreachable;
    }
    socket.write(SimulatedLineProtocol::encodeRequest(request));
    // The deadline starts after the request is written and bounds the whole reply loop.
    const QDeadlineTimer deadline(timeoutMs(request));
    QByteArray buffer;
    while (true) {
        qsizetype end;
        // Replies end in a newline; each complete line is decoded and removed, and a partial line
        // waits in buffer for more bytes.
        while ((end = buffer.indexOf('\n')) >= 0) {
            const std::optional<SimulatedLineReply> reply
                = SimulatedLineProtocol::decodeReply(buffer.left(end));
            buffer.remove(0, end + 1);
            // A line that does not decode is dropped without a message.
            if (!reply)
                continue;
            // A non-final reply is progress, printed and flushed at once so a long call shows
            // live.
            if (!reply->final) {
                out << reply->text << "\n";
                out.flush();
                continue;
            }
            // A refusal returns kRefused with its text, unprinted, so runLineTool can retry or
            // report it.
            if (!reply->ok) {
                refusal = reply->text;
                return kRefused;
            }
            // Adds a newline only when the final text lacks one.
            out << reply->text << (reply->text.endsWith(u'\n') ? "" : "\n");
            return kDone;
        }
        // On timeout or a closed connection, bytes already received are read first, so a final
        // reply sent just before closing still counts; only with nothing left is it reported as no
        // answer.
        if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) {
            if (socket.bytesAvailable() > 0) {
                buffer += socket.readAll();
                continue;
            }
            err << "ringvale-line: the program holding the line did not answer\n";
            return kUnreachable;
        }
        // Each wait lasts between 1 ms and 1 s, so the deadline and the connection state are
        // checked at least once a second.
        if (socket.waitForReadyRead(
                int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 1000)))))
            buffer += socket.readAll();
    }
}

} // namespace

int runLineTool(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // --help or -h anywhere, even after a command, prints the usage and exits 0.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << kUsageText;
        return kDone;
    }
    SimulatedLineRequest request;
    const QString problem = parse(args, request);
    if (!problem.isEmpty()) {
        err << "ringvale-line: " << problem << "\n" << kUsageText;
        return kUsage;
    }
    // A dial sent on channel 308 just before may still wait behind the line
    // engine's own steps (the half second after a connection, a hang-up's
    // clearing): the far end answers once it reaches the line.
    const QDeadlineTimer answerDeadline(request.command == u"answer" ? kAnswerWaitMs : 0);
    while (true) {
        QString refusal;
        const int code = exchange(request, out, err, refusal);
        if (code != kRefused)
            return code;
        // Only these two refusals mean the dial has not reached the line yet; the prefixes must
        // match the text the line program sends.
        const bool notDialledYet = refusal.startsWith(QStringLiteral("no dialled call to answer (idle)"))
            || refusal.startsWith(QStringLiteral("no dialled call to answer (disconnected)"));
        if (!notDialledYet || answerDeadline.hasExpired()) {
            err << "ringvale-line: " << refusal << "\n";
            return kRefused;
        }
        // Each retry opens a fresh connection through exchange.
        QThread::msleep(kAnswerRetryMs);
    }
}

/*
 * Runs as a resident mail sender: it listens on channel 112, queues each parsed send request and
 * hands the mails one at a time to a sendmail process. MessageArrived queues a mail and
 * DeliverNext starts sendmail. The process's finished or errorOccurred signal calls Delivered,
 * which answers through Answer and calls DeliverNext again; m_sendmail is non-null while a mail is
 * in flight. notSent reports a failed mail on standard error, in the system journal and on the
 * event channel. UNLOAD, SIGINT or SIGTERM, or two failed looks at the channel end the event loop
 * that run() enters.
 */
#include "tools/Postrun/PostrunTool.h"

#include "common/AppPaths.h"
#include "platform/MailMessage.h"
#include "platform/SingleInstanceLock.h"
#include "platform/UnixSignalRoute.h"
#include "service/core/Journal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace PostrunTool {

namespace {

// Passed to Flush when answering a mail; notSent uses its own 2000 ms.
constexpr int kAnswerFlushMs = 5000;
// Only the first 400 bytes of sendmail's standard error are quoted in a failure notice.
constexpr int kErrorBytes = 400;

// Writes the whole line at once and flushes, so each message reaches standard error complete even
// if the process ends right after.
void say(const QString& text)
{
    const QByteArray line = (QStringLiteral("Postrun: ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, line.size(), stderr);
    std::fflush(stderr);
}

const char* const kHelp
    = "usage: Postrun -gc\n"
      "The desktop's mail program. Ringvale starts it beside itself and hands it\n"
      "one mail at a time on channel 112:\n"
      "  SENDMAIL\\x14recipient\\x14subject\\x14body\\x14attachment\n"
      "Each mail goes to the system's sendmail (the first on PATH, else\n"
      "/usr/sbin/sendmail) as \"sendmail -i -- recipient\" with the message on its\n"
      "input; the attachment is not read. Each is answered \"DONE_SEND_MAIL\",\n"
      "whether it went or not; a mail not sent is said on standard error, in\n"
      "the system journal and on channel 307 (the desktop's status bar).\n"
      "\"UNLOAD\" ends it, and so does a desktop gone without it (nobody else on 112 for\n"
      "about 6 s). One runs per program folder and user: a second ends at once.\n"
      "\n"
      "Exit status: 0 ended by UNLOAD or a signal, or another one runs; 1 channel\n"
      "112 cannot be listened on; 2 bad arguments.\n";

// Bad arguments give a one-line hint on standard error and exit status 2.
int usage()
{
    say(QStringLiteral("usage: Postrun -gc; Postrun --help tells more"));
    return 2;
}

// A recipient or sendmail's complaint as one line of standard error.
QString oneLine(const QString& text)
{
    // simplified() trims the ends and turns every whitespace run, line breaks included, into one
    // space. A value holding a line break and indentation therefore comes out as words joined by
    // single spaces.
    return MailHeaderLine(text).simplified();
}

// A mail that did not go out is said where the user looks: standard error,
// the system journal (as the service writes it) and the desktop's status bar
// (a mail event on 307, as the service's own mail sends).
void notSent(const QString& text)
{
    say(text);
    // The journal is built from the current switches on each call. The status-bar event is sent
    // only when Channel reaches the event channel, and Flush is given up to 2000 ms.
    const Journal journal(ReadJournalSwitches());
    journal.WriteSysJournal(text, 0, QStringLiteral("Postrun"));
    MessageControl events;
    if (events.Channel(ChannelNumber::EventChannel)) {
        events.Send(ChannelMessages::mailProgress(0, QStringLiteral("Mail not sent: ") + text));
        events.Flush(2000);
    }
}

} // namespace

QString SendmailProgram()
{
    // The fallback path is returned without a check; DeliverNext tests whether it is executable.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
    return onPath.isEmpty() ? QStringLiteral("/usr/sbin/sendmail") : onPath;
}

QStringList SendmailArguments(const QString& recipient)
{
    const QString address = MailAddress(recipient);
    // An empty address, or one starting with '-', gives no arguments, which DeliverNext treats as
    // an invalid recipient. '--' ends sendmail's options so the address is never read as one, and
    // -i keeps a line holding only a dot from ending the message.
    if (address.isEmpty() || address.startsWith(u'-'))
        return {};
    return {QStringLiteral("-i"), QStringLiteral("--"), address};
}

Mailer::Mailer(QObject* parent)
    : QObject(parent)
{
    // m_limit is single-shot and is started before each sendmail starts; it kills a run that
    // outlasts kSendmailMs. The abnormal exit that follows finds the timer inactive and reports
    // the overrun.
    connect(&m_channel, &MessageControl::MessageArrived, this, &Mailer::MessageArrived);
    m_limit.setSingleShot(true);
    m_limit.setInterval(kSendmailMs);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        if (m_sendmail)
            m_sendmail->kill();
    });
}

bool Mailer::Listen()
{
    // An empty socket path after Channel means nothing listens on 112, and run then exits with 1.
    m_channel.Channel(ChannelNumber::PostrunChannel);
    if (m_channel.socketPath().isEmpty())
        return false;
    // A desktop that ended before its "UNLOAD" could reach us (killed, or
    // gone before we listened) must not leave us running for good.
    m_look.setInterval(kLookMs);
    // Every kLookMs, Channel is retried: success resets m_missed and failure counts it up. Two
    // failed looks in a row end the program, but not while sendmail runs. m_missed keeps counting
    // meanwhile, so the first look after sendmail ends can finish.
    connect(&m_look, &QTimer::timeout, this, [this] {
        m_missed = m_channel.Channel(ChannelNumber::PostrunChannel) ? 0 : m_missed + 1;
        if (m_missed >= 2 && !m_sendmail) {
            m_look.stop();
            emit Finished();
        }
    });
    m_look.start();
    return true;
}

void Mailer::MessageArrived(const QString& text)
{
    // UNLOAD drops every queued mail with one notice counting them and sends them no answer. With
    // sendmail idle the program ends now; otherwise Delivered ends it after the running mail is
    // answered.
    if (text == MessageName::Unload) {
        m_unloading = true;
        if (!m_waiting.isEmpty())
            notSent(QStringLiteral("%1 mail(s) not sent: the desktop program ends").arg(m_waiting.size()));
        m_waiting.clear();
        if (!m_sendmail)
            emit Finished();
        return;
    }
    const std::optional<ChannelMessages::MailRequest> request = ChannelMessages::parsePostrunSendMail(text);
    // Unparseable messages, and requests arriving after UNLOAD, are ignored and never answered.
    if (!request || m_unloading)
        return;
    m_waiting.append(*request);
    // Only one sendmail runs at a time; a mail that arrives during a run waits in m_waiting until
    // Delivered calls DeliverNext.
    if (!m_sendmail)
        DeliverNext();
}

void Mailer::DeliverNext()
{
    // Loops so that mails refused before a process starts (bad recipient, no sendmail) are
    // answered and the next one tried in the same call. The loop stops as soon as a sendmail is
    // running.
    while (!m_sendmail && !m_waiting.isEmpty()) {
        const ChannelMessages::MailRequest mail = m_waiting.takeFirst();
        // m_recipient is kept for Delivered, which names it in a failure notice after the mail
        // itself is gone.
        m_recipient = oneLine(mail.mailTo);
        const QStringList arguments = SendmailArguments(mail.mailTo);
        if (arguments.isEmpty()) {
            notSent(QStringLiteral("the mail \"%1\" was not sent: the recipient \"%2\" is no address")
                        .arg(oneLine(mail.subject), m_recipient));
            Answer();
            continue;
        }
        const QString program = SendmailProgram();
        if (!QFileInfo(program).isExecutable()) {
            notSent(QStringLiteral("the mail to %1 was not sent: there is no sendmail on PATH nor %2")
                        .arg(m_recipient, program));
            Answer();
            continue;
        }
        m_sendmail = new QProcess(this);
        // Sendmail's output is discarded; only its standard error is read, for the complaint.
        m_sendmail->setStandardOutputFile(QProcess::nullDevice());
        connect(m_sendmail, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            const QString complaint
                = oneLine(QString::fromUtf8(m_sendmail->readAllStandardError().left(kErrorBytes)));
            // An abnormal exit while m_limit is still active did not come from the timer, so no
            // overrun is claimed.
            if (status != QProcess::NormalExit)
                Delivered(QStringLiteral("sendmail ended without finishing")
                    + (m_limit.isActive()
                            ? QString()
                            : QStringLiteral(" (it ran longer than %1 s)").arg(kSendmailMs / 1000)));
            else if (exitCode != 0)
                Delivered(QStringLiteral("sendmail failed with exit status %1%2")
                              .arg(exitCode)
                              .arg(complaint.isEmpty() ? QString() : QStringLiteral(": ") + complaint));
            else
                Delivered(QString());
        });
        // Only FailedToStart is handled here. For that error Qt emits no finished signal, so
        // without this handler the mail would never be answered.
        connect(m_sendmail, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                Delivered(QStringLiteral("sendmail did not start: ") + m_sendmail->errorString());
        });
        // process keeps the pointer because a failed start can run Delivered from inside start().
        // Delivered clears m_sendmail and may already have started the next mail. The comparison
        // below then skips writing into a process that is no longer current.
        QProcess* process = m_sendmail;
        m_limit.start();
        process->start(program, arguments);
        // A start that failed at once has been answered already.
        if (m_sendmail == process && process->state() != QProcess::NotRunning) {
            // Closing the write channel gives sendmail end of input, after which it handles the
            // message.
            process->write(ComposeSendmailMessage(mail.mailTo, mail.subject, mail.body));
            process->closeWriteChannel();
        }
    }
}

// Answers the current mail once: a second signal for the same process finds m_sendmail null and
// returns.
void Mailer::Delivered(const QString& failure)
{
    if (!m_sendmail)
        return;
    m_limit.stop();
    // deleteLater, not delete, because this runs from the process's own signal.
    m_sendmail->deleteLater();
    m_sendmail = nullptr;
    if (!failure.isEmpty())
        notSent(QStringLiteral("the mail to %1 was not sent: %2").arg(m_recipient, failure));
    Answer();
    // After UNLOAD the queue is already empty, so the program ends instead of looking for more
    // mail.
    if (m_unloading) {
        emit Finished();
        return;
    }
    DeliverNext();
}

void Mailer::Answer()
{
    // The desktop may have gone meanwhile: then nobody waits for the answer.
    if (!m_channel.Channel(ChannelNumber::PostrunChannel))
        return;
    // Every mail gets one DONE_SEND_MAIL, whether it was sent or not.
    m_channel.Send(MessageName::DoneSendMail.toString());
    m_channel.Flush(kAnswerFlushMs);
}

int run(const QStringList& arguments)
{
    // Help also answers to the bare word help. Any argument list other than exactly -gc is a usage
    // error.
    if (arguments.size() == 1
        && (arguments.at(0) == u"--help" || arguments.at(0) == u"-h" || arguments.at(0) == u"help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (arguments != QStringList{QStringLiteral("-gc")})
        return usage();

    // The runtime folder holds the lock file. Without it the channel cannot be used either, so the
    // tool exits with 1.
    const AppPaths::RuntimeFolder runtime = AppPaths::openRuntimeFolder();
    if (runtime.path.isEmpty()) {
        say(QStringLiteral("cannot use channel 112: ") + runtime.problem);
        return 1;
    }
    SingleInstanceLock instance(runtime.path + QStringLiteral("/Postrun.lock"));
    // A second instance for the same runtime folder exits quietly with 0. A lock that could not be
    // taken only warns, and the tool runs on.
    if (instance.state() == SingleInstanceLock::State::HeldElsewhere)
        return 0;
    if (instance.state() == SingleInstanceLock::State::Failed)
        say(QStringLiteral("cannot lock Postrun.lock; cannot tell whether another one runs"));

    // Signals end it as UNLOAD does, so its socket goes with it.
    UnixSignalRoute route;
    std::unique_ptr<QSocketNotifier> notifier;
    // SIGINT and SIGTERM are turned into readable data on route's descriptor; the notifier drains
    // every pending signal and quits the loop. If any routing fails, no notifier is made.
    if (route.isValid() && route.route(SIGINT) && route.route(SIGTERM)) {
        notifier = std::make_unique<QSocketNotifier>(route.readFd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&route] {
            while (route.takeSignal() != 0) { }
            QCoreApplication::quit();
        });
    }
    Mailer mailer;
    if (!mailer.Listen()) {
        say(QStringLiteral("cannot listen on channel 112"));
        return 1;
    }
    // Finished, from UNLOAD or a lost desktop, quits the loop. exec's value, 0 after quit, becomes
    // the exit status.
    QObject::connect(&mailer, &Mailer::Finished, [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

} // namespace PostrunTool

#include "moc_PostrunTool.cpp"

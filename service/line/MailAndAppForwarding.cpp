/*
 * Forwards a call's details by mail or to an external program. Mail goes either to the desktop
 * program over the mail channel or through SMTP with Mail1. Each SMTP send's id is kept in m_mails
 * with its address and line until Done or Failed removes it, and Progress updates go meanwhile to
 * that line's event channel. A line must be reported through LineUnloading before it goes away, so
 * that pending mails stop pointing at it.
 */
#include "service/line/MailAndAppForwarding.h"

#include "common/CallTemplate.h"
#include "common/ChannelMessages.h"
#include "common/MailProgress.h"
#include "common/ProductTitle.h"
#include "platform/CommandLineSplit.h"
#include "platform/ProgramLauncher.h"
#include "service/core/CallOptions.h"
#include "service/core/Journal.h"
#include "service/core/ServiceTranslation.h"
#include "service/line/LineActions.h"

namespace {

constexpr int MailProgressTextIndex = 7;

} // namespace

MailAndAppForwarding::MailAndAppForwarding(
    SmtpMailControl& mail, ProgramLauncher& launcher, const Journal& journal, QObject* parent)
    : CallForwarding(parent)
    , Mail1(mail)
    , m_launcher(launcher)
    , m_journal(journal)
{
    // The three mail signals are wired once, here, so every SMTP send made through this object
    // reports back to it.
    connect(&Mail1, &SmtpMailControl::Progress, this, &MailAndAppForwarding::Mail1_Progress);
    connect(&Mail1, &SmtpMailControl::Done, this, &MailAndAppForwarding::Mail1_Done);
    connect(&Mail1, &SmtpMailControl::Failed, this, &MailAndAppForwarding::Mail1_Failed);
}

// Fills the subject and body templates from the call's details, then hands them either to the
// desktop program or to SMTP; a blank address stops before either.
void MailAndAppForwarding::SendCallByMail(LineActions& line)
{
    const CurrentCall& call = line.call();
    const QString& mailTo = call.options.MailTo;
    if (mailTo.trimmed().isEmpty()) {
        // Nobody to send to: neither SMTP nor the desktop's sendmail could,
        // and the user sees it in the journal and on the status bar.
        m_journal.WriteSysJournal(QStringLiteral("The call details were not sent: no mail address is set"), 0,
            QStringLiteral("SendCallByMail"));
        line.send(ChannelNumber::EventChannel,
            ChannelMessages::mailProgress(
                line.CurrentLine(), QStringLiteral("Mail not sent: no mail address")));
        return;
    }
    const QString subject = FillCallTemplate(call.settings.MailSubject, call.info);
    const QString body = FillCallTemplate(call.settings.MailMessage, call.info);
    // The desktop program's mail is not tracked: nothing is added to m_mails, so no progress or
    // completion follows, and a refused send is only journaled.
    if (call.settings.bMapi) {
        if (!line.send(ChannelNumber::MailChannel, ChannelMessages::sendMail(mailTo, subject, body))) {
            m_journal.WriteSysJournal(
                QStringLiteral("The desktop program takes no mail; not sent to ") + mailTo, 0,
                QStringLiteral("SendCallByMail"));
        }
        return;
    }
    const QString title = ProductTitle();
    const SmtpMailControl::MailId id
        = Mail1.SendEmail(call.settings.SmtpServer, call.settings.FromMail, title, mailTo, subject, body,
            QString(), call.settings.SmtpUserName, call.settings.SmtpPassword, title, title);
    // The line pointer is kept so progress and the final line status reach the line that started
    // the mail; LineUnloading nulls it.
    m_mails.insert(id, {mailTo, &line});
}

void MailAndAppForwarding::Mail1_Progress(SmtpMailControl::MailId id, qint64 total, qint64 done)
{
    const auto it = m_mails.constFind(id);
    // An unknown id, or a mail whose line has unloaded, reports no progress.
    if (it == m_mails.constEnd() || !it->line)
        return;
    LineActions& line = *it->line;
    line.send(ChannelNumber::EventChannel,
        ChannelMessages::mailProgress(
            line.CurrentLine(), MailProgressText(ServiceTrans(MailProgressTextIndex), total, done)));
}

// take removes the entry, so a second Done or Failed for the same id finds nothing and is ignored;
// the line, if still loaded, gets its status refreshed.
QString MailAndAppForwarding::finish(SmtpMailControl::MailId id)
{
    const PendingMail mail = m_mails.take(id);
    if (mail.line)
        mail.line->SendLineStatus();
    return mail.MailTo;
}

void MailAndAppForwarding::Mail1_Done(SmtpMailControl::MailId id)
{
    // Ids that are not pending (already finished, or never sent here) are ignored.
    if (!m_mails.contains(id))
        return;
    m_journal.WriteSysJournal(
        QStringLiteral("Sent the call details to ") + finish(id) + QStringLiteral(" complete"), 0, QString());
}

void MailAndAppForwarding::Mail1_Failed(SmtpMailControl::MailId id, int errorNumber, const QString& errorText)
{
    if (!m_mails.contains(id))
        return;
    m_journal.WriteSysJournal(
        QStringLiteral("Sending the call details to ") + finish(id) + QStringLiteral(" failed: ") + errorText,
        errorNumber, QStringLiteral("Mail1_Done"));
}

// Only the line pointer goes; the mails stay pending, so their Done or Failed is still journaled
// with the address.
void MailAndAppForwarding::LineUnloading(LineActions& line)
{
    for (PendingMail& mail : m_mails) {
        if (mail.line == &line)
            mail.line = nullptr;
    }
}

void MailAndAppForwarding::SendToApp(LineActions& line)
{
    const CurrentCall& call = line.call();
    // The template is the user's own text: it is split first, and the call's
    // details (caller text from the telephone network among them) are filled
    // into each argument, never read again.
    const CommandLine command = SplitCommandLine(call.options.AppCommand);
    // Each split argument is filled on its own, so call details containing spaces or quotes stay
    // inside that one argument and never become new ones.
    QStringList arguments;
    for (const QString& argument : command.arguments)
        arguments.append(FillCallTemplate(argument, call.info));
    const WindowStyle style = call.settings.bAppInBackground ? WindowStyle::Shown : WindowStyle::Hidden;
    const LaunchResult result = m_launcher.Start(command.program, arguments, style);
    // A program that fails to start is only journaled; the call goes on.
    if (!result.started()) {
        m_journal.WriteSysJournal(QStringLiteral("Error Send To APP ->") + QString::number(result.errorNumber)
                + u' ' + result.errorText,
            0, QString());
    }
}

#include "moc_MailAndAppForwarding.cpp"

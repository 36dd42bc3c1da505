/*
 * Runs the desktop program with a fake sendmail first on PATH and checks that one forwarded call
 * produces exactly one mail with the configured recipient, subject and body. SetUp writes the
 * mail-forward settings before any process starts. environment() gives every spawned process the
 * fake's PATH, so the desktop's Postrun inherits it too. run() starts a helper binary with that
 * environment and waits for it to end. decodedHeader turns the mail's folded, base64-encoded
 * Subject back into plain text so it can be compared. TearDown asks a Postrun that still holds its
 * channel to unload.
 */
#include "common/ChannelMessages.h"
#include "platform/MessageControl.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/FakeSendmail.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A header's text with its encoded words (base64 UTF-8) decoded and its
// folds undone.
QString decodedHeader(const QByteArray& message, const QByteArray& name)
{
    // Only the head is searched, meaning the text before the first blank line. With no "\n\n",
    // indexOf gives -1 and left(-1) returns the whole message.
    const QByteArray head = message.left(message.indexOf("\n\n"));
    const QByteArray prefix = name + ": ";
    QByteArray value;
    bool inside = false;
    // A line starting with "Name: " begins the value. Following lines that start with a space are
    // folds and are appended with that space kept. Any other line ends the value. A second header
    // of the same name replaces the first.
    for (const QByteArray& line : head.split('\n')) {
        if (line.startsWith(prefix)) {
            value = line.mid(prefix.size());
            inside = true;
        } else if (inside && line.startsWith(' ')) {
            value += line;
        } else {
            inside = false;
        }
    }
    // The whitespace on both sides of each encoded word is part of the match. Two encoded words
    // split by a fold therefore join with no space, while plain text between matches is kept.
    static const QRegularExpression word(u"\\s*=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=\\s*"_s);
    QString text = QString::fromUtf8(value);
    QString decoded;
    qsizetype at = 0;
    // Text before each match is copied verbatim, then the match's base64 payload is decoded as
    // UTF-8. The tail after the last match is added on return.
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        decoded += text.mid(at, m.capturedStart() - at);
        decoded += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        at = m.capturedEnd();
    }
    return decoded + text.mid(at);
}

// The real desktop, its service and its Postrun in one installation, with a
// sendmail of the test's first on PATH.
class MailThroughPostrun : public DesktopInstallation {
protected:
    // The body template holds a line with only "." between CR LF pairs. The test later expects it
    // to arrive unchanged, as a "." line after LF.
    void SetUp() override
    {
        // Stops SetUp when the base setup failed, so no settings are written into a half-prepared
        // installation.
        ASSERT_NO_FATAL_FAILURE(DesktopInstallation::SetUp());
        set(u"Forward\\Mail"_s, u"chkSendToMail"_s, u"1"_s);
        set(u"Forward\\Mail"_s, u"cmbActMail"_s, u"0"_s);
        set(u"Forward\\Mail"_s, u"txtMailTo"_s, u"ann@example.com"_s);
        set(u"MailForward\\Details"_s, u"txtSubject"_s,
            u"<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>"_s);
        set(u"MailForward\\Details"_s, u"txtMessage"_s, u"Call from <CALLER_NAME>\r\n.\r\nEnd"_s);
        set(u"MailForward\\SMTP"_s, u"MAPI"_s, u"1"_s);
    }
    void TearDown() override
    {
        // The base teardown runs first. Any Postrun still bound after that gets Unload, and Flush
        // waits up to 2000 ms for the message to leave.
        DesktopInstallation::TearDown();
        MessageControl postrun;
        if (postrun.Channel(ChannelNumber::PostrunChannel)) {
            postrun.Send(MessageName::Unload.toString());
            postrun.Flush(2000);
        }
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = desktopEnvironment();
        // PATH is replaced, not extended, so the fake sendmail is the only one the children can
        // find.
        environment.insert(u"PATH"_s, sendmail.path());
        return environment;
    }

    // Returns the exit code, or -1 when the program does not start within the timeout or ends
    // abnormally. Standard error is read only when err is given.
    int run(const QString& program, const QStringList& args, QByteArray* err = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(TestEnvironment::binary(program), args);
        if (!process.waitForStarted(testTimeout(5000)))
            return -1;
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
        if (err)
            *err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Records each sendmail invocation as a Run with its arguments and input; the test reads them
    // through runs().
    FakeSendmail sendmail;
};

} // namespace

TEST_F(MailThroughPostrun, AForwardedCallReachesSendmailOnceWithTheFilledSubject)
{
    // The desktop gets environment(), so the service and Postrun it starts find the fake sendmail.
    startDesktop({}, environment());
    ASSERT_TRUE(desktop.waitForStarted(testTimeout(5000)));
    // The desktop started its service beside it (and its Postrun, started
    // again for each mail).
    ASSERT_TRUE(waitUntil([&] { return run(u"ringvale-line"_s, {u"status"_s}) == 0; }, 30000))
        << desktop.readAllStandardError().toStdString();

    QByteArray err;
    ASSERT_EQ(run(u"ringvale-line"_s,
                  {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--fast"_s}, &err),
        0)
        << err.toStdString();
    // First waits up to 30 s for any run. Then, for 1500 ms, a second run would fail the test,
    // which catches a mail sent twice.
    ASSERT_TRUE(waitUntil([&] { return !sendmail.runs().isEmpty(); }, 30000))
        << desktop.readAllStandardError().toStdString();
    EXPECT_TRUE(staysFalse([&] { return sendmail.runs().size() > 1; }, 1500));

    const FakeSendmail::Run mail = sendmail.runs().constFirst();
    // The recipient comes after "--", so it can never be taken as an option.
    EXPECT_EQ(mail.arguments, (QStringList{u"-i"_s, u"--"_s, u"ann@example.com"_s}));
    EXPECT_TRUE(mail.input.startsWith("To: ann@example.com\n")) << mail.input.toStdString();
    // The template "<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>" with 5551234 becomes "In
    // Coming Call from Ann Lee - 5 5 5 1 2 3 4 ", with the digits spaced and a trailing space.
    EXPECT_EQ(decodedHeader(mail.input, "Subject"), u"In Coming Call from Ann Lee - 5 5 5 1 2 3 4 "_s)
        << mail.input.toStdString();
    // The template's CR LF line ends arrive as LF.
    EXPECT_TRUE(mail.input.endsWith("\n\nCall from Ann Lee\n.\nEnd\n")) << mail.input.toStdString();

    // The desktop's exit ends its Postrun too.
    ASSERT_EQ(run(u"Ringvale"_s, {u"-uia"_s}), 0);
    // run() turns the event loop, so the desktop's end may be seen already,
    // and waitForFinished() on a process that is not running gives false.
    ASSERT_TRUE(waitUntil([&] { return desktop.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(desktop.exitCode(), 0);
    // Both lock files must be released: Postrun's first, then the service's.
    EXPECT_TRUE(waitUntil([] { return ended(u"Postrun.lock"_s); }, 20000));
    EXPECT_TRUE(waitUntil([] { return ended(u"RingvaleSvc.lock"_s); }, 20000));
}

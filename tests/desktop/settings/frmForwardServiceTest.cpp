/*
 * Sets up mail forwarding through the SMTP, mail details and forward windows as a user would, then
 * places a call on the live line. The test checks that the SMTP sink receives exactly one mail
 * with the configured recipient, sender, subject and body. Each window is closed with OK inside
 * its own scope, so its settings are stored before the service starts.
 */
#include "desktop/foundation/DesktopState.h"
#include "desktop/settings/frmForward.h"
#include "desktop/settings/frmMailDetails.h"
#include "desktop/settings/frmSmtp.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/e2e/LiveLine.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

using frmForwardServiceTest = LiveLine;

// What a person sets through the three windows makes the real service mail
// a call through the real SMTP server.
TEST_F(frmForwardServiceTest, TheServiceMailsACallAsTheWindowsSetItUp)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.start());
    // The scripted dialogs of the desktop record any message box, so an empty list shows that no
    // window objected.
    TestDesktop desktop;
    ScriptedDialogs& dialogs = desktop.services.dialogs;
    {
        frmSmtp smtp(desktop.state.services);
        smtp.ptnAppSMTP->click();
        smtp.txtSMTP->setText(sink.server());
        smtp.cmdOK->click();
    }
    {
        frmMailDetails details(desktop.state.services);
        details.txtFromMail->setText(u"ringvale@example.com"_s);
        // Only the sender is typed; the subject and body checked below come from Default.
        details.cmdDefault->click();
        details.cmdOK->click();
    }
    {
        frmForward forward(desktop.state.services, desktop.state.stores, nullptr);
        forward.chkSendToMail->setChecked(true);
        forward.txtMailTo->setText(u"ann@example.com"_s);
        forward.cmdOK->click();
        EXPECT_EQ(forward.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());

    ASSERT_NO_FATAL_FAILURE(start());
    const ToolRun call
        = line({u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--fast"_s});
    ASSERT_EQ(call.exitCode, 0) << call.err.toStdString();
    ASSERT_TRUE(waitForIdles());
    // The mail arrives asynchronously after the call goes idle, so the test polls for up to 15
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return !sink.mails().isEmpty(); }, 15000));
    const QJsonObject mail = sink.mails().first();
    EXPECT_EQ(mail[u"rcpt_tos"].toArray(), QJsonArray{u"ann@example.com"_s});
    EXPECT_EQ(mail[u"mail_from"].toString(), u"ringvale@example.com");
    // In the subject, the number's digits are spaced out one by one.
    EXPECT_EQ(mail[u"subject"].toString(), u"In Coming Call from Ann Lee - 5 5 5 1 2 3 4 ");
    const QString body = mail[u"body"].toString();
    EXPECT_TRUE(body.startsWith(u"Call Details-\r\nCall Type : In Coming Call\r\n"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"\r\nCaller Name : Ann Lee\r\n"_s)) << body.toStdString();
    // Checked again after reading, this shows that one call produced only one mail.
    EXPECT_EQ(sink.mails().size(), 1);
}

} // namespace

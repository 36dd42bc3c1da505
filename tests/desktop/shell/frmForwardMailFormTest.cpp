/*
 * Presses frmForward's test-mail button with a real frmMAPI as its mail form and a TestPostrun
 * bound to the mail channel. The mail must go out exactly once through that form. The window's own
 * SMTP mail object, the message dialogs and the fixture's queue must all stay untouched. The
 * fixture comes whole from ForwardFixture.
 */
#include "common/ChannelLayout.h"
#include "desktop/foundation/MailQueue.h"
#include "desktop/settings/frmForward.h"
#include "desktop/shell/frmMAPI.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/desktop/settings/ForwardFixture.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestMailAndLauncher.h"
#include "tests/support/TestPostrun.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class frmForwardMailFormTest : public ForwardFixture { };

// The forwarding window's test mail through the real mail form, as the
// desktop runs it: one SENDMAIL on 112 with the window's fields.
TEST_F(frmForwardMailFormTest, MapiTestMailReachesPostrunThroughTheMailForm)
{
    TestClock clock;
    // MAPI is stored as 1 before the window is built, so the window takes the mail-form route
    // instead of its own SMTP object.
    store(u"MailForward\\SMTP"_s, u"MAPI"_s, u"1"_s);
    store(u"MailForward\\Details"_s, u"txtSubject"_s, u"Forwarded"_s);
    TestPostrun postrun;
    postrun.bind();
    // Answering at once lets the form's count fall back to zero, which the wait below relies on.
    postrun.answerAtOnce = true;
    frmMAPI form{std::make_unique<TestLauncher>(), MessageControl::Delivery::SameProcessToo};
    form.Form_Load();

    auto* mail = new TestSmtpMail;
    TestDesktop desktop;
    frmForward window(desktop.state.services, desktop.state.stores, &form, nullptr, mail);
    window.chkSendToMail->setChecked(true);
    window.txtMailTo->setText(u"bob@example.org"_s);
    window.cmdTestMail->click();

    ASSERT_TRUE(waitUntil([&] { return !postrun.sendMails().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return form.lMailsCount == 0; }));
    // Watching for 150 ms shows that no second SENDMAIL follows the first.
    EXPECT_TRUE(staysFalse([&] { return postrun.sendMails().size() > 1; }, 150));
    const QStringList sent = postrun.sendMails();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].split(ChannelLayout::MailSeparator),
        QStringList({u"SENDMAIL"_s, u"bob@example.org"_s, u"Forwarded"_s, u"Test Mail From Ringvale 1.1"_s,
            u"NOFILE"_s}));
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_TRUE(queue.mails.isEmpty());
    EXPECT_TRUE(mail->sent().isEmpty());
}

} // namespace

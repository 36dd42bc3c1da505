/*
 * Tests frmMAPI, a queue that hands mail requests one at a time to an external Postrun program
 * over a message channel and waits for its answer. Each test binds a TestPostrun to play Postrun's
 * side and calls Form_Load, which launches Postrun with -gc through the fixture's TestLauncher. It
 * then queues mails with SendByQ and watches lMailsCount, MailsFiles and the texts TestPostrun
 * received. Time runs on a TestClock, so retry and hand-over limits can be stepped through without
 * real waiting. The last test comes in through ServiceMail from a separate process sending on
 * channel 311.
 */
#include "desktop/shell/frmMAPI.h"
#include "desktop/foundation/DesktopState.h"

#include "common/ChannelLayout.h"
#include "common/ChannelMessages.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/shell/ServiceMail.h"
#include "platform/Backends.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestMailAndLauncher.h"
#include "tests/support/TestPostrun.h"
#include "tests/support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QChar kSep = ChannelLayout::MailSeparator;

// Builds the text Postrun expects, joined with the mail separator: SENDMAIL, address, subject,
// body and file.
QString fields(const QStringList& pieces)
{
    return pieces.join(kSep);
}

class frmMAPITest : public ::testing::Test {
protected:
    // First: the windows and links below hold it until they go.
    DesktopState state;
    void SetUp() override
    {
        // The cast holds because form is built with a TestLauncher just below.
        launches = static_cast<TestLauncher*>(form.launcher.get());
        // A fixed path, so launches can be compared against it.
        form.sPostrunProgram = u"/opt/ringvale/Postrun"_s;
    }

    // Lets the channel's texts arrive: what was sent is there once it came.
    bool settle(TestPostrun& postrun, qsizetype texts)
    {
        // Returns false on timeout; callers wrap it in ASSERT so later indexing into received
        // stays in range.
        return waitUntil([&] { return postrun.received.size() >= texts; });
    }

    TestEnvironment env;
    TestClock clock;
    frmMAPI form{std::make_unique<TestLauncher>(), MessageControl::Delivery::SameProcessToo};
    TestLauncher* launches = nullptr;
};

TEST_F(frmMAPITest, LoadStartsPostrunAndEveryHandOverStartsItAgain)
{
    TestPostrun postrun;
    postrun.bind();
    form.Form_Load();
    ASSERT_EQ(launches->started().size(), 1);
    EXPECT_EQ(launches->started()[0].program, u"/opt/ringvale/Postrun");
    EXPECT_EQ(launches->started()[0].arguments, QStringList{u"-gc"_s});
    form.SendByQ(u"ann@example.com"_s, u"S"_s, u"B"_s, QString());
    // Each SendByQ launches Postrun again, on top of the launch from Form_Load.
    EXPECT_EQ(launches->started().size(), 2);
}

// Each mail waits for the one before it; each goes out with its own fields.
TEST_F(frmMAPITest, ThreeRequestsAreHandedOverOneAtATimeInOrder)
{
    TestPostrun postrun;
    postrun.bind();
    form.Form_Load();
    // The CRLF body goes through untouched, and the empty file argument is sent as NOFILE, as the
    // first expected text shows.
    form.SendByQ(u"ann@example.com"_s, u"First"_s, u"Line 1\r\nLine 2"_s, QString());
    form.SendByQ(u"bob@example.com"_s, u"Second"_s, u"Two"_s, u"NOFILE"_s);
    form.SendByQ(u"cy@example.com"_s, u"Third"_s, u"Three"_s, u"/tmp/a.txt"_s);
    // The count includes the mail in flight, not only the waiting ones.
    EXPECT_EQ(form.lMailsCount, 3);
    ASSERT_TRUE(settle(postrun, 1));
    EXPECT_TRUE(staysFalse([&] { return postrun.received.size() > 1; }, 100));
    EXPECT_EQ(postrun.received[0],
        fields({u"SENDMAIL"_s, u"ann@example.com"_s, u"First"_s, u"Line 1\r\nLine 2"_s, u"NOFILE"_s}));
    EXPECT_EQ(form.sToAddress, u"ann@example.com");
    EXPECT_EQ(form.sSubject, u"First");

    postrun.answer();
    ASSERT_TRUE(settle(postrun, 2));
    EXPECT_EQ(postrun.received[1],
        fields({u"SENDMAIL"_s, u"bob@example.com"_s, u"Second"_s, u"Two"_s, u"NOFILE"_s}));
    // One answer ended the first mail, so 3 fell to 2.
    EXPECT_EQ(form.lMailsCount, 2);
    postrun.answer();
    ASSERT_TRUE(settle(postrun, 3));
    EXPECT_EQ(postrun.received[2],
        fields({u"SENDMAIL"_s, u"cy@example.com"_s, u"Third"_s, u"Three"_s, u"/tmp/a.txt"_s}));
    postrun.answer();
    ASSERT_TRUE(waitUntil([&] { return form.lMailsCount == 0; }));
    EXPECT_TRUE(form.MailsFiles.isEmpty());
    EXPECT_EQ(postrun.received.size(), 3);
}

TEST_F(frmMAPITest, OnlyTheExactWordBeforeTheFirstLineBreakEndsAMail)
{
    struct Case {
        QString answer;
        bool done;
    };
    // Only "DONE_SEND_MAIL", matched case-sensitively and followed by nothing or by CRLF, ends a
    // mail; a trailing blank, a bare LF or an empty answer does not.
    const Case cases[] = {
        {u"DONE_SEND_MAIL"_s, true},
        {u"DONE_SEND_MAIL\r\nx"_s, true},
        {u"done_send_mail"_s, false},
        {u"DONE_SEND_MAIL "_s, false},
        {u"DONE_SEND_MAIL\nx"_s, false},
        {QString(), false},
    };
    TestPostrun postrun;
    postrun.bind();
    form.Form_Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        const qsizetype before = postrun.received.size();
        form.SendByQ(u"ann@example.com"_s, u"S"_s, u"B"_s, QString());
        ASSERT_TRUE(settle(postrun, before + 1));
        postrun.answer(c.answer);
        if (c.done) {
            EXPECT_TRUE(waitUntil([&] { return form.lMailsCount == 0; }));
        } else {
            // A non-ending answer leaves the mail in flight; the default answer then ends it, so
            // each case starts from a count of zero.
            EXPECT_TRUE(staysFalse([&] { return form.lMailsCount != 1; }, 150));
            postrun.answer();
            ASSERT_TRUE(waitUntil([&] { return form.lMailsCount == 0; }));
        }
    }
}

TEST_F(frmMAPITest, AnAnswerWhileIdleIsIgnoredAndTheCountStaysAtZero)
{
    TestPostrun postrun;
    postrun.bind();
    form.Form_Load();
    // Two answers with nothing in flight must not be counted against later mails.
    postrun.answer();
    postrun.answer();
    EXPECT_TRUE(staysFalse([&] { return form.lMailsCount != 0; }, 150));
    postrun.answerAtOnce = true;
    form.SendByQ(u"ann@example.com"_s, u"S"_s, u"B"_s, QString());
    form.SendByQ(u"bob@example.com"_s, u"S2"_s, u"B2"_s, QString());
    // Had the idle answers counted, the second mail would never go.
    ASSERT_TRUE(waitUntil([&] { return form.lMailsCount == 0; }));
    EXPECT_EQ(postrun.sendMails().size(), 2);
}

// Nobody on 112: tried every 5 s; a silent Postrun: a second hand-over after
// 120 s, then the mail is dropped and the next one goes.
TEST_F(frmMAPITest, AMissingOrSilentPostrunCostsAMailTwoHandOversNotTheQueue)
{
    // Auto-advance keeps the clock moving while waitUntil polls, so the first one-second try can
    // pass on its own.
    clock.setAutoAdvance(true);
    form.Form_Load();
    const qint64 start = clock.elapsedMs();
    form.SendByQ(u"ann@example.com"_s, u"Lost"_s, u"B"_s, QString());
    form.SendByQ(u"bob@example.com"_s, u"Kept"_s, u"B"_s, QString());
    EXPECT_EQ(launches->started().size(), 2);
    // The first try, a second after the start, finds nobody.
    ASSERT_TRUE(waitUntil([&] { return clock.elapsedMs() >= start + 1000; }));
    TestPostrun postrun;
    postrun.bind();
    clock.advance(3000); // not yet 5 s since the try
    EXPECT_TRUE(staysFalse([&] { return !postrun.received.isEmpty(); }, 100));
    clock.advance(2000);
    ASSERT_TRUE(settle(postrun, 1));
    EXPECT_TRUE(postrun.received[0].contains(u"Lost"));

    // Silent: 120 s from the start of the hand-over, a second one.
    clock.advance(start + frmMAPI::kHandOverMs - clock.elapsedMs() - 100);
    EXPECT_TRUE(staysFalse([&] { return postrun.received.size() > 1; }, 100));
    clock.advance(100);
    ASSERT_TRUE(settle(postrun, 2));
    EXPECT_TRUE(postrun.received[1].contains(u"Lost"));
    // The second hand-over launches Postrun again.
    EXPECT_EQ(launches->started().size(), 3);

    ::testing::internal::CaptureStderr();
    // One more full kHandOverMs with no answer to the second hand-over drops the first mail.
    clock.advance(frmMAPI::kHandOverMs);
    const bool next = settle(postrun, 3);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(next);
    EXPECT_TRUE(postrun.received[2].contains(u"Kept"));
    EXPECT_NE(said.find("ann@example.com"), std::string::npos) << said;
    EXPECT_NE(said.find("dropped"), std::string::npos) << said;
    // The kept mail is now in flight, so the count is 1 until it is answered.
    EXPECT_EQ(form.lMailsCount, 1);
    postrun.answer();
    EXPECT_TRUE(waitUntil([&] { return form.lMailsCount == 0; }));
}

TEST_F(frmMAPITest, UnloadSaysUnloadToPostrunAndDropsTheWaitingMails)
{
    TestPostrun postrun;
    postrun.bind();
    form.Form_Load();
    form.SendByQ(u"ann@example.com"_s, u"S"_s, u"B"_s, QString());
    form.SendByQ(u"bob@example.com"_s, u"S"_s, u"B"_s, QString());
    ASSERT_TRUE(settle(postrun, 1));
    ::testing::internal::CaptureStderr();
    // Unload with one mail in flight and one waiting sends UNLOAD, empties the queue and reports
    // both mails as dropped.
    form.Form_Unload();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settle(postrun, 2));
    EXPECT_EQ(postrun.received[1], u"UNLOAD");
    EXPECT_EQ(form.lMailsCount, 0);
    EXPECT_TRUE(form.MailsFiles.isEmpty());
    EXPECT_NE(said.find("2 mail(s)"), std::string::npos) << said;
    // Once unloaded, a late answer must neither produce new texts nor bring back the count.
    postrun.answer(); // late: nothing to end any more
    EXPECT_TRUE(staysFalse([&] { return postrun.received.size() > 2 || form.lMailsCount != 0; }, 150));
}

// From the service's channel to Postrun's: a request sent by another process
// on 311 reaches the loaded mail form, which hands it over on 112.
TEST(ServiceMail, ARequestOnTheMailChannelGoesToPostrun)
{
    TestEnvironment env;
    TestClock clock;
    TestPostrun postrun;
    postrun.bind();
    ServiceClient client;
    BackendFactory backends;
    ServiceMail mail(client, backends);
    auto form = std::make_unique<frmMAPI>(
        std::make_unique<TestLauncher>(), MessageControl::Delivery::SameProcessToo);
    mail.LoadMailForm(std::move(form));
    ASSERT_NE(mail.MailForm(), nullptr);
    // Opens the client's mail channel, which the external tool sends to.
    client.udiMail.Channel(ChannelNumber::MailChannel);

    QProcess sender;
    sender.setProcessEnvironment(env.processEnvironment());
    // The tool's argument carries the field separators in escaped form; Postrun must receive the
    // same five fields, with SendMail turned into SENDMAIL.
    sender.start(QStringLiteral(RINGVALE_BIN_DIR "/ringvale-chan"),
        {u"send"_s, u"311"_s,
            u"SendMail\\x14ann@example.com\\x14Call from Ann\\x14Ann Lee 5551234\\x14NOFILE"_s});
    // Events run meanwhile: the tool waits until its text has been read here.
    ASSERT_TRUE(waitUntil([&] { return sender.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !postrun.received.isEmpty(); }));
    EXPECT_EQ(postrun.received[0],
        fields({u"SENDMAIL"_s, u"ann@example.com"_s, u"Call from Ann"_s, u"Ann Lee 5551234"_s, u"NOFILE"_s}));
    // Unloading through ServiceMail reaches the form's unload, which sends UNLOAD as its second
    // text.
    mail.UnloadMailForm();
    ASSERT_TRUE(waitUntil([&] { return postrun.received.size() == 2; }));
    EXPECT_EQ(postrun.received[1], u"UNLOAD");
}

} // namespace

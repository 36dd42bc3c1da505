#include "desktop/foundation/mdlModemState.h"

#include "tests/desktop/foundation/StandInDesktop.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The text expected in status panel 3 whenever a command is attempted with a peer present.
const QString kChanging = u"Changing the line state..."_s;

class SendModemStateTest : public ::testing::Test {
protected:
    TestEnvironment m_env;
    StandInDesktop m_desktop;
    ServiceClient& m_client = m_desktop.client;
    RecordedMainWindow& m_window = m_desktop.window;
};

} // namespace

TEST_F(SendModemStateTest, WithoutAPeerNothingChangesNotEvenTheStatus)
{
    // No listener exists in this test, so there is no peer on 308. Each mode is tried both idle
    // and during an answered call.
    for (qint16 mode : {0, 1, 2, 3}) {
        SendModemState(&m_client, m_desktop.state, mode, u"16:00:00"_s, u"08:00:00"_s);
        m_client.call().setPhase(CallSession::Phase::Answered);
        SendModemState(&m_client, m_desktop.state, mode, u"16:00:00"_s, u"08:00:00"_s);
        m_client.call().setPhase(CallSession::Phase::Nothing);
    }
    EXPECT_TRUE(m_window.calls().isEmpty());
}

TEST_F(SendModemStateTest, WithoutAClientNothingIsSentAndNothingShown)
{
    // A listener is present here, so the silence below comes from the null client and not from a
    // missing peer.
    ChannelListener listener(m_env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    // Said once per run, however often the windows ask; a new run says it again.
    ::testing::internal::CaptureStderr();
    SendModemState(nullptr, m_desktop.state, 1, {}, {});
    SendModemState(nullptr, m_desktop.state, 0, {}, {});
    // A fresh DesktopState stands for a new run and has its own once-only message.
    DesktopState nextRun;
    SendModemState(nullptr, nextRun, 0, {}, {});
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    // One message for m_desktop.state and one for nextRun, although three calls were made.
    EXPECT_EQ(said.count(u"No link to the service"_s), 2) << said.toStdString();
    EXPECT_TRUE(m_window.calls().isEmpty());
    // The client's own endpoint is the first to reach it.
    ASSERT_TRUE(m_client.udiOut.Channel(308));
    m_client.udiOut.Send(u"MARK"_s);
    EXPECT_EQ(listener.waitForLines(1), QList<QByteArray>{"308 MARK"});
}

TEST_F(SendModemStateTest, SendsTheModesCommandOnlyWithNoCallInProgress)
{
    const struct {
        const char* what;
        CallSession::Phase phase;
        qint16 mode;
        QString timeOn;
        QString timeOff;
        std::optional<QByteArray> sent; // as ringvale-chan prints it
    } rows[] = {
        {"ringing", CallSession::Phase::Income, 1, {}, {}, std::nullopt},
        {"connected", CallSession::Phase::Answered, 0, {}, {}, std::nullopt},
        {"line on", CallSession::Phase::Nothing, 0, {}, {}, "ON"},
        {"line off", CallSession::Phase::Nothing, 1, {}, {}, "OFF"},
        {"daily window", CallSession::Phase::Nothing, 2, u"16:00:00"_s, u"08:00:00"_s,
            "AUTO\\r\\n16:00:00\\r\\n08:00:00"},
        // A stored time with a line break in it must not add a line.
        {"time with a line break", CallSession::Phase::Nothing, 2, u"16:00:00\r\nOFF"_s, u"08:00:00"_s,
            "AUTO\\r\\n16:00:00  OFF\\r\\n08:00:00"},
        {"times not sent for on", CallSession::Phase::Nothing, 0, u"16:00:00"_s, u"08:00:00"_s, "ON"},
        {"mode 3", CallSession::Phase::Nothing, 3, u"16:00:00"_s, u"08:00:00"_s, std::nullopt},
        {"mode -1", CallSession::Phase::Nothing, -1, {}, {}, std::nullopt},
    };
    // The rows show a line break inside a stored time turned into two spaces, so AUTO still sends
    // exactly three lines.
    ChannelListener listener(m_env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    // Counts the lines received so far, so each row compares only the lines it produced.
    qsizetype seen = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_window.clear();
        // The phase is set before the send because it decides whether anything goes out.
        m_client.call().setPhase(row.phase);
        SendModemState(&m_client, m_desktop.state, row.mode, row.timeOn, row.timeOff);
        const QList<RecordedMainWindow::Call> shown{{RecordedMainWindow::Call::PanelText, 3, kChanging}};
        EXPECT_EQ(m_window.calls(), shown);
        // Texts on one endpoint arrive in order: what came before the mark is
        // everything the command sent.
        m_client.udiOut.Send(u"MARK"_s);
        QList<QByteArray> expected;
        if (row.sent)
            expected.append("308 " + *row.sent);
        expected.append("308 MARK");
        const QList<QByteArray> lines = listener.waitForLines(seen + expected.size());
        EXPECT_EQ(lines.mid(seen), expected);
        seen = lines.size();
    }
}

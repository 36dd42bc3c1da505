#pragma once

#include "common/ChannelLayout.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialerFeedback.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/CallerPopUp.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmMain.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

// A dialer window that keeps what the call presenter asked of it.
class RecordedDialer final : public DialerFeedback {
public:
    explicit RecordedDialer(DesktopState& state)
        : m_state(state)
    {
        m_state.dialer = this;
    }
    ~RecordedDialer() override { m_state.dialer = nullptr; }
    RecordedDialer(const RecordedDialer&) = delete;
    RecordedDialer& operator=(const RecordedDialer&) = delete;

    QString NumberText() const override { return QStringLiteral("5559876"); }
    void DisableDialButtons() override { log << QStringLiteral("disable"); }
    void SetStatusText(const QString& text) override { log << QStringLiteral("status ") + text; }
    void CallReady() override { log << QStringLiteral("ready"); }
    void StartSecondsCounter() override { log << QStringLiteral("seconds"); }
    void CallEnded() override { log << QStringLiteral("ended"); }

    QStringList log;

private:
    DesktopState& m_state;
};

// The real main window loaded into the tray over a throw-away installation,
// with the English texts, a recording tray and window opener, a test clock
// and the caller pop-up given (a recording one unless a test installs another).
// Messages go into the client's endpoints as they would arrive.
class LineEventsTest : public ::testing::Test {
protected:
    using Phase = CallSession::Phase;
    using Once = CallSession::Once;

    // First: the windows and links below hold it until they go.
    ShellRoot root;
    DesktopState& state = root.state;
    MainWindowHost& windows = root.windows;
    RecordedPopUp& popUp = root.popUp;
    void SetUp() override
    {
        env.installDefaults();
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        // Loaded as the program loads it, so the link is made and reports to it.
        window = dynamic_cast<frmMain*>(&windows.load(false));
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->link(), nullptr);
        // It links once the service's state is read.
        ASSERT_TRUE(waitUntil([&] { return link().bLinked; }));
        // The load's greetings are not what these tests count.
        link().tmrHello.stop();
        link().lHelloCount = 0;
        state.bDisplayIC = true;
        state.sCallDisplay = 1;
        state.bWhenCallerID = false;
        state.bOpenAppOnCall = false;
        state.bAnimate = false;
        state.bClosePersonal = false;
        state.lAnimateFaster = 0;
        state.lClosePersonalAfter = 0;
        state.bCallOutPending = false;
        state.bCallOutRecPending = false;
    }
    void TearDown() override
    {
        windows.unload();
        window = nullptr;
        ResetTranslation();
        state.bStartingUp = false;
        state.bMainHidden = false;
        state.bAutoMode = false;
        state.bLineOff = false;
        state.bExiting = false;
    }

    ServiceLink& link() { return *window->link(); }
    CallSession& call() { return window->client().call(); }
    // Arrives on 307, 309 or 310: the lines joined by CR LF.
    void arrive(int channel, const QStringList& lines)
    {
        const QString text = lines.join(QStringLiteral("\r\n"));
        ServiceClient& client = window->client();
        MessageControl& endpoint = channel == 309 ? client.uDiCallerID
            : channel == 310                      ? client.udiIdle
                                                  : client.udiIn;
        emit endpoint.MessageArrived(text);
    }
    static QStringList cid(const QString& name, const QString& number, const QString& contact = {},
        const QString& picture = {}, const QString& show = QStringLiteral("True"),
        const QString& style = QStringLiteral("1"))
    {
        return {QStringLiteral("Tapi_CID"), QStringLiteral("0"), name, number, contact, picture, show, style,
            QStringLiteral("False")};
    }
    QString status() const { return window->PanelText(3); }
    QStringList balloons() const { return trays.balloons(); }
    static QString balloon(const QString& text)
    {
        return QStringLiteral("balloon 1 30000 Incoming Call|") + text;
    }

    TestEnvironment env;
    TestClock clock;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordingWindows& opener = root.opener;
    frmMain* window = nullptr;
};

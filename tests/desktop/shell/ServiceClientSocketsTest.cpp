/*
 * Checks that settings windows send through the ServiceClient's endpoints that are already bound,
 * rather than opening sockets of their own. The first test uses the LineEventsTest fixture. It
 * drives the properties, events and access windows and a modem-state send against a listener on
 * 305, 306 and 308, then expects one socket per channel from 305 to 311. The second test loads the
 * program's real main window hidden through a ShellRoot and waits until it is linked. It then
 * finds the events and properties windows the load registered and checks that their sends also
 * arrive over the existing endpoints.
 */
#include "common/AppPaths.h"
#include "desktop/foundation/mdlModemState.h"
#include "desktop/settings/frmAccess.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/shell/DesktopWindows.h"
#include "tests/desktop/shell/LineEventsFixture.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QCheckBox>
#include <QDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The settings windows send on the endpoints the link bound: sending
// makes no second socket on any channel of the process.
TEST_F(LineEventsTest, TheWindowsSendOnTheClientsOwnEndpoints)
{
    // The listener is up before any window sends, so every line is caught.
    ChannelListener service(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(service.waitUntilListening());
    ServiceClient& client = window->client();
    frmProperties properties(state, &client, opener);
    properties.cmdStopSay_DC_Click();
    frmEvents events(state, &client);
    events.cmdStopSay_IC_Click();
    {
        // The access window lives only in this block, so its OK click and its destruction both
        // happen before the lines are awaited.
        frmAccess access(state.services, &client);
        access.chkAllowWWWRemoteAccess->setChecked(false);
        access.cmdOK_Click();
    }
    SendModemState(&client, state, 1, {}, {});
    // Four lines: the properties and events clicks each give "306 StopSay", and the rest come from
    // the access window and the modem state.
    const QList<QByteArray> heard = service.waitForLines(4);
    EXPECT_EQ(heard.count("306 StopSay"), 2) << heard.join(' ').constData();
    EXPECT_TRUE(heard.contains("305 CLOSE_WEB")) << heard.join(' ').constData();
    EXPECT_TRUE(heard.contains("308 OFF")) << heard.join(' ').constData();
    // This also covers 307 and 309 to 311, which nothing here listens on: each still has exactly
    // one socket, the client's own.
    for (qint32 number : {305, 306, 307, 308, 309, 310, 311})
        EXPECT_EQ(channelSocketsOf(number), 1) << number;
}

// The windows the main window's load makes (the events window before the
// link, the properties window after it) are handed its client.
TEST(MainWindowClient, TheWindowsItLoadsSendThroughIt)
{
    TestEnvironment env;
    env.installDefaults();
    // A return value of 0 means the English translation loaded.
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    TestClock clock;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    ShellRoot root;
    MainWindowHost& windows = root.windows;
    // The windows the main window loads, as the program's.
    DesktopWindows& registry = root.useProgramWindows();
    // Loaded hidden; the cast checks that the host made the program's frmMain and not a test
    // frame.
    auto* window = dynamic_cast<frmMain*>(&windows.load(false));
    ASSERT_NE(window, nullptr);
    // The listener is opened only after linking, so the lines it hears can only come from the
    // windows' clicks below.
    ASSERT_TRUE(waitUntil([&] { return window->link() && window->link()->bLinked; }));
    ChannelListener service(env, {u"305"_s, u"306"_s});
    ASSERT_TRUE(service.waitUntilListening());
    auto* events = qobject_cast<frmEvents*>(registry.loaded(u"frmEvents"_s));
    auto* properties = qobject_cast<frmProperties*>(registry.loaded(u"frmProperties"_s));
    ASSERT_NE(events, nullptr);
    ASSERT_NE(properties, nullptr);
    events->cmdStopSay_IC_Click();
    properties->cmdStopSay_DC_Click();
    // Clicked events first, then properties; both lines are on 306.
    EXPECT_EQ(service.waitForLines(2), QList<QByteArray>({"306 StopSay", "306 StopSay"}));
    for (qint32 number : {305, 306})
        EXPECT_EQ(channelSocketsOf(number), 1) << number;
    // The window is unloaded before the translation is reset, while the loaded windows still have
    // it.
    windows.unload();
    ResetTranslation();
}

} // namespace

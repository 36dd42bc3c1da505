/*
 * Checks that a live frmProc is the program's hub link, so a modem state sent while it exists
 * reaches a listening channel as a line, and that destroying it clears the link.
 */
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/HubLink.h"
#include "desktop/foundation/mdlModemState.h"
#include "desktop/shell/frmProc.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// The windows' line commands go out through the hub form while it exists.
TEST(frmProcLink, TheHubIsTheProgramsLinkToTheServiceWhileItLives)
{
    TestEnvironment env;
    DesktopState state;
    // The listener must be ready before the hub is built, or the line sent below could go out with
    // nobody reading it.
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    auto hub = std::make_unique<frmProc>(state);
    ASSERT_EQ(CurrentHubLink(), hub.get());
    EXPECT_EQ(hub->sCallStatus, u"NOTHING"_s);

    SendModemState(1, {}, {});
    // Modem state 1 goes out on channel 308 as "OFF".
    EXPECT_EQ(listener.waitForLines(1), QList<QByteArray>{"308 OFF"});
    hub.reset();
    EXPECT_EQ(CurrentHubLink(), nullptr);
}

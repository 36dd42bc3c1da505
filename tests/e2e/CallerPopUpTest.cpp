/*
 * Drives one real call from a known contact through the desktop and the service. It checks what
 * the desktop logs and what it sends on the channels. A ChannelListener on channels 308 and 307
 * counts the "308 HELLO" greetings, and the desktop's debug log on standard error is searched for
 * the caller-shown lines. The steps run in order: settings and contact file, listener, desktop
 * start, the call, the pop-up checks, the end greetings, then shutdown.
 */
#include "common/ChannelMessages.h"
#include "common/ContactRecord.h"
#include "platform/MessageControl.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/DataFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CallerPopUpEndToEnd : public DesktopInstallation { };

// The real desktop over the real service: a call on the simulated line from
// a known contact reaches the pop-up, and the end of the call greets the
// service twice.
TEST_F(CallerPopUpEndToEnd, ACallFromAContactReachesThePopUpAndTheEndGreetsTwice)
{
    ASSERT_NO_FATAL_FAILURE(showCallsInThePopUp());
    ContactRecord ann = contactAsEditorWrites(u"Ann Lee (work)"_s, u"5551234"_s);
    ann.PictureFile = u"ann.png"_s;
    ann.EventsMode = u"3"_s;
    ann.ShowCallDetails = u"1"_s;
    ann.DisplayStyle = u"0"_s;
    ASSERT_NO_FATAL_FAILURE(writeContactFile({ann}));
    ASSERT_NO_FATAL_FAILURE(writeContactPicture(u"ann.png"_s));

    // The listener must be listening before the desktop starts, or the greetings sent at start
    // would be missed.
    ChannelListener listener(env, {u"308"_s, u"307"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    QProcessEnvironment environment = desktopEnvironment();
    environment.insert(u"QT_LOGGING_RULES"_s, u"ringvale.shell.debug=true"_s);
    startDesktop({}, environment);
    QByteArray errors;
    // Each read drains the process's standard error, so said keeps appending it to errors; the
    // indexOf checks below search that accumulated text.
    const auto said = [&] {
        errors += desktop.readAllStandardError();
        return errors;
    };
    const auto hellos = [&] { return listener.waitForLines(0, 0).count("308 HELLO"); };
    // Greeted at start, and the service's line is open.
    ASSERT_TRUE(linkedWithTheLineOpen(listener))
        << listener.waitForLines(0, 0).join('\n').toStdString() << said().toStdString();
    // More than three greetings within 1.2 s of start fails the test before any call is made.
    ASSERT_TRUE(staysFalse([&] { return hellos() > 3; }, 1200));

    QProcess call;
    call.setProcessEnvironment(env.processEnvironment());
    call.start(TestEnvironment::binary(u"ringvale-line"_s),
        {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--fast"_s});
    ASSERT_TRUE(call.waitForFinished(testTimeout(20000)));
    ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();

    const QByteArray unknown = R"x(caller shown: pop-up name "UNKNOWN" number "UNKNOWN" contact "")x";
    const QByteArray known
        = R"x(caller shown: pop-up name "Ann Lee" number "5551234" contact "Ann Lee (work)")x";
    ASSERT_TRUE(waitUntil([&] { return said().contains(known); }, 20000)) << said().toStdString();
    // The pop-up first shows UNKNOWN and then the contact, so the unknown line must be present and
    // come earlier.
    EXPECT_LT(errors.indexOf(unknown), errors.indexOf(known)) << errors.toStdString();
    EXPECT_GE(errors.indexOf(unknown), 0) << errors.toStdString();

    // The end of the call (on 310 and 307) greets twice more, not four times.
    ASSERT_TRUE(waitUntil([&] { return hellos() >= 5; }, 20000)) << said().toStdString();
    // The count must then stay at five for 2.5 s, so the end sends no further greetings.
    EXPECT_TRUE(staysFalse([&] { return hellos() > 5; }, 2500));

    endThroughUia(environment);
}

} // namespace

#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CallerTextEndToEnd : public DesktopInstallation { };

// The real desktop over the real service: callers named like markup are
// announced in the pop-up, the pane and the status bar, and the desktop goes
// on as it was. Read as rich text, an <img> naming /dev/zero made it read
// that file until its memory ran out.
TEST_F(CallerTextEndToEnd, NamesThatLookLikeMarkupLeaveTheDesktopAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(showCallsInThePopUp());
    ChannelListener listener(env, {u"307"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    const QProcessEnvironment environment = debugEnvironment();
    startDesktop({}, environment);
    ASSERT_TRUE(waitUntil(
        [&] { return listener.waitForLines(0, 0).contains("307 LineStatus\\r\\n0\\r\\n0\\r\\nFalse"); },
        20000))
        << said().toStdString();
    const qint64 before = ProcessStatusKb(desktop.processId(), "VmRSS");
    ASSERT_GT(before, 0);

    const struct {
        QString name;
        QString number;
    } callers[] = {{u"<img src=/dev/zero>"_s, u"5550101"_s}, {u"<h1>BIG</h1>"_s, u"5550102"_s}};
    for (const auto& c : callers) {
        QProcess call;
        call.setProcessEnvironment(env.processEnvironment());
        call.start(TestEnvironment::binary(u"ringvale-line"_s),
            {u"call"_s, u"--number"_s, c.number, u"--name"_s, c.name, u"--fast"_s});
        ASSERT_TRUE(call.waitForFinished(testTimeout(20000)));
        ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
        const QByteArray shown
            = "caller shown: pop-up name \"" + c.name.toUtf8() + "\" number \"" + c.number.toUtf8() + '"';
        ASSERT_TRUE(waitUntil([&] { return said().contains(shown); }, 20000)) << said().toStdString();
    }
    // The last call's end is shown too (its list reloaded, its greeting sent).
    ASSERT_TRUE(waitUntil(
        [&] { return listener.waitForLines(0, 0).count("307 Tapi_Idle\\r\\n0\\r\\n0") >= 2; }, 20000));
    ASSERT_TRUE(staysFalse([&] { return desktop.state() != QProcess::Running; }, 1000))
        << said().toStdString();
    const qint64 after = ProcessStatusKb(desktop.processId(), "VmRSS");
    EXPECT_LT(after - before, 50 * 1024) << before << " kB before, " << after << " kB after";
    EXPECT_FALSE(said().contains("bad_alloc")) << said().toStdString();

    endThroughUia(environment);
}

} // namespace

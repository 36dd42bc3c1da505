#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

class DesktopIdle : public DesktopInstallation {
protected:
    bool called(const QString& verb) const
    {
        const QList<QStringList> calls = systemctl.calls();
        return std::any_of(
            calls.begin(), calls.end(), [&](const QStringList& call) { return call.contains(verb); });
    }
};

} // namespace

// The real desktop in plain mode, once it has greeted the service: nothing
// about the service is asked of systemd any more.
TEST_F(DesktopIdle, APlainDesktopLeftIdleRunsNoSystemctl)
{
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    startDesktop();
    ASSERT_TRUE(waitUntil([&] { return listener.waitForLines(0, 0).count("308 HELLO") >= 3; }, 20000))
        << desktop.readAllStandardError().toStdString();
    // What the start asks: whether a unit runs, and whether units can run here.
    ASSERT_TRUE(waitUntil([&] { return called(u"show"_s) && called(u"show-environment"_s); }));
    systemctl.clearCalls();

    // The old panel refresh asked twice a second, all the time.
    EXPECT_TRUE(staysFalse([&] { return !systemctl.calls().isEmpty(); }, 3500))
        << systemctl.calls().value(0).join(u' ').toStdString();
    EXPECT_EQ(desktop.state(), QProcess::Running);
}

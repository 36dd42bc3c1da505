#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/WaitUntil.h"

#include <QTemporaryDir>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

class KilledServiceEndToEnd : public DesktopInstallation {
protected:
    // The simulated line of the service running now, as ringvale-line sees it.
    QString lineStatus() const
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-line"_s), {u"status"_s});
        if (!tool.waitForFinished(testTimeout(10000))) {
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
};

} // namespace

// The real desktop and the service it started; the service killed under it
// comes back within 10 s with the line open, and the desktop said meanwhile
// that the line was not watched.
TEST_F(KilledServiceEndToEnd, TheDesktopStartsAKilledServiceAgainWithTheLineOpen)
{
    set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    QTemporaryDir sink;
    QProcessEnvironment environment = desktopEnvironment();
    environment.insert(u"RINGVALE_AUDIO_SINK"_s, sink.path());
    startDesktop({}, environment);
    ASSERT_TRUE(desktop.waitForStarted());
    ASSERT_TRUE(waitUntil(
        [&] { return runningServices().size() == 1 && lineStatus().contains(u"open: yes"_s); }, 20000))
        << desktop.readAllStandardError().toStdString();
    // Linked: its greetings are over.
    ASSERT_TRUE(waitUntil([&] { return listener.waitForLines(0, 0).count("308 HELLO") >= 3; }, 20000));
    const qint64 killed = runningServices().first();

    ::kill(pid_t(killed), SIGKILL);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<qint64> now = runningServices();
            return now.size() == 1 && now.first() != killed && lineStatus().contains(u"open: yes"_s);
        },
        10000))
        << runningServices().size() << " services; " << desktop.readAllStandardError().toStdString();
    EXPECT_EQ(desktop.state(), QProcess::Running);
    EXPECT_TRUE(desktop.readAllStandardError().contains("the line service has ended"));
}

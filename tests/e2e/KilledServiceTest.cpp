#include "common/CallRecord.h"
#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "common/RecordFile.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/CallDays.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/WaitUntil.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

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
    bool lineOpenOnANewService(qint64 killed) const
    {
        const QList<qint64> now = runningServices();
        return now.size() == 1 && now.first() != killed && lineStatus().contains(u"open: yes"_s);
    }
    // The times the details pane showed, in the desktop's debug lines from
    // offset on.
    QStringList paneTimes(qsizetype offset)
    {
        static const QRegularExpression shown(u"details pane: lblMainTime \"(\\d\\d:\\d\\d:\\d\\d)\""_s);
        QStringList times;
        const QString text = QString::fromUtf8(said().mid(offset));
        for (auto match = shown.globalMatch(text); match.hasNext();)
            times << match.next().captured(1);
        return times;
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

// A call cut off by the service's death never ends on the desktop; the next
// call after the service is back is a call of its own all the same: the
// details pane shows its start time, as the day file has it.
TEST_F(KilledServiceEndToEnd, TheFirstCallAfterAKilledServiceShowsItsOwnStartTime)
{
    set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
    ASSERT_NO_FATAL_FAILURE(showCallsInThePopUp());
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    startDesktop({}, debugEnvironment());
    ASSERT_TRUE(desktop.waitForStarted());
    ASSERT_TRUE(waitUntil(
        [&] { return runningServices().size() == 1 && lineStatus().contains(u"open: yes"_s); }, 20000))
        << said().toStdString();
    ASSERT_TRUE(waitUntil([&] { return listener.waitForLines(0, 0).count("308 HELLO") >= 3; }, 20000));

    // A call at its own pace: it still rings when the service dies.
    QProcess first;
    first.setProcessEnvironment(env.processEnvironment());
    first.start(TestEnvironment::binary(u"ringvale-line"_s),
        {u"call"_s, u"--number"_s, u"5551111"_s, u"--name"_s, u"First Caller"_s});
    ASSERT_TRUE(waitUntil([&] { return !paneTimes(0).isEmpty(); }, 20000)) << said().toStdString();
    const QString firstTime = paneTimes(0).constLast();
    const qint64 killed = runningServices().first();
    ::kill(pid_t(killed), SIGKILL);
    const qsizetype afterKill = said().size();
    EXPECT_TRUE(first.waitForFinished(testTimeout(20000)));
    ASSERT_TRUE(waitUntil([&] { return lineOpenOnANewService(killed); }, 20000))
        << runningServices().size() << " services; " << said().toStdString();
    // A second on, so the two calls' times differ.
    ASSERT_TRUE(waitUntil([&] { return QTime::currentTime().toString(u"HH:mm:ss"_s) != firstTime; }, 3000));

    QProcess second;
    second.setProcessEnvironment(env.processEnvironment());
    second.start(TestEnvironment::binary(u"ringvale-line"_s),
        {u"call"_s, u"--number"_s, u"5552222"_s, u"--name"_s, u"Second Caller"_s, u"--fast"_s});
    ASSERT_TRUE(second.waitForFinished(testTimeout(20000)));
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return said().mid(afterKill).contains(R"(lblMainCallerNumber "5552222")"); }, 20000))
        << said().toStdString();

    // The day file's newest call is the second one, stored with its start.
    ASSERT_TRUE(waitUntil([] { return !lastLines().isEmpty(); }, 20000));
    const QString newest = lastLines().constFirst();
    const qsizetype colon = newest.indexOf(u':');
    ASSERT_GT(colon, 0) << newest.toStdString();
    const std::optional<QByteArray> bytes
        = RecordFile(DataPaths::native(DataPaths::dayFile(newest.mid(colon + 1))), CallRecord::Size)
              .read(newest.left(colon).toInt());
    ASSERT_TRUE(bytes.has_value()) << newest.toStdString();
    const CallRecord stored = CallRecord::fromBytes(*bytes);
    ASSERT_EQ(FixedRecord::trimBlanks(stored.CallerNumber), u"5552222"_s);
    const QTime storedStart = QTime::fromString(FixedRecord::trimBlanks(stored.CallTime), u"HH:mm:ss"_s);

    const QStringList shown = paneTimes(afterKill);
    ASSERT_FALSE(shown.isEmpty()) << "the pane kept the killed call's time " << firstTime.toStdString()
                                  << "\n"
                                  << said().toStdString();
    const QTime shownStart = QTime::fromString(shown.constLast(), u"HH:mm:ss"_s);
    EXPECT_NE(shown.constLast(), firstTime);
    EXPECT_LE(qAbs(storedStart.secsTo(shownStart)), 2)
        << "shown " << shown.constLast().toStdString() << ", stored " << stored.CallTime.toStdString();
    EXPECT_EQ(desktop.state(), QProcess::Running);
}

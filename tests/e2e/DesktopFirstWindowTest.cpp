#include "common/ProductTitle.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using namespace std::string_literals;

namespace {

// The real desktop program on an X server, timed from its start to the
// moment the server shows its main window. Only a real X server can tell
// (the xvfb group runs this suite); offscreen there is nothing to look at.
class DesktopFirstWindow : public DesktopInstallation {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != u"xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the xvfb.DesktopFirstWindow test)";
        ASSERT_FALSE(QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty())
            << "xwininfo (x11-utils, from scripts/bootstrap) is missing";
        DesktopInstallation::SetUp();
    }

    // Whether the X server has the window titled title mapped, with every
    // window above it mapped too: what a person would see.
    static bool viewable(const QString& title)
    {
        QProcess xwininfo;
        xwininfo.start(u"xwininfo"_s, {u"-name"_s, title});
        if (!xwininfo.waitForFinished(testTimeout(5000)))
            return false;
        return xwininfo.exitCode() == 0 && xwininfo.readAllStandardOutput().contains("Map State: IsViewable");
    }

    struct Shown {
        qint64 afterMs = -1; // from the start; -1: never
        // Of that, the time the program's main thread stood ready but found
        // no free processor: a loaded machine's share, not the program's.
        qint64 waitedMs = 0;
    };

    // Starts the desktop and looks at the X server until its main window is
    // shown.
    Shown startAndWaitForTheMainWindow()
    {
        QElapsedTimer sinceStart;
        sinceStart.start();
        startDesktop();
        const QDeadlineTimer deadline(testTimeout(15000));
        while (!deadline.hasExpired() && desktop.state() != QProcess::NotRunning) {
            if (viewable(ProductTitle()))
                return {sinceStart.elapsed(), runQueueWaitMs(desktop.processId())};
            QTest::qWait(5);
        }
        return {};
    }

    static qint64 runQueueWaitMs(qint64 pid)
    {
        // "time on the processor, time waiting for one, time slices", in ns.
        QFile file(u"/proc/%1/task/%1/schedstat"_s.arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : 0;
    }
};

} // namespace

TEST_F(DesktopFirstWindow, TheMainWindowIsShownWithinASecondOfTheStart)
{
    const struct {
        const char* what;
        const char* first;
        const char* property;
    } starts[] = {
        // The greeting's balloons come beside the window, not before it.
        {"a person's first start", "1", "first_run_window_ms"},
        // The next day's: the service the first one started runs on.
        {"an ordinary start in plain mode", "0", "first_window_ms"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        set(QString(), u"First"_s, QString::fromLatin1(start.first));
        const Shown shown = startAndWaitForTheMainWindow();
        ASSERT_GE(shown.afterMs, 0) << desktop.readAllStandardError().toStdString();
        RecordProperty(start.property, int(shown.afterMs));
        RecordProperty(start.property + "_waited"s, int(shown.waitedMs));
        // Ends the fault, not the figure (about 1 s, benchmarks/gui-figures.sh):
        // a window held back behind the greeting's 15 s of balloons.
        EXPECT_LT(shown.afterMs, testTimeout(3000));
        EXPECT_EQ(desktop.state(), QProcess::Running);
        desktop.kill();
        desktop.waitForFinished();
    }
}

#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What one xprop call prints; empty when it failed.
QString xprop(const QStringList& arguments)
{
    QProcess process;
    process.start(u"xprop"_s, arguments);
    if (!process.waitForFinished(testTimeout(5000)) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window ids of a root window property: "NAME(WINDOW): window id # 0x1, 0x2".
QStringList windowIds(const QString& property)
{
    const QString text = xprop({u"-root"_s, property});
    QStringList ids;
    for (const QRegularExpressionMatch& match : QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(text))
        ids << match.captured();
    return ids;
}

struct ClientWindow {
    QString id;
    bool dialog = false;
};

// The program's managed windows, lowest first, as the window manager stacks them.
QList<ClientWindow> stackedWindowsOf(qint64 pid)
{
    QList<ClientWindow> windows;
    for (const QString& id : windowIds(u"_NET_CLIENT_LIST_STACKING"_s)) {
        const QString text = xprop({u"-id"_s, id, u"_NET_WM_PID"_s, u"_NET_WM_WINDOW_TYPE"_s});
        if (!text.contains(u"_NET_WM_PID(CARDINAL) = %1\n"_s.arg(pid)))
            continue;
        windows.append({id, text.contains(u"_NET_WM_WINDOW_TYPE_DIALOG"_s)});
    }
    return windows;
}

// The real desktop over a damaged store on an X server with a window
// manager: what a person sees of the message that says so.
class DamagedStoreInFront : public DesktopInstallation {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != u"xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the xvfb.DamagedStoreInFront test)";
        for (const QString& tool : {u"openbox"_s, u"xprop"_s})
            ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
                << tool.toStdString() << " is missing (scripts/bootstrap installs it)";
        windowManager.start(u"openbox"_s, {u"--sm-disable"_s});
        ASSERT_TRUE(waitUntil([] { return !windowIds(u"_NET_SUPPORTING_WM_CHECK"_s).isEmpty(); }, 15000))
            << "the window manager did not start";
        DesktopInstallation::SetUp();
    }
    void TearDown() override
    {
        // The desktop starts its service as it comes up; the service must
        // listen before the desktop is killed, or nothing tells it to end.
        if (desktop.state() != QProcess::NotRunning)
            waitUntil([] { return !runningServices().isEmpty(); }, 10000);
        DesktopInstallation::TearDown();
        if (windowManager.state() != QProcess::NotRunning) {
            windowManager.kill();
            windowManager.waitForFinished();
        }
        // The service the desktop started has gone before the next test.
        waitUntil(serviceEnded, 20000);
    }

    QProcess windowManager;
};

} // namespace

// The message comes up in front of the main window, and active: a person
// reads it before anything else.
TEST_F(DamagedStoreInFront, TheMessageIsTheActiveWindowAboveTheMainWindow)
{
    QFile store(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("\x7f"
                "ELF garbage, no settings\n");
    store.close();
    startDesktop();
    ASSERT_TRUE(desktop.waitForStarted());

    // Both windows managed: the main window and the box.
    QList<ClientWindow> windows;
    ASSERT_TRUE(waitUntil(
        [&] {
            windows = stackedWindowsOf(desktop.processId());
            return windows.size() >= 2
                && std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.dialog; })
                && std::any_of(windows.begin(), windows.end(), [](const auto& w) { return !w.dialog; });
        },
        20000))
        << "windows of the desktop: " << windows.size() << "; " << said().toStdString();

    const auto boxInFront = [&] {
        windows = stackedWindowsOf(desktop.processId());
        const QStringList active = windowIds(u"_NET_ACTIVE_WINDOW"_s);
        qsizetype box = -1;
        qsizetype main = -1;
        for (qsizetype i = 0; i < windows.size(); ++i)
            (windows[i].dialog ? box : main) = i;
        return box > main && main >= 0 && active.size() == 1 && active.first() == windows[box].id;
    };
    const bool inFront = waitUntil(boxInFront, 10000);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(WidgetShots::pathFor(u"damaged-store-notice-in-front.png"_s));
    QStringList stacking;
    for (const ClientWindow& window : windows)
        stacking << window.id + (window.dialog ? u" (box)"_s : u" (window)"_s);
    EXPECT_TRUE(inFront) << "lowest first: " << stacking.join(u", "_s).toStdString()
                         << "; active: " << windowIds(u"_NET_ACTIVE_WINDOW"_s).join(u' ').toStdString();
}

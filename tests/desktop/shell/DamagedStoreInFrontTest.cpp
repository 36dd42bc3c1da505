#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XDesktop.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ClientWindow {
    QString id;
    bool dialog = false;
};

// The program's managed windows, lowest first, as the window manager stacks them.
QList<ClientWindow> stackedWindowsOf(qint64 pid)
{
    QList<ClientWindow> windows;
    for (const QString& id : XDesktop::rootWindowIds(u"_NET_CLIENT_LIST_STACKING"_s)) {
        const QString text = XDesktop::xprop({u"-id"_s, id, u"_NET_WM_PID"_s, u"_NET_WM_WINDOW_TYPE"_s});
        if (!text.contains(u"_NET_WM_PID(CARDINAL) = %1\n"_s.arg(pid)))
            continue;
        windows.append({id, text.contains(u"_NET_WM_WINDOW_TYPE_DIALOG"_s)});
    }
    return windows;
}

// The real desktop over a damaged store on an X server with a window
// manager: what a person sees of the message that says so.
class DamagedStoreInFront : public DesktopOnScreen {
protected:
    void SetUp() override
    {
        DesktopOnScreen::SetUp();
        if (!IsSkipped())
            startScreen(false);
    }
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
        const QStringList active = XDesktop::rootWindowIds(u"_NET_ACTIVE_WINDOW"_s);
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
    EXPECT_TRUE(inFront) << "lowest first: " << stacking.join(u", "_s).toStdString() << "; active: "
                         << XDesktop::rootWindowIds(u"_NET_ACTIVE_WINDOW"_s).join(u' ').toStdString();
}

#include "common/RegistryRoutines.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XDesktop.h"
#include "tests/support/widgets/TrayReady.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kWelcome = u"Welcome to Ringvale!"_s;
// The desktop names the balloon it draws by its title and text.
const QString kBalloonName = u"Ringvale 1.1: "_s;

// The real desktop's first run on an X server with a window manager, and a
// tray host or none: what a person sees of the greeting.
class FirstGreeting : public DesktopOnScreen {
protected:
    void startFirstRun(bool withTray)
    {
        ASSERT_NO_FATAL_FAILURE(startScreen(withTray));
        if (withTray) {
            ASSERT_TRUE(trayTakesIcons());
        }
        ASSERT_EQ(RegistryRoutines::forProduct(QString()).DeleteValue(u"First"_s), 0);
        startDesktop({}, debugEnvironment());
    }

    // The balloons the desktop logged it sent, in order.
    QStringList balloonsSent()
    {
        QStringList sent;
        for (const QByteArray& line : said().split('\n'))
            if (const qsizetype at = line.indexOf("balloon: "); at >= 0)
                sent << QString::fromUtf8(line.mid(at + 9));
        return sent;
    }
};

struct SeenBalloon {
    QString text;
    QRect geometry;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
};

} // namespace

// With a tray host (trayer), Qt draws the balloon itself beside the icon.
// Sent before the tray had taken the icon in, the welcome stood in the top
// left corner; and the main icon's balloon close at the service's link took
// it away a moment later.
TEST_F(FirstGreeting, TheWelcomeShowsFirstBesideTheTrayIconForItsFiveSeconds)
{
    ASSERT_NO_FATAL_FAILURE(startFirstRun(true));
    QList<SeenBalloon> seen;
    QList<XDesktop::Window> icons;
    bool shot = false;
    QElapsedTimer clock;
    clock.start();
    // Until the second balloon has come.
    const bool sequence = waitUntil(
        [&] {
            const QList<XDesktop::Window> windows = XDesktop::windows();
            for (const XDesktop::Window& window : windows) {
                if (!window.name.startsWith(kBalloonName))
                    continue;
                const QString text = window.name.mid(kBalloonName.size());
                if (seen.isEmpty() || seen.last().text != text) {
                    if (!XDesktop::viewable(window.id))
                        continue;
                    seen.append({text, window.geometry, clock.elapsed(), clock.elapsed()});
                }
                seen.last().lastMs = clock.elapsed();
                if (text == kWelcome && !shot) {
                    icons.clear();
                    for (const XDesktop::Window& icon : windows)
                        if (icon.name == u"Ringvale"_s && icon.geometry.width() <= 32
                            && icon.geometry.height() <= 32 && icon.geometry.width() >= 16)
                            icons << icon;
                    if (QScreen* screen = QGuiApplication::primaryScreen())
                        screen->grabWindow(0).save(WidgetShots::pathFor(u"first-greeting-balloon.png"_s));
                    shot = true;
                }
            }
            return seen.size() >= 2;
        },
        30000);
    QStringList texts;
    for (const SeenBalloon& balloon : seen)
        texts << balloon.text;
    ASSERT_TRUE(sequence) << "balloons seen: " << texts.join(u" / "_s).toStdString()
                          << "; sent: " << balloonsSent().join(u" / "_s).toStdString();
    EXPECT_EQ(seen.first().text, kWelcome);
    // Up until the next one replaced it, 5 s after it came.
    EXPECT_GE(seen.first().lastMs - seen.first().firstMs, 3000)
        << "the welcome was seen from " << seen.first().firstMs << " ms to " << seen.first().lastMs << " ms";
    // Its tail points at the program's icons in the tray. The tray may lay
    // them out again after the balloon came (the main window's icon joins
    // them), which moves them by an icon's width or two.
    const QRect balloon = seen.first().geometry;
    bool pointsAtTheIcons = false;
    for (const XDesktop::Window& icon : icons) {
        const QPoint centre = icon.geometry.center();
        pointsAtTheIcons = pointsAtTheIcons
            || (centre.x() >= balloon.left() - 48 && centre.x() <= balloon.right() + 48
                && qAbs(balloon.bottom() - centre.y()) <= 12);
    }
    EXPECT_TRUE(pointsAtTheIcons) << "balloon at " << balloon.x() << "," << balloon.y() << " "
                                  << balloon.width() << "x" << balloon.height()
                                  << "; icons: " << icons.size();
    EXPECT_FALSE(said().contains("did not take the icon")) << said().toStdString();
}

// Without a tray host nothing takes an icon in: the greeting starts at once.
TEST_F(FirstGreeting, WithoutATrayTheGreetingStartsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(startFirstRun(false));
    ASSERT_TRUE(waitUntil([&] { return !balloonsSent().isEmpty(); }, 10000)) << said().toStdString();
    EXPECT_EQ(balloonsSent().first(), u"Ringvale 1.1 | "_s + kWelcome);
    EXPECT_FALSE(said().contains("did not take the icon")) << said().toStdString();
}

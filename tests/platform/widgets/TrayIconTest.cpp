#include "platform/widgets/TrayIcon.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XDesktop.h"
#include "tests/support/widgets/TrayReady.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The program's tray icon on a real X11 tray: trayer under openbox, started
// once for the suite on the run's X server (xvfb.TrayIcon); skipped offscreen.
class TrayIconOnATray : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != u"xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        screen = std::make_unique<XDesktop>();
        problem = screen->start(true);
        if (problem.isEmpty() && !trayTakesIcons())
            problem = u"the tray host took no icon in"_s;
    }
    static void TearDownTestSuite() { screen.reset(); }
    void SetUp() override
    {
        if (!screen)
            GTEST_SKIP() << "needs an X server (the xvfb.TrayIcon test)";
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    // A shown icon, once the tray has it.
    static std::unique_ptr<TrayIcon> takenIcon()
    {
        std::unique_ptr<TrayIcon> icon = CreateTrayIcon();
        QPixmap picture(22, 22);
        picture.fill(Qt::darkGreen);
        icon->setIcon(QIcon(picture));
        icon->show();
        if (!waitUntil([&] { return icon->isTaken(); }, 10000))
            return nullptr;
        return icon;
    }

    // The balloon Qt draws.
    static QWidget* balloon()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QBalloonTip") && widget->isVisible())
                return widget;
        return nullptr;
    }

    static inline std::unique_ptr<XDesktop> screen;
    static inline QString problem;
};

} // namespace

// Qt maps the icon's window only when the tray has embedded it; a balloon
// shown before then stands in the screen's corner.
TEST_F(TrayIconOnATray, TheIconIsTakenOnlyOnceTheTrayHasEmbeddedIt)
{
    std::unique_ptr<TrayIcon> icon = CreateTrayIcon();
    QPixmap picture(22, 22);
    picture.fill(Qt::darkGreen);
    icon->setIcon(QIcon(picture));
    QSignalSpy taken(icon.get(), &TrayIcon::taken);
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        icon->show();
        EXPECT_FALSE(icon->isTaken());
        ASSERT_TRUE(waitUntil([&] { return taken.count() == showing; }, 10000));
        EXPECT_TRUE(icon->isTaken());
        icon->hide();
        EXPECT_FALSE(icon->isTaken());
    }
}

// One balloon for all of a program's icons: an icon's balloon is its
// message until another icon's replaces it or any icon is taken away.
TEST_F(TrayIconOnATray, AnIconsMessageIsTheBalloonUpUntilAnotherReplacesIt)
{
    const std::unique_ptr<TrayIcon> first = takenIcon();
    const std::unique_ptr<TrayIcon> second = takenIcon();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->showsMessage());
    first->showMessage(u"Title"_s, u"first"_s, TrayIcon::Information, 30000);
    ASSERT_TRUE(waitUntil([] { return balloon() != nullptr; }));
    EXPECT_TRUE(first->showsMessage());
    // Named by what it says, for the X tools.
    EXPECT_EQ(balloon()->windowTitle(), u"Title: first"_s);
    second->showMessage(u"Title"_s, u"second"_s, TrayIcon::Warning, 30000);
    EXPECT_FALSE(first->showsMessage());
    EXPECT_TRUE(second->showsMessage());
    first->hide();
    EXPECT_FALSE(second->showsMessage());
}

// Qt makes each balloon's close button anew; drawn with a new picture and
// its own raised frame, each left about a kilobyte in Qt's pixmap cache
// under new keys. Every balloon's button shows the one picture, flat.
TEST_F(TrayIconOnATray, EveryBalloonsCloseButtonIsDrawnWithTheSamePicture)
{
    const std::unique_ptr<TrayIcon> icon = takenIcon();
    ASSERT_TRUE(icon);
    QList<qint64> pictures;
    for (const QString& text : {u"one"_s, u"two"_s, u"three"_s}) {
        icon->showMessage(u"Title"_s, text, TrayIcon::Information, 30000);
        ASSERT_TRUE(waitUntil([&] { return balloon() && balloon()->windowTitle().endsWith(text); }));
        const auto* close = balloon()->findChild<QPushButton*>();
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->isFlat());
        ASSERT_FALSE(close->icon().isNull());
        pictures << close->icon().cacheKey();
    }
    EXPECT_EQ(pictures.at(1), pictures.at(0));
    EXPECT_EQ(pictures.at(2), pictures.at(0));
}

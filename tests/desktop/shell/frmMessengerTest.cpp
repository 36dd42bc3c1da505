/*
 * Tests frmMessenger, the caller pop-up. Load makes its window above the screen; Display shows and
 * fills it, sliding it in on tmrAnimate when bAnimate is set and counting down on tmrCloseAfter
 * when bClose is set; a click, UnDisplay or Unload removes it again. The fixture loads the English
 * translation and writes the look settings under the product's Events\Advanced key, which Load
 * reads. The tests call the timer handlers directly so each tick is deterministic, and read the
 * position in twips through TopTwips. Helpers tick a slide to its end, send a mouse release to a
 * part, and write a contact picture.
 */
#include "desktop/shell/frmMessenger.h"

#include "common/RegistryRoutines.h"
#include "common/SharedUtilities.h"
#include "desktop/foundation/StoredColour.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class frmMessengerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        // The tests compare translated texts, so the English file must load; a result of 0 is
        // taken as success.
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    }
    // The translation is reset so the next test does not inherit it.
    void TearDown() override { ResetTranslation(); }

    void store(const QString& name, const QString& value)
    {
        // A fatal assertion in this helper only returns from store; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(RegistryRoutines::forProduct(u"Events\\Advanced"_s).setString(name, value));
    }
    // Ticks until the slide stops or the window goes; the tops seen.
    QList<qint64> slide()
    {
        QList<qint64> tops;
        // At most 200 ticks, so a slide that never stops fails instead of hanging; the loop also
        // ends once the window is gone or the timer has stopped.
        for (int i = 0; i < 200 && popUp.IsLoaded() && popUp.tmrAnimate->isActive(); ++i) {
            popUp.tmrAnimate_Timer();
            tops << popUp.TopTwips();
        }
        return tops;
    }
    static void release(QWidget* widget)
    {
        // The release lands at (2, 2) inside the widget, with the matching global point; the left
        // button is released and none remain held.
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the release at once, so its effect is visible on the next line.
        QCoreApplication::sendEvent(widget, &event);
    }

    // A contact picture in Pics/; its path.
    QString picture()
    {
        // mkpath creates the Pics folder under the program folder if it is missing.
        QDir().mkpath(env.programFolder() + u"/Pics"_s);
        // A 60 by 60 head-and-shoulders drawing; the second ellipse runs past the bottom edge.
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(QColor(0xd9, 0x8c, 0x3f));
        QPainter painter(&image);
        painter.setBrush(QColor(0xf5, 0xd0, 0xa9));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(30, 24), 13, 13);
        painter.drawEllipse(QPoint(30, 62), 24, 20);
        painter.end();
        const QString path = env.programFolder() + u"/Pics/ann.png"_s;
        image.save(path, "PNG");
        return path;
    }

    TestEnvironment env;
    frmMessenger popUp;
};

TEST_F(frmMessengerTest, TheWindowIsMadeAboveTheScreenOnTopAndWithoutFocus)
{
    // Load alone makes the window and shows it, still off the screen.
    popUp.Load();
    QWidget* window = popUp.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), u"frmMessenger"_s);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(window->windowType(), Qt::Tool); // not in the task bar
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->isVisible());
    // Placed wholly above the screen: top -190 with height 187 ends at -3.
    EXPECT_EQ(window->geometry(), QRect(0, -190, 176, 187));
    EXPECT_EQ(popUp.lblCallerName->text(), QString());
    EXPECT_EQ(popUp.lblCallerName->textFormat(), Qt::PlainText);
    EXPECT_EQ(popUp.imgContact->geometry(), QRect(40, 32, 89, 89));
    // A 1 ms animation tick and a 1 s close tick; neither runs until Display starts them.
    EXPECT_EQ(popUp.tmrAnimate->interval(), 1);
    EXPECT_EQ(popUp.tmrCloseAfter->interval(), 1000);
    EXPECT_FALSE(popUp.tmrAnimate->isActive() || popUp.tmrCloseAfter->isActive());
}

TEST_F(frmMessengerTest, WithoutAnimationDisplayPlacesItAndAClickDestroysIt)
{
    popUp.Load();
    // Without bAnimate, Display puts the window at (0, 0) at once.
    popUp.Display();
    EXPECT_EQ(popUp.window()->pos(), QPoint(0, 0));
    EXPECT_FALSE(popUp.tmrAnimate->isActive());
    // The title strip and the title do not react.
    release(popUp.lblTitle);
    // Neither the title strip nor the title closes it; the caller number does, and window() then
    // returns null.
    release(popUp.Picture1);
    EXPECT_TRUE(popUp.IsLoaded());
    release(popUp.lblCallerNumber);
    EXPECT_FALSE(popUp.IsLoaded());
    EXPECT_EQ(popUp.window(), nullptr);
    // Every other part closes it too.
    popUp.Display(); // made anew
    release(popUp.imgClose);
    EXPECT_FALSE(popUp.IsLoaded());
}

// A tray program shows a pop-up at every call for months: each closed one
// goes with everything it made.
TEST_F(frmMessengerTest, ClosedPopUpsLeaveNoWindowOrObjectBehind)
{
    // Each simulated call loads, shows, fills and closes a pop-up by a click, then delivers the
    // deferred deletes so objects freed with deleteLater are gone before counting.
    const auto call = [this](int n) {
        popUp.Load();
        popUp.Display();
        popUp.SetCallerName(u"Caller %1"_s.arg(n));
        popUp.SetCallerNumber(u"555%1"_s.arg(n));
        popUp.SetContact(u"Tom & Jerry"_s);
        release(popUp.lblCallerName);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Counts the application's top-level widgets and the pop-up's child objects.
    const auto alive = [this] {
        return std::pair(QApplication::topLevelWidgets().size(), popUp.findChildren<QObject*>().size());
    };
    call(1);
    ASSERT_FALSE(popUp.IsLoaded());
    // The baseline is taken after the first call, so only growth over the next 19 calls fails the
    // test.
    const auto afterOne = alive();
    for (int n = 2; n <= 20; ++n)
        call(n);
    EXPECT_EQ(alive(), afterOne);
}

TEST_F(frmMessengerTest, TheSlideInStepsByTheSpeedAndEndsAtZeroExactly)
{
    for (qint32 faster : {0, 50, 100}) {
        SCOPED_TRACE(faster);
        // The step per tick is faster + 50 twips: 50, 100 and 150 for the three cases.
        const qint64 step = faster + 50;
        popUp.Load();
        popUp.bAnimate = true;
        popUp.lAnimateFaster = faster;
        popUp.Display();
        EXPECT_EQ(popUp.sStat, u"ON"_s);
        // Display starts the slide with the top at -2805 twips.
        EXPECT_EQ(popUp.TopTwips(), -2805);
        const QList<qint64> tops = slide();
        ASSERT_FALSE(tops.isEmpty());
        EXPECT_EQ(tops.first(), -2805 + step);
        EXPECT_EQ(tops.last(), 0);
        // Whole steps while more than a step is left, then the edge.
        EXPECT_EQ(tops.size(), (2805 + step - 1) / step);
        EXPECT_EQ(popUp.window()->y(), 0);
        // Unloaded so the next speed starts from a freshly made window.
        popUp.Unload();
    }
}

TEST_F(frmMessengerTest, TheSlideOutOvershootsAndDestroysOneTickLater)
{
    popUp.Load();
    popUp.bAnimate = true;
    popUp.lAnimateFaster = 100;
    // bTest marks a preview; the test checks it is cleared when the window goes.
    popUp.bTest = true;
    popUp.Display();
    slide();
    // UnDisplay sets sStat to "OFF" and turns the slide upward.
    popUp.UnDisplay();
    EXPECT_EQ(popUp.sStat, u"OFF"_s);
    QList<qint64> tops;
    // Ticks until the window is destroyed, capped at 100.
    while (popUp.IsLoaded() && tops.size() < 100) {
        popUp.tmrAnimate_Timer();
        tops << popUp.TopTwips();
    }
    ASSERT_GE(tops.size(), 2);
    // 0 - 19 steps of 150 = -2850, past -2805; the next tick ends it there.
    EXPECT_EQ(tops.at(tops.size() - 2), -2850);
    EXPECT_EQ(tops.last(), -2805);
    EXPECT_FALSE(popUp.IsLoaded());
    EXPECT_FALSE(popUp.bTest); // a preview is over with its window
}

TEST_F(frmMessengerTest, ClosingMidSlideReversesFromWhereItIs)
{
    popUp.Load();
    popUp.bAnimate = true;
    popUp.Display();
    // With lAnimateFaster left unset, each tick moves 50 twips, so three ticks give -2805 + 150.
    for (int i = 0; i < 3; ++i)
        popUp.tmrAnimate_Timer();
    ASSERT_EQ(popUp.TopTwips(), -2805 + 150);
    popUp.UnDisplay();
    // The first tick after UnDisplay moves up 50 from where the window stood, -2655 to -2705.
    popUp.tmrAnimate_Timer();
    EXPECT_EQ(popUp.TopTwips(), -2805 + 100);
    // Shown again while sliding out: in again from above the screen.
    popUp.Display();
    EXPECT_EQ(popUp.TopTwips(), -2805);
    EXPECT_EQ(slide().last(), 0);
}

TEST_F(frmMessengerTest, TheCloseTimerCountsFromTheWindowsCreation)
{
    popUp.Load();
    popUp.bClose = true;
    // With lCloseAfter n, the window closes at tick n + 1: 0 closes at the first tick.
    popUp.lCloseAfter = 0;
    popUp.Display();
    EXPECT_TRUE(popUp.tmrCloseAfter->isActive());
    popUp.tmrCloseAfter_Timer();
    EXPECT_FALSE(popUp.IsLoaded()); // the first tick closes it

    // 3 closes at the fourth tick, counted across the second Display below.
    popUp.lCloseAfter = 3;
    popUp.Display();
    popUp.tmrCloseAfter_Timer();
    popUp.tmrCloseAfter_Timer();
    EXPECT_EQ(popUp.CloseTicks(), 2);
    // A second call while it is up: the count goes on.
    popUp.Display();
    popUp.tmrCloseAfter_Timer();
    EXPECT_TRUE(popUp.IsLoaded());
    popUp.tmrCloseAfter_Timer();
    EXPECT_FALSE(popUp.IsLoaded());

    // The real timer does it too, about a second after Display.
    popUp.lCloseAfter = 0;
    popUp.Display();
    // The real 1000 ms timer is given up to 3000 ms to close the window.
    EXPECT_TRUE(waitUntil([&] { return !popUp.IsLoaded(); }, 3000));
}

TEST_F(frmMessengerTest, ThePreviewShowsSampleTextsAndARealCallNoPicture)
{
    popUp.Load();
    // The picture is set before the preview; after Unload, a real call's new window has none.
    popUp.SetPicture(picture());
    ASSERT_FALSE(popUp.imgContact->pixmap().isNull());
    popUp.bTest = true;
    popUp.Display();
    EXPECT_EQ(popUp.lblContact->text(), u"Contact"_s);
    EXPECT_EQ(popUp.lblCallerName->text(), u"Caller Name"_s);
    EXPECT_EQ(popUp.lblCallerNumber->text(), u"Caller Number"_s);
    EXPECT_EQ(popUp.imgMain->toolTip(), u"A sample of the incoming-call window"_s);
    popUp.Unload();
    // Unload clears bTest along with the window.
    EXPECT_FALSE(popUp.bTest);

    popUp.Load();
    popUp.SetCallerName(u"Ann Lee"_s);
    popUp.Display();
    EXPECT_EQ(popUp.lblCallerName->text(), u"Ann Lee"_s);
    EXPECT_TRUE(popUp.imgContact->pixmap().isNull());
    EXPECT_EQ(popUp.imgMain->toolTip(), QString());
}

TEST_F(frmMessengerTest, ARingShowsOnlyWhatTheCallTold)
{
    // The preview's window is still up when the first ring comes.
    popUp.Load();
    popUp.bTest = true;
    popUp.Display();
    ASSERT_EQ(popUp.lblContact->text(), u"Contact"_s);
    // The real call Displays over the preview's still-open window, so the second Display must
    // clear the sample contact text.
    popUp.bTest = false;
    popUp.SetCallerName(u"UNKNOWN"_s);
    popUp.SetCallerNumber(u"UNKNOWN"_s);
    popUp.Display();
    EXPECT_EQ(popUp.lblContact->text(), QString()) << "no contact before the caller ID";
    EXPECT_EQ(popUp.lblCallerName->toolTip(), QString());
    // Without a picture neither the picture nor its frame shows.
    EXPECT_TRUE(popUp.Shape1->isHidden());
    EXPECT_TRUE(popUp.imgContact->isHidden());
    // A path to a missing file keeps the frame hidden.
    popUp.SetPicture(env.programFolder() + u"/Pics/none.png"_s);
    EXPECT_TRUE(popUp.Shape1->isHidden());
    popUp.SetPicture(picture());
    EXPECT_FALSE(popUp.Shape1->isHidden());
    EXPECT_FALSE(popUp.imgContact->isHidden());
    // The three lines start at one edge.
    EXPECT_EQ(popUp.lblContact->x(), popUp.lblCallerName->x());
    EXPECT_EQ(popUp.lblCallerNumber->x(), popUp.lblCallerName->x());
}

TEST_F(frmMessengerTest, ALongNameEndsInAnEllipsisWithTheWholeNameAsTooltip)
{
    popUp.Load();
    const QString name = u"Łukasiewicz-Wróblewska Przybyszewska-Ćwiklińska"_s;
    popUp.SetCallerName(name);
    popUp.SetCallerNumber(u"5551234"_s);
    popUp.Display();
    // The contact comes with the caller ID, once the window shows.
    popUp.SetContact(name);
    // Both name labels end in U+2026, fit their width and carry the whole name as tooltip; the
    // short number gets no tooltip.
    for (QLabel* label : {popUp.lblCallerName, popUp.lblContact}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        EXPECT_EQ(label->toolTip(), name);
    }
    EXPECT_EQ(popUp.lblCallerNumber->text(), u"5551234"_s);
    EXPECT_EQ(popUp.lblCallerNumber->toolTip(), QString());
}

TEST_F(frmMessengerTest, TheLookIsReadWhenTheWindowIsMade)
{
    // style, title, back and font are stored as Style, picTitle, picBG and picFont, a null pointer
    // deleting the value; personal is whether the Personal look applies, hiding imgMain and
    // imgTop.
    struct Case {
        const char* style;
        const char* title; // nullptr: not stored
        const char* back;
        const char* font;
        bool personal;
        QColor titleColour;
        QColor backColour;
        QColor fontColour;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, false, {}, {}, {}},
        {"personal", "255", "0", "16777215", false, {}, {}, {}},
        // No colour stored: the pop-up's own, never black on black.
        {"Personal", nullptr, nullptr, nullptr, true, kPopUpTitleColour, kPopUpBackColour, kPopUpTextColour},
        {"Personal", "255", "0", "16777215", true, Qt::red, Qt::black, Qt::white},
        {"Personal", "red", "", "65280", true, kPopUpTitleColour, kPopUpBackColour, Qt::green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style ? c.style : "none");
        const RegistryRoutines advanced = RegistryRoutines::forProduct(u"Events\\Advanced"_s);
        for (const auto& [name, value] : {std::pair{u"Style"_s, c.style}, std::pair{u"picTitle"_s, c.title},
                 std::pair{u"picBG"_s, c.back}, std::pair{u"picFont"_s, c.font}}) {
            // A value is stored or deleted; the delete's result is discarded.
            if (value)
                store(name, QString::fromLatin1(value));
            else
                (void)advanced.DeleteValue(name);
        }
        popUp.Load();
        EXPECT_EQ(popUp.imgMain->isHidden(), c.personal);
        EXPECT_EQ(popUp.imgTop->isHidden(), c.personal);
        if (c.personal) {
            EXPECT_EQ(popUp.Picture1->palette().color(QPalette::Window), c.titleColour);
            EXPECT_EQ(popUp.window()->palette().color(QPalette::Window), c.backColour);
            EXPECT_EQ(popUp.lblCallerName->palette().color(QPalette::WindowText), c.fontColour);
        }
        // A change while it is up waits for the next window.
        store(u"Style"_s, c.personal ? u"Default"_s : u"Personal"_s);
        popUp.Display();
        EXPECT_EQ(popUp.imgMain->isHidden(), c.personal);
        // Unloaded so that the next case's Load reads the settings anew.
        popUp.Unload();
    }
}

// For review: both looks with a caller, and the preview.
TEST_F(frmMessengerTest, Screenshots)
{
    const struct {
        const char* style;
        bool preview;
        const char* file;
    } shots[] = {
        {"Default", false, "caller-popup-default.png"},
        {"Personal", false, "caller-popup-personal.png"},
        {"Default", true, "caller-popup-preview.png"},
    };
    for (const auto& shot : shots) {
        // Style is stored before Load, since the look is read when the window is made.
        store(u"Style"_s, QString::fromLatin1(shot.style));
        popUp.Load();
        popUp.SetTitle(g_sTrans(802));
        // A real call has its name and number before Display; the preview gets none and shows its
        // sample texts.
        if (!shot.preview) {
            popUp.SetCallerName(u"Ann Lee"_s);
            popUp.SetCallerNumber(u"5551234"_s);
        }
        popUp.bTest = shot.preview;
        popUp.Display();
        // The contact and its picture come with the caller ID.
        if (!shot.preview) {
            popUp.SetContact(u"Ann Lee (work)"_s);
            popUp.SetPicture(picture());
        }
        // WidgetShots::save writes an image of the window under the given file name.
        EXPECT_TRUE(WidgetShots::save(popUp.window(), QString::fromLatin1(shot.file)));
        popUp.Unload();
    }
}

} // namespace

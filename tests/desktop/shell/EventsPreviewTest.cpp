#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/shell/frmMessenger.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/ScreenClick.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The events window shown as the main window shows it (modal), with the
// program's own caller pop-up for its previews.
class EventsPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        // The pop-up is shown at once and stays until clicked.
        const RegistryRoutines advanced = RegistryRoutines::forProduct(u"Events\\Advanced"_s);
        ASSERT_TRUE(advanced.setString(u"chkAnimate"_s, u"0"_s));
        ASSERT_TRUE(advanced.setString(u"chkClosePersonalAfrter"_s, u"0"_s));
        const RegistryRoutines incoming = RegistryRoutines::forProduct(u"Events\\TabInCommingCall"_s);
        ASSERT_TRUE(incoming.setString(u"chkICViewCD"_s, u"1"_s));
        ASSERT_TRUE(incoming.setString(u"cmbCallDisplayStyleIncomming"_s, u"0"_s));
        state.services.popUp = &popUp;
        state.bExiting = false;
        window = std::make_unique<frmEvents>(state, &client);
    }
    void TearDown() override
    {
        state.bExiting = true;
        window.reset();
        popUp.Unload();
        state.services.popUp = nullptr;
        ResetTranslation();
    }

    // Runs the window modally, as the main window does, with what a person
    // does meanwhile; true when the window closed.
    bool whileShown(const std::function<void()>& person)
    {
        bool done = false;
        QTimer::singleShot(0, window.get(), [&] {
            if (QTest::qWaitForWindowExposed(window.get()))
                person();
            done = true;
            // Whatever the person left open goes, so the test goes on.
            if (window->isVisible())
                window->cmdCancel_Click();
        });
        window->exec();
        return done;
    }

    // The preview of the caller pop-up, by the incoming-call page's link or
    // the advanced page's Test button; true when it shows.
    bool preview(QPushButton* button)
    {
        window->TabControl1->SelectTab(
            button == window->lblTry_IC ? u"IncommingCallEvents"_s : u"Advanced"_s);
        QTest::mouseClick(button, Qt::LeftButton);
        return waitUntil([&] { return popUp.IsLoaded() && popUp.window()->windowHandle()->isExposed(); });
    }

    // A click on the pop-up's caller name, where a person closes it.
    void clickThePopUp()
    {
        QLabel* name = popUp.lblCallerName;
        const QPoint at = name->mapToGlobal(name->rect().center());
        QString why;
        ASSERT_TRUE(clickOnScreen(popUp.window()->windowHandle(), at, &why)) << why.toStdString();
    }

    TestEnvironment env;
    ServiceClient client;
    DesktopState state;
    TestServices services{state};
    frmMessenger popUp;
    std::unique_ptr<frmEvents> window;
};

TEST_F(EventsPreviewTest, APreviewClosesOnAClickWhileTheWindowIsOpen)
{
    ASSERT_TRUE(whileShown([&] {
        for (QPushButton* button : {window->lblTry_IC, window->cndTest}) {
            SCOPED_TRACE(button->objectName().toStdString());
            ASSERT_TRUE(preview(button));
            QWidget* shown = popUp.window();
            EXPECT_EQ(shown->geometry().topLeft(), QPoint(0, 0));
            EXPECT_EQ(popUp.lblCallerName->text(), u"Caller Name");
            if (button == window->lblTry_IC) {
                EXPECT_TRUE(WidgetShots::save(
                    WidgetShots::grabWithOverlays(window.get(), {shown}), u"events-preview.png"_s));
            }
            clickThePopUp();
            EXPECT_TRUE(waitUntil([&] { return !popUp.IsLoaded(); }));
            EXPECT_TRUE(window->isVisible());
        }
    }));
}

TEST_F(EventsPreviewTest, APreviewClosesWithTheWindow)
{
    const std::pair<const char*, std::function<void(frmEvents&)>> closings[] = {
        {"OK", [](frmEvents& w) { QTest::mouseClick(w.cmdOK, Qt::LeftButton); }},
        {"Cancel", [](frmEvents& w) { QTest::mouseClick(w.cmdCancel, Qt::LeftButton); }},
        {"Escape", [](frmEvents& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"the close box", [](frmEvents& w) { w.close(); }},
    };
    for (const auto& [how, close] : closings) {
        for (QPushButton* button : {window->lblTry_IC, window->cndTest}) {
            SCOPED_TRACE(std::string(how) + ", " + button->objectName().toStdString());
            ASSERT_TRUE(whileShown([&] {
                ASSERT_TRUE(preview(button));
                close(*window);
                EXPECT_TRUE(window->isHidden());
            }));
            EXPECT_TRUE(waitUntil([&] { return !popUp.IsLoaded(); }));
            EXPECT_EQ(popUp.PreviewOwner(), nullptr);
        }
    }
}

// A call that comes while the window shows a preview takes the pop-up
// over: it is the caller's then, and stays when the window closes.
TEST_F(EventsPreviewTest, ACallsPopUpStaysWhenTheWindowCloses)
{
    ASSERT_TRUE(whileShown([&] {
        ASSERT_TRUE(preview(window->lblTry_IC));
        popUp.SetCallerName(u"Ann Lee"_s);
        popUp.Display();
        EXPECT_EQ(popUp.PreviewOwner(), nullptr);
        QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    }));
    ASSERT_TRUE(popUp.IsLoaded());
    EXPECT_TRUE(popUp.window()->isVisible());
    EXPECT_EQ(popUp.lblCallerName->text(), u"Ann Lee");
}

} // namespace

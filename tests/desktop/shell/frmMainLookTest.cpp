/*
 * Tests how the main window looks once it is built with the English translation, sized to its
 * default twips size and shown. SetUp constructs frmMain with the shell root's client and service
 * switch and the recording opener, and registers it as the state's main window before Load. The
 * tests then check that the toolbar fits without overflow, that icons are 32 by 32 with one button
 * height, that the line button reuses one cached picture per state, that panels and the list keep
 * room at the smallest size, that long names are elided with a tooltip, and that a right-to-left
 * translation mirrors the call pane. TearDown points the state back at root.windows before it
 * destroys the window.
 */
#include "desktop/foundation/DesktopState.h"
#include "desktop/shell/frmMain.h"
#include "platform/grid/vbalGrid.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The main window as a person first sees it: English texts, the designed
// size, the pictures of the icon theme.
class frmMainLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Defaults are installed before the translation is read, so later steps find the program
        // folder in place.
        env.installDefaults();
        // An ASSERT in SetUp ends the test before its body runs; LoadTranslation must report 0 for
        // the English file.
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        window = std::make_unique<frmMain>(state, root.client, root.serviceSwitch, opener, false);
        // Registered before Load, so the shared state points at this window for the whole of Load
        // and the test body.
        state.services.mainWindow = window.get();
        window->Load(false);
        // The designed size is kept in twips and converted to pixels here, so the window starts at
        // the size the layout was drawn for.
        window->resize(
            PixelsFromTwips(frmMain::kDefaultWidthTwips), PixelsFromTwips(frmMain::kDefaultHeightTwips));
        window->show();
        // Geometry and isVisible only reflect the real layout once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Repointing comes before the reset, because after reset the state would hold a pointer to
        // a destroyed window.
        state.services.mainWindow = &root.windows;
        window.reset();
        // The translation and both flags are global, so they are cleared for the next test; Load
        // can leave bMainHidden set.
        ResetTranslation();
        state.bStartingUp = false;
        state.bMainHidden = false;
    }
    // Maps the action at index in toolbar1Buttons to the widget the toolbar made for it; the
    // result is null if that widget is not a QToolButton.
    QToolButton* button(int index) const
    {
        return qobject_cast<QToolButton*>(
            window->cToolbar1->widgetForAction(window->toolbar1Buttons.at(index)));
    }
    // Finds Qt's toolbar extension button by its object name; the result is null while the toolbar
    // has no extension button.
    QToolButton* overflow() const
    {
        return window->cToolbar1->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
    }

    TestEnvironment env;
    ScriptedServiceManager manager;
    // Declared after manager, so it is built after the scripted manager and destroyed before it.
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordingWindows opener;
    ShellRoot root;
    DesktopState& state = root.state;
    // Declared last, so on fixture destruction the window goes first, before the opener, root and
    // overrides it was built with.
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(frmMainLook, AtTheDesignedSizeEveryButtonShowsAndNoOverflow)
{
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        QToolButton* b = button(i);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible());
        // right() is the last pixel column, so a button that ends exactly at the toolbar's edge
        // still passes.
        EXPECT_LE(b->geometry().right(), window->cToolbar1->width());
    }
    QToolButton* more = overflow();
    // A missing extension button and a hidden one both count as no overflow.
    EXPECT_TRUE(!more || !more->isVisible()) << "an overflow button with nothing behind it";
}

TEST_F(frmMainLook, TheToolbarsPicturesAreThemePicturesOfOneSize)
{
    // -1 marks that no height has been taken yet; the first button's height becomes the reference
    // for the rest.
    int height = -1;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(window->toolbar1Buttons.at(i)->text().toStdString());
        const QIcon icon = window->toolbar1Buttons.at(i)->icon();
        ASSERT_FALSE(icon.isNull());
        // The device-independent size keeps the check at 32 by 32 on high-DPI screens, where the
        // pixmap itself has more pixels.
        EXPECT_EQ(icon.pixmap(32, 32).deviceIndependentSize().toSize(), QSize(32, 32));
        // Labels under pictures of one size stand on one line.
        if (height < 0)
            height = button(i)->sizeHint().height();
        EXPECT_EQ(button(i)->sizeHint().height(), height);
    }
    for (QAction* folder : window->toolbar2Buttons) {
        SCOPED_TRACE(folder->text().toStdString());
        EXPECT_FALSE(folder->icon().isNull());
    }
    // The line button's picture follows the line.
    window->SetLineButtonImage(0);
    EXPECT_EQ(
        window->toolbar1Buttons.at(0)->icon().pixmap(32, 32).deviceIndependentSize().toSize(), QSize(32, 32));
}

// Every call's end reports the line's state: a new picture each time left
// its renderings in Qt's pixmap cache, and the desktop grew with every call.
TEST_F(frmMainLook, TheLineButtonShowsOnePictureForEachStateOverManyCalls)
{
    // Cache keys identify each QIcon's data; 20 rounds over the two states make 40 calls, which
    // must give exactly 2 distinct keys.
    QSet<qint64> pictures;
    for (int call = 0; call < 20; ++call) {
        for (const qint32 image : {0, 1}) {
            window->SetLineButtonImage(image);
            const QIcon icon = window->toolbar1Buttons.at(0)->icon();
            // Rendering each icon makes it go through the pixmap cache, as it would when painted.
            icon.pixmap(32, 32);
            pictures.insert(icon.cacheKey());
        }
    }
    EXPECT_EQ(pictures.size(), 2);
}

TEST_F(frmMainLook, AtItsSmallestNothingOverlapsAndTheListKeepsRoom)
{
    // 200 by 150 is below the minimum, so after the events are processed the window should sit at
    // kMinimumWidth by kMinimumHeight.
    window->resize(200, 150);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), QSize(frmMain::kMinimumWidth, frmMain::kMinimumHeight));
    QList<QRect> panels;
    for (const char* name : {"panel1", "panel2", "panel3"}) {
        auto* panel = window->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(panel, nullptr);
        // An empty label can have an empty rectangle, and QRect::intersects is false for an empty
        // rect, so empty panels get "x" to make the overlap checks meaningful.
        panel->setText(panel->text().isEmpty() ? u"x"_s : panel->text());
        panels << panel->geometry();
    }
    QApplication::processEvents();
    EXPECT_FALSE(panels[0].intersects(panels[1]));
    EXPECT_FALSE(panels[1].intersects(panels[2]));
    EXPECT_GE(window->vbalGrid1->height(), 100);
}

TEST_F(frmMainLook, ALongNameStaysInsideThePaneWithTheWholeNameAsTooltip)
{
    // A name too long for the contact column at either width tested.
    const QString name = u"Łukasiewicz-Wróblewska Przybyszewska-Ćwiklińska of Kraków"_s;
    window->SetCallDetail(LineEventSurfaces::Detail::ContactName, name);
    window->SetCallDetail(LineEventSurfaces::Detail::CallerName, name);
    // Checked at the default pixel width and at the minimum width.
    for (const int width : {PixelsFromTwips(frmMain::kDefaultWidthTwips), frmMain::kMinimumWidth}) {
        SCOPED_TRACE(width);
        window->resize(width, window->height());
        QApplication::processEvents();
        QLabel* contact = window->lblMainContactName;
        EXPECT_LE(contact->geometry().right(), window->PicCallDetails->width());
        EXPECT_LE(contact->geometry().right(), window->imgMainCallerPic->x());
        // U+2026 is the horizontal ellipsis, which shows the text was cut.
        EXPECT_TRUE(contact->text().endsWith(QChar(0x2026))) << contact->text().toStdString();
        // The tooltip carries the whole name whenever the shown text is shortened.
        EXPECT_EQ(contact->toolTip(), name);
        QLabel* caller = window->lblMainCallerName;
        // The caller column must end before the contact column starts.
        EXPECT_LE(caller->geometry().right(), contact->x());
        EXPECT_EQ(caller->toolTip(), name);
    }
    window->SetCallDetail(LineEventSurfaces::Detail::ContactName, u"Ann"_s);
    EXPECT_EQ(window->lblMainContactName->text(), u"Ann"_s);
    // A name that fits shows in full and leaves the tooltip empty.
    EXPECT_EQ(window->lblMainContactName->toolTip(), QString());
}

TEST_F(frmMainLook, RightToLeftThePaneReadsFromTheRightEdgeAtEveryWidth)
{
    // Same order as TearDown: repoint the state, drop the English window, then clear the
    // translation before a new one loads.
    state.services.mainWindow = &root.windows;
    window.reset();
    ResetTranslation();
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
    const QString rtl = env.programFolder() + u"/Trans/Rtl.txt"_s;
    // The file is written into the program's Trans folder and then loaded in place of English.
    ASSERT_TRUE(LayoutChecks::writeEnglish(rtl, u"RTL"_s, false));
    ASSERT_EQ(LoadTranslation(rtl), 0);
    window = std::make_unique<frmMain>(state, root.client, root.serviceSwitch, opener, false);
    state.services.mainWindow = window.get();
    window->Load(false);
    // No resize here, because the loop sets each width in turn.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->SetCallDetail(LineEventSurfaces::Detail::Date, u"12/10/2026"_s);
    window->SetCallDetail(LineEventSurfaces::Detail::CallerName, u"Ann Lee"_s);
    window->SetCallDetail(LineEventSurfaces::Detail::ContactName, u"Przybyszewska-Ćwiklińska of Kraków"_s);
    // Default, minimum and a wide 900 pixels, so the mirroring is checked at more than one size.
    for (const int width : {PixelsFromTwips(frmMain::kDefaultWidthTwips), frmMain::kMinimumWidth, 900}) {
        SCOPED_TRACE(width);
        window->resize(width, window->height());
        QApplication::processEvents();
        const int pane = window->PicCallDetails->width();
        // The pane spans the full window width, so its width is also the window's.
        ASSERT_EQ(pane, window->width());
        const QRect date = window->lblMainDate->geometry();
        const QRect caller = window->lblMainCallerName->geometry();
        const QRect contact = window->lblMainContactName->geometry();
        const QRect picture = window->imgMainCallerPic->geometry();
        // Each column starts where it starts left to right, counted from the right.
        EXPECT_EQ(date.right(), pane - 1 - PixelsFromTwips(240));
        // For a pane w pixels wide, the rightmost column is w - 1, so a column whose left-to-right
        // offset is 2280 twips must end at w - 1 minus that offset in pixels.
        EXPECT_EQ(caller.right(), pane - 1 - PixelsFromTwips(2280));
        EXPECT_EQ(contact.right(), pane - 1 - PixelsFromTwips(5040));
        EXPECT_EQ(picture.right(), pane - 1 - PixelsFromTwips(7440));
        EXPECT_GT(contact.left(), picture.right()) << "the long name stops short of the picture";
        // The list reaches the window's right edge in right-to-left layouts as well.
        EXPECT_EQ(window->vbalGrid1->geometry().right(), window->width() - 1);
    }
}

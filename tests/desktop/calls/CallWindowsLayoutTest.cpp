/*
 * Checks the layout of the dialer, journal, call details and date picker windows under three
 * English translations: left to right, right to left, and one with longer texts. Each window is
 * opened at its drawn size and checked with LayoutChecks for misplaced or cut widgets. The
 * right-to-left run is opened at the size of the left-to-right run, so positions can be compared
 * as mirrored within 2 pixels. Screenshots are saved with WidgetShots. The journal and panel
 * fixtures derive from the dialer fixture to reuse its translation switching and teardown.
 */
#include "desktop/calls/CallsList.h"
#include "desktop/calls/frmCallDetails.h"
#include "desktop/calls/frmDater.h"
#include "desktop/calls/frmDialer.h"
#include "desktop/calls/frmLog.h"
#include "desktop/contacts/ClickLabel.h"

#include "common/ContactRecord.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/model/mdlCallStore.h"
#include "platform/grid/vbalGrid.h"
#include "platform/widgets/KeyedPopupMenu.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/support/CallDays.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <QPointer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class frmDialerLayoutTest : public CallWindowsFixture {
protected:
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        // A Data folder in the program folder is created before any window opens.
        QDir(env.programFolder()).mkpath(u"Data"_s);
    }
    void TearDown() override
    {
        // The dialer is destroyed before the base TearDown resets the translation.
        dialer.reset();
        CallWindowsFixture::TearDown();
    }

    void useEnglish(const QString& direction, bool longer)
    {
        // The current translation is reset before the layout translation is written and loaded,
        // which must return 0.
        ResetTranslation();
        const QString path = m_texts.filePath(u"Layout.txt"_s);
        ASSERT_TRUE(LayoutChecks::writeEnglish(path, direction, longer));
        ASSERT_EQ(LoadTranslation(path), 0);
    }

    frmDialer& open(QSize size = {})
    {
        dialer = std::make_unique<frmDialer>(state, &client);
        // A default QSize is invalid, so the window keeps its own size unless a size is given.
        if (size.isValid())
            dialer->resize(size);
        dialer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialer.get()));
        // Activating the layout settles geometry before the test reads it.
        dialer->layout()->activate();
        return *dialer;
    }

    ServiceClient client;
    std::unique_ptr<frmDialer> dialer;
};

TEST_F(frmDialerLayoutTest, StartsAtItsDrawnSizeAndResizes)
{
    useEnglish(u"LTR"_s, false);
    frmDialer& f = open();
    EXPECT_EQ(f.size(), QSize(194, 284));
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-dialer-en.png"_s));
    // The lamps stay on their buttons, at the trailing end.
    for (auto [lamp, button] : {std::pair{f.Picture1, f.cndSend}, std::pair{f.Picture2, f.cmdEnd}}) {
        EXPECT_TRUE(button->geometry().contains(lamp->geometry())) << lamp->objectName().toStdString();
        EXPECT_GT(lamp->geometry().center().x(), button->geometry().center().x());
    }
    f.resize(300, 400);
    f.layout()->activate();
    EXPECT_EQ(f.size(), QSize(300, 400));
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    // At a height of 400 the last pixel row is 399, so the status bar must sit at the bottom and
    // span the full width.
    EXPECT_EQ(f.vbalStatusBar1->geometry().bottom(), 399);
    EXPECT_EQ(f.vbalStatusBar1->width(), 300);
}

TEST_F(frmDialerLayoutTest, RightToLeftMirrorsKeypadAndLamps)
{
    useEnglish(u"LTR"_s, false);
    frmDialer& ltr = open();
    const QSize size = ltr.size();
    const QRect one = ltr.findChild<QPushButton*>(u"cmd1"_s)->geometry();
    const QRect lamp = ltr.Picture1->geometry();
    dialer.reset();

    useEnglish(u"RTL"_s, false);
    // The window is opened at the left-to-right size so that x positions can be mirrored across
    // the same width.
    frmDialer& rtl = open(size);
    ASSERT_EQ(rtl.size(), size);
    EXPECT_NEAR(rtl.findChild<QPushButton*>(u"cmd1"_s)->x(), LayoutChecks::mirroredX(one, size.width()), 2);
    EXPECT_NEAR(rtl.Picture1->x(), LayoutChecks::mirroredX(lamp, size.width()), 2);
    EXPECT_EQ(LayoutChecks::misplaced(&rtl), QStringList());
    EXPECT_TRUE(WidgetShots::save(&rtl, u"layout-dialer-rtl.png"_s));
}

// The longer translation must leave no text cut and nothing misplaced at the drawn size.
TEST_F(frmDialerLayoutTest, TextsHalfAsLongAgainAreNotCut)
{
    useEnglish(u"LTR"_s, true);
    frmDialer& f = open();
    EXPECT_EQ(LayoutChecks::cut(&f), QStringList());
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-dialer-long.png"_s));
}

} // namespace

namespace {

// The journal viewer, in the same three translations.
class frmLogLayoutTest : public frmDialerLayoutTest {
protected:
    // Opens the journal the same way open() opens the dialer.
    frmLog& openLog(QSize size = {})
    {
        log = std::make_unique<frmLog>(state.services);
        if (size.isValid())
            log->resize(size);
        log->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(log.get()));
        log->layout()->activate();
        return *log;
    }
    void TearDown() override
    {
        // The journal is destroyed before the dialer fixture's teardown.
        log.reset();
        frmDialerLayoutTest::TearDown();
    }

    std::unique_ptr<frmLog> log;
};

TEST_F(frmLogLayoutTest, StartsAtItsDrawnSizeAndMirrorsAsAWhole)
{
    useEnglish(u"LTR"_s, false);
    frmLog& ltr = openLog();
    EXPECT_EQ(ltr.size(), QSize(640, 440));
    EXPECT_EQ(LayoutChecks::misplaced(&ltr), QStringList());
    EXPECT_TRUE(WidgetShots::save(&ltr, u"layout-log-en.png"_s));
    const QSize size = ltr.size();
    const QRect files = ltr.List1->geometry();
    // The delete button is compared in window coordinates, not its parent's.
    const QRect remove = LayoutChecks::inWindow(ltr.cmdDelete);
    log.reset();

    useEnglish(u"RTL"_s, false);
    frmLog& rtl = openLog(size);
    ASSERT_EQ(rtl.size(), size);
    EXPECT_NEAR(rtl.List1->x(), LayoutChecks::mirroredX(files, size.width()), 2);
    EXPECT_NEAR(LayoutChecks::inWindow(rtl.cmdDelete).x(), LayoutChecks::mirroredX(remove, size.width()), 2);
    EXPECT_EQ(LayoutChecks::misplaced(&rtl), QStringList());
    EXPECT_TRUE(WidgetShots::save(&rtl, u"layout-log-rtl.png"_s));
}

TEST_F(frmLogLayoutTest, TextsHalfAsLongAgainAreNotCut)
{
    useEnglish(u"LTR"_s, true);
    frmLog& f = openLog();
    EXPECT_EQ(LayoutChecks::cut(&f), QStringList());
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-log-long.png"_s));
}

} // namespace

namespace {

// The call details window over one call of a contact, and the date picker
// of a bare call list, in the same three translations.
class CallPanelsLayoutTest : public frmDialerLayoutTest {
public:
    void SetUp() override
    {
        // Sets up one call from Ann Lee on kDay and a contact with the same name and number,
        // stored as contact 1.
        frmDialerLayoutTest::SetUp();
        SetCallsHeaders(grid, CallGrid::Main);
        writeDay(kDay, {storedCall(u"Ann Lee"_s, u"555-1"_s, u"10:01:00"_s)});
        ContactRecord ann;
        ann.ContactName = u"Ann Lee"_s;
        ann.CallerNumber = u"555-1"_s;
        ASSERT_EQ(AddContactRecord(ann), 1);
        for (int n = 0; n < 4; ++n)
            buttons << new QAction(&owner);
        list = std::make_unique<CallsList>(state, owner, grid, buttons, menu, [] {});
    }
    void TearDown() override
    {
        // The dater is built on *list, so it is deleted before list is reset.
        details.reset();
        delete dater.data();
        list.reset();
        frmDialerLayoutTest::TearDown();
    }

    frmCallDetails& openDetails(QSize size = {})
    {
        details.reset();
        // The day is reloaded and row 1 selected each time, so the details always show the single
        // call.
        LoadDayCalls(CallGridOf(grid).model(), kDay);
        grid.SetRedraw(true);
        grid.SetSelectedRow(1);
        details = std::make_unique<frmCallDetails>(state, windows);
        details->SetGrid(&grid);
        return *static_cast<frmCallDetails*>(LayoutChecks::shown(details.get(), size));
    }

    frmDater& openDater(QSize size = {})
    {
        // A QPointer reads null once its window is gone, and deleting null does nothing.
        delete dater.data();
        dater = new frmDater(*list, nullptr);
        // Form_Load fills the picker before it is shown.
        dater->Form_Load();
        return *static_cast<frmDater*>(LayoutChecks::shown(dater.data(), size));
    }

    QWidget owner;
    vbalGrid grid;
    QList<QAction*> buttons;
    KeyedPopupMenu menu;
    std::unique_ptr<CallsList> list;
    std::unique_ptr<frmCallDetails> details;
    QPointer<frmDater> dater;
};

TEST_F(CallPanelsLayoutTest, DetailsStartAtTheirDrawnSizeWithCaptionsLevelWithTheirValues)
{
    useEnglish(u"LTR"_s, false);
    frmCallDetails& f = openDetails();
    EXPECT_EQ(f.size(), QSize(560, 320));
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    ASSERT_TRUE(f.lblContactInf->isVisible());
    // The same checks run at the drawn size and again after growing to 800 × 500.
    for (int grow = 0; grow < 2; ++grow) {
        SCOPED_TRACE(grow);
        const auto level = [](QWidget* a, QWidget* b) {
            return LayoutChecks::inWindow(a).y() == LayoutChecks::inWindow(b).y();
        };
        EXPECT_TRUE(level(f.lblFrom, f.lblFromInf));
        EXPECT_TRUE(level(f.lblReceive, f.lblReceiveInf));
        EXPECT_TRUE(level(f.lblNotes, f.txtNote));
        EXPECT_TRUE(level(f.lblContact, f.lblContactInf));
        // Captions, values, picture, from the leading edge.
        EXPECT_LT(f.tabTitels->geometry().right(), f.tabDetails->x());
        EXPECT_LT(f.tabDetails->geometry().right(), f.tabContactPic->x());
        f.resize(800, 500);
        f.layout()->activate();
    }
    // The note takes what the window grows by; the picture keeps its size.
    EXPECT_EQ(f.size(), QSize(800, 500));
    EXPECT_EQ(f.tabContactPic->size(), QSize(132, 148));
    // The note must have grown by more than the 150 pixels the window grew in height.
    EXPECT_GT(f.txtNote->height(), 156 + 150);
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
}

TEST_F(CallPanelsLayoutTest, DetailsWithoutAContactKeepTheNoteWhereItWas)
{
    useEnglish(u"LTR"_s, false);
    const QRect withContact = openDetails().txtNote->geometry();
    // Without a contact the contact row is hidden, but the note must keep the geometry it had with
    // a contact.
    ASSERT_TRUE(DeleteContactRecord(1));
    frmCallDetails& f = openDetails();
    EXPECT_FALSE(f.lblContactInf->isVisible());
    EXPECT_EQ(f.txtNote->geometry(), withContact);
}

TEST_F(CallPanelsLayoutTest, RightToLeftMirrorsBothWindowsAsAWhole)
{
    struct Case {
        const char* name;
        std::function<QWidget*(CallPanelsLayoutTest&, QSize)> open;
    };
    const Case cases[] = {
        {"details", [](CallPanelsLayoutTest& t, QSize size) -> QWidget* { return &t.openDetails(size); }},
        {"dater", [](CallPanelsLayoutTest& t, QSize size) -> QWidget* { return &t.openDater(size); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useEnglish(u"LTR"_s, false);
        QWidget* ltr = c.open(*this, {});
        const QSize size = ltr->size();
        // places records each widget's rectangle in the left-to-right window, for comparison by
        // unmirrored.
        const QMap<QString, QRect> places = LayoutChecks::places(ltr);
        ASSERT_FALSE(places.isEmpty());
        // Each left-to-right window is closed before the right-to-left one opens.
        ltr->close();

        useEnglish(u"RTL"_s, false);
        QWidget* rtl = c.open(*this, size);
        ASSERT_EQ(rtl->size(), size);
        EXPECT_EQ(rtl->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(LayoutChecks::unmirrored(places, rtl, size.width()), QStringList());
        EXPECT_EQ(LayoutChecks::misplaced(rtl), QStringList());
        EXPECT_TRUE(WidgetShots::save(rtl, u"layout-%1-rtl.png"_s.arg(QLatin1String(c.name))));
        rtl->close();
    }
}

TEST_F(CallPanelsLayoutTest, TextsHalfAsLongAgainAreNotCut)
{
    useEnglish(u"LTR"_s, true);
    frmCallDetails& f = openDetails();
    EXPECT_EQ(LayoutChecks::cut(&f), QStringList());
    EXPECT_EQ(LayoutChecks::misplaced(&f), QStringList());
    EXPECT_TRUE(WidgetShots::save(&f, u"layout-details-long.png"_s));
    // The date picker must also hold the longer texts at its own drawn size.
    frmDater& d = openDater();
    EXPECT_EQ(LayoutChecks::cut(&d), QStringList());
    EXPECT_EQ(LayoutChecks::misplaced(&d), QStringList());
}

} // namespace

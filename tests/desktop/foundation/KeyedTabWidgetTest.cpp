/*
 * Tests KeyedTabWidget, whose tabs carry a caption, an index into an image list and a string key.
 * TabClick is expected to carry the one-based tab number both for mouse clicks and for SelectTab
 * by key, including when that tab is already in front. An index of -1 or one past the image list
 * gives no icon. A handler receiving TabClick must already see its tab as current, so that the
 * page it shows gets laid out, and a right-to-left layout must put the first tab on the right.
 */
#include "desktop/foundation/KeyedTabWidget.h"
#include "tests/support/widgets/LayoutChecks.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(KeyedTabWidgetTest, ClicksAndSelectionsByCodeRaiseTheTabNumber)
{
    KeyedTabWidget strip;
    strip.setImageList({strip.style()->standardIcon(QStyle::SP_DirIcon)});
    strip.AddTab(new QWidget, u"One"_s, -1, u"General"_s);
    strip.AddTab(new QWidget, u"Two"_s, 0, u"Events"_s);
    strip.AddTab(new QWidget, u"Three"_s, 7, u"Notes"_s); // no such icon: none
    strip.resize(300, 200);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    EXPECT_TRUE(strip.tabBar()->tabIcon(0).isNull());
    EXPECT_FALSE(strip.tabBar()->tabIcon(1).isNull());
    EXPECT_TRUE(strip.tabBar()->tabIcon(2).isNull());

    QSignalSpy clicks(&strip, &KeyedTabWidget::TabClick);
    strip.SelectTab(u"Notes"_s);
    strip.SelectTab(u"Notes"_s); // the tab in front: raised again
    strip.SelectTab(u"notes"_s); // keys are exact: nothing
    // Both clicks land on tab index 1, "Events"; the second finds it already in front and still
    // raises the signal.
    QTest::mouseClick(strip.tabBar(), Qt::LeftButton, {}, strip.tabBar()->tabRect(1).center());
    QTest::mouseClick(strip.tabBar(), Qt::LeftButton, {}, strip.tabBar()->tabRect(1).center());
    QList<int> numbers;
    for (const QList<QVariant>& click : clicks)
        numbers << click.value(0).toInt();
    // One-based numbers: "Notes" sits at index 2 and is raised as 3, twice; the case-mismatched
    // key adds nothing; the clicks on "Events" give 2 and 2.
    EXPECT_EQ(numbers, (QList<int>{3, 3, 2, 2}));
    // SelectedKey gives the key, not the caption "Two".
    EXPECT_EQ(strip.SelectedKey(), u"Events");
    EXPECT_EQ(strip.currentIndex(), 1);
}

// The windows' handlers show the clicked page themselves, as the tab strip
// they were written for wanted; a page shown before its tab is in front
// never got the page area.
TEST(KeyedTabWidgetTest, AClickIsRaisedWithItsTabInFrontAndItsPageLaidOut)
{
    KeyedTabWidget tabs;
    QList<QWidget*> pages;
    for (const QString& key : {u"General"_s, u"Events"_s, u"Notes"_s}) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLineEdit(page));
        layout->addStretch(1);
        pages << page;
        tabs.AddTab(page, key, -1, key);
    }
    QList<int> inFront;
    QObject::connect(&tabs, &KeyedTabWidget::TabClick, [&](int tab) {
        // Recording currentIndex() + 1 inside the handler shows whether the clicked tab was
        // already current when the signal came.
        inFront << tabs.currentIndex() + 1;
        for (QWidget* page : pages)
            page->setVisible(false);
        // The signal's number is one-based, so tab 1 is pages[0].
        pages[tab - 1]->setVisible(true);
    });
    tabs.resize(300, 200);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    for (int tab : {2, 3, 3, 1}) {
        SCOPED_TRACE(tab);
        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(tab - 1).center());
        // The clicked page must come back from the layout check with no entries, for a repeated
        // click (3, 3) as well.
        EXPECT_EQ(LayoutChecks::unshownPage(&tabs, pages[tab - 1]), QStringList());
    }
    EXPECT_EQ(inFront, (QList<int>{2, 3, 3, 1}));
}

TEST(KeyedTabWidgetTest, RightToLeftMirrorsTheTabsWithTheirPages)
{
    KeyedTabWidget tabs;
    tabs.setLayoutDirection(Qt::RightToLeft);
    tabs.AddTab(new QWidget, u"One"_s, -1, u"General"_s);
    tabs.AddTab(new QWidget, u"Two"_s, -1, u"Events"_s);
    tabs.resize(300, 200);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    // The first tab stands rightmost, as the page's controls do.
    EXPECT_GT(tabs.tabBar()->tabRect(0).x(), tabs.tabBar()->tabRect(1).x());
    // The first tab's right edge, mapped into the widget, lies past its middle, so the bar itself
    // sits on the right and not only its tabs in reverse order.
    EXPECT_GT(tabs.tabBar()->mapTo(&tabs, tabs.tabBar()->tabRect(0).topRight()).x(), tabs.width() / 2);
}

} // namespace

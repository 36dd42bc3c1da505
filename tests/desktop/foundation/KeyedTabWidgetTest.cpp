#include "desktop/foundation/KeyedTabWidget.h"

#include <QSignalSpy>
#include <QStyle>
#include <QTabBar>
#include <QTest>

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
    QTest::mouseClick(strip.tabBar(), Qt::LeftButton, {}, strip.tabBar()->tabRect(1).center());
    QTest::mouseClick(strip.tabBar(), Qt::LeftButton, {}, strip.tabBar()->tabRect(1).center());
    QList<int> numbers;
    for (const QList<QVariant>& click : clicks)
        numbers << click.value(0).toInt();
    EXPECT_EQ(numbers, (QList<int>{3, 3, 2, 2}));
    EXPECT_EQ(strip.SelectedKey(), u"Events");
    EXPECT_EQ(strip.currentIndex(), 1);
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
    EXPECT_GT(tabs.tabBar()->mapTo(&tabs, tabs.tabBar()->tabRect(0).topRight()).x(), tabs.width() / 2);
}

} // namespace

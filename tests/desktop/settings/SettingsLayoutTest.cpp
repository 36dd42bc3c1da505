/*
 * Opens each settings window through its real constructor and checks what the layout helpers
 * report: nothing misplaced at the natural size or at one and a half times it, buttons and the
 * first tab mirrored under a right-to-left translation, and no text cut when strings are longer.
 * cases() pairs a name with an opener. Openers other than events hand their new window to keep(),
 * while the events window comes from the fixture's reload(). Each case shows its window, checks
 * it, saves a screenshot and closes it before the next.
 */
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/settings/frmAccess.h"
#include "desktop/settings/frmForward.h"
#include "desktop/settings/frmMailDetails.h"
#include "desktop/settings/frmSmtp.h"
#include "tests/desktop/settings/frmEventsFixture.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The settings windows built with layouts, as their openers make them.
class SettingsLayoutTest : public frmEventsFixture {
protected:
    void TearDown() override
    {
        // The kept window is deleted before the fixture's own teardown runs.
        owned.reset();
        frmEventsFixture::TearDown();
    }

    void useEnglish(const QString& direction, bool longer)
    {
        // The previous translation is dropped before the new file is written and loaded.
        ResetTranslation();
        const QString path = env.programFolder() + u"/Trans/Layout.txt"_s;
        ASSERT_TRUE(LayoutChecks::writeEnglish(path, direction, longer));
        ASSERT_EQ(LoadTranslation(path), 0);
    }

    struct Case {
        const char* name;
        std::function<QWidget*(SettingsLayoutTest&)> open;
    };
    static QList<Case> cases()
    {
        return {
            {"access",
                [](SettingsLayoutTest& t) { return t.keep(new frmAccess(t.state.services, &t.client)); }},
            {"events", [](SettingsLayoutTest& t) { return static_cast<QWidget*>(&t.reload()); }},
            {"forward",
                [](SettingsLayoutTest& t) {
                    return t.keep(new frmForward(t.state.services, t.state.stores, nullptr));
                }},
            {"maildetails",
                [](SettingsLayoutTest& t) { return t.keep(new frmMailDetails(t.state.services)); }},
            {"smtp", [](SettingsLayoutTest& t) { return t.keep(new frmSmtp(t.state.services)); }},
        };
    }

    QWidget* keep(QWidget* window)
    {
        // Deletes the window kept for the previous case, so only one built here is alive at a
        // time.
        owned.reset(window);
        return window;
    }

    static QRect rectOf(QWidget* window, const char* name)
    {
        auto* child = window->findChild<QWidget*>(QLatin1String(name));
        // An empty rect when the window has no child of that name.
        return child ? LayoutChecks::inWindow(child) : QRect();
    }

    // The first tab's place in the window; empty without tabs.
    static QRect firstTab(QWidget* window)
    {
        // Only the first tab widget found counts.
        auto* tabs = window->findChild<KeyedTabWidget*>();
        if (!tabs)
            return {};
        // The rect of tab 0 is in tab-bar coordinates, so only its corner is mapped into the
        // window.
        return QRect(tabs->tabBar()->mapTo(window, tabs->tabBar()->tabRect(0).topLeft()),
            tabs->tabBar()->tabRect(0).size());
    }

    std::unique_ptr<QWidget> owned;
};

TEST_F(SettingsLayoutTest, WindowsResizeWithTheirControlsInsideAndApart)
{
    useEnglish(u"LTR"_s, false);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QWidget* window = LayoutChecks::shown(c.open(*this));
        EXPECT_EQ(LayoutChecks::misplaced(window), QStringList());
        EXPECT_TRUE(WidgetShots::save(window, u"layout-%1-en.png"_s.arg(QLatin1String(c.name))));
        const QSize start = window->size();
        // Grows both sides by half, e.g. 400x300 to 600x450, and activates the layout so the
        // children move before they are checked.
        window->resize(start * 3 / 2);
        window->layout()->activate();
        EXPECT_EQ(window->size(), start * 3 / 2);
        EXPECT_EQ(LayoutChecks::misplaced(window), QStringList());
        // OK keeps to the bottom edge as the window grows.
        EXPECT_GT(rectOf(window, "cmdOK").y(), start.height() * 5 / 4);
        window->close();
    }
}

TEST_F(SettingsLayoutTest, RightToLeftMirrorsTheWindowAsAWhole)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Reloaded for every case because the previous case ended on the RTL translation.
        useEnglish(u"LTR"_s, false);
        QWidget* window = LayoutChecks::shown(c.open(*this));
        const QSize size = window->size();
        const QRect ok = rectOf(window, "cmdOK");
        const QRect cancel = rectOf(window, "cmdCancel");
        const QRect tab = firstTab(window);
        window->close();

        useEnglish(u"RTL"_s, false);
        // Shown at the left-to-right size so the mirrored positions are comparable; they may
        // differ by up to 3 pixels.
        window = LayoutChecks::shown(c.open(*this), size);
        ASSERT_EQ(window->size(), size);
        EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
        EXPECT_NEAR(rectOf(window, "cmdOK").x(), LayoutChecks::mirroredX(ok, size.width()), 3);
        EXPECT_NEAR(rectOf(window, "cmdCancel").x(), LayoutChecks::mirroredX(cancel, size.width()), 3);
        // Only windows that had a tab in the left-to-right run have their tab checked.
        if (tab.isValid()) {
            EXPECT_NEAR(firstTab(window).x(), LayoutChecks::mirroredX(tab, size.width()), 3);
        }
        EXPECT_EQ(LayoutChecks::misplaced(window), QStringList());
        EXPECT_TRUE(WidgetShots::save(window, u"layout-%1-rtl.png"_s.arg(QLatin1String(c.name))));
        window->close();
    }
}

TEST_F(SettingsLayoutTest, TextsHalfAsLongAgainAreNotCut)
{
    // Every string is longer, and the check is that no control clips its text.
    useEnglish(u"LTR"_s, true);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QWidget* window = LayoutChecks::shown(c.open(*this));
        EXPECT_EQ(LayoutChecks::cut(window), QStringList());
        EXPECT_EQ(LayoutChecks::misplaced(window), QStringList());
        EXPECT_TRUE(WidgetShots::save(window, u"layout-%1-long.png"_s.arg(QLatin1String(c.name))));
        window->close();
    }
}

} // namespace

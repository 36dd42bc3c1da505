#include "desktop/foundation/DesktopState.h"
#include "desktop/settings/CallerPopUp.h"
#include "desktop/shell/DesktopWindows.h"
#include "desktop/shell/frmMain.h"
#include "desktop/shell/frmMessenger.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Qt's own texts (those its widgets translate) half as long again, as the
// padded text table makes the program's own.
class LongerTexts : public QTranslator {
public:
    QString translate(
        const char* context, const char* source, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // The program's own texts come padded from its table.
        if (qstrcmp(context, TranslationTable::kContext) == 0)
            return {};
        const QString text = QString::fromUtf8(source);
        return text.isEmpty() ? text : text + QString((text.size() + 1) / 2, u'w');
    }
    bool isEmpty() const override { return false; }
};

enum class Look { English, RightToLeft, Longer };

// Every window of the desktop, as --window NAME opens it and the main window
// as the program shows it, in English, read right to left and with every
// text half as long again. Screenshots: en-NAME.png, rtl-NAME.png,
// long-NAME.png.
class DesktopWindowsLook : public ::testing::Test {
protected:
    // First: the windows below hold it until they go.
    ShellRoot root;
    DesktopState& state = root.state;
    void SetUp() override
    {
        env.installDefaults();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
        writeDay(kDay, {storedCall(u"Ann Lee"_s, u"555-0101"_s, u"08:15:42"_s)});
        writeLast({u"1:"_s + kDay});
        state.services.popUp = &popUp;
    }
    void TearDown() override
    {
        qApp->removeTranslator(&longer);
        state.services.popUp = &root.popUp;
        ResetTranslation();
        state.bExiting = false;
        state.bStartingUp = false;
        state.bMainHidden = false;
    }

    void use(Look look)
    {
        ResetTranslation();
        qApp->removeTranslator(&longer);
        const QString path = env.programFolder() + u"/Trans/Look.txt"_s;
        ASSERT_TRUE(LayoutChecks::writeEnglish(
            path, look == Look::RightToLeft ? u"RTL"_s : u"LTR"_s, look == Look::Longer));
        ASSERT_EQ(LoadTranslation(path), 0);
        if (look == Look::Longer)
            qApp->installTranslator(&longer);
    }

    QStringList windows() const { return registry.names() << u"frmMain"_s; }

    // Windows whose texts are fixed English, so a translation leaves them
    // left to right: the about box, the translation editor and the gallery
    // of the desktop's own controls.
    static bool fixedEnglish(const QString& name)
    {
        return name == u"frmAbout" || name == u"frmTranser" || name == u"ControlGallery";
    }
    // The caller pop-up is a drawn skin of fixed size: its labels stand on
    // its picture by design.
    static bool drawnSkin(const QString& name) { return name == u"frmMessenger"; }

    // Opens name (at size when it is valid), lets check look at it, saves
    // prefix-name.png and closes it again.
    void withWindow(const QString& name, QSize size, const std::function<void(QWidget*)>& check)
    {
        QWidget* window = nullptr;
        std::unique_ptr<frmMain> main;
        if (name == u"frmMain") {
            main = std::make_unique<frmMain>(state, root.client, root.serviceSwitch, opener, false);
            state.services.mainWindow = main.get();
            main->Load(false);
            main->resize(
                PixelsFromTwips(frmMain::kDefaultWidthTwips), PixelsFromTwips(frmMain::kDefaultHeightTwips));
            window = main.get();
        } else {
            window = registry.loadAlone(name, QString());
        }
        ASSERT_NE(window, nullptr) << name.toStdString();
        if (size.isValid())
            window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        if (window->layout())
            window->layout()->activate();
        check(window);
        if (main) {
            state.services.mainWindow = &root.windows;
            main.reset();
        } else {
            registry.unloadAll();
        }
        state.bExiting = false;
    }

    TestEnvironment env;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordingWindows opener;
    frmMessenger popUp;
    // Every window "--window" knows, made as it makes them.
    DesktopWindows registry{state, &popUp};
    LongerTexts longer;
};

} // namespace

TEST_F(DesktopWindowsLook, EveryWindowMirrorsAsAWholeRightToLeft)
{
    for (const QString& name : windows()) {
        SCOPED_TRACE(name.toStdString());
        use(Look::English);
        QSize size;
        QMap<QString, QRect> places;
        withWindow(name, {}, [&](QWidget* window) {
            size = window->size();
            places = LayoutChecks::places(window);
            if (!drawnSkin(name)) {
                EXPECT_EQ(LayoutChecks::misplaced(window), QStringList());
            }
            EXPECT_TRUE(WidgetShots::save(window, u"en-%1.png"_s.arg(name)));
        });
        use(Look::RightToLeft);
        withWindow(name, size, [&](QWidget* window) {
            EXPECT_EQ(window->size(), size);
            if (!fixedEnglish(name) && !drawnSkin(name)) {
                EXPECT_EQ(LayoutChecks::unmirrored(places, window, size.width()), QStringList());
            }
            EXPECT_TRUE(WidgetShots::save(window, u"rtl-%1.png"_s.arg(name)));
        });
    }
}

TEST_F(DesktopWindowsLook, NoTextIsCutWhenEveryTextIsHalfAsLongAgain)
{
    use(Look::Longer);
    // The windows show the padded table, Qt's padded texts beside it.
    ASSERT_EQ(g_sTrans(136), u"Callerwww");
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), u"OKw");
    for (const QString& name : windows()) {
        SCOPED_TRACE(name.toStdString());
        withWindow(name, {}, [&](QWidget* window) {
            if (!drawnSkin(name)) {
                EXPECT_EQ(LayoutChecks::cut(window), QStringList());
                EXPECT_EQ(LayoutChecks::misplaced(window), QStringList());
            }
            EXPECT_TRUE(WidgetShots::save(window, u"long-%1.png"_s.arg(name)));
        });
    }
}

TEST_F(DesktopWindowsLook, EveryPageOfATabbedWindowIsLaidOutAtItsFirstShowing)
{
    use(Look::English);
    QStringList tabbed;
    for (const QString& name : registry.names()) {
        SCOPED_TRACE(name.toStdString());
        withWindow(name, {}, [&](QWidget* window) {
            for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
                if (tabs->window() != window)
                    continue;
                tabbed << name;
                // The page it opens on, then each other one at its first
                // click, as a person goes through them.
                const int opened = tabs->currentIndex();
                for (int step = 0; step < tabs->count(); ++step) {
                    const int tab = (opened + step) % tabs->count();
                    const QString key = tabs->tabBar()->tabData(tab).toString();
                    SCOPED_TRACE(key.toStdString());
                    if (tab != opened) {
                        QTest::mouseClick(
                            tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
                    }
                    QWidget* page = tabs->widget(tab);
                    waitUntil([&] { return LayoutChecks::unshownPage(tabs, page).isEmpty(); }, 1000);
                    EXPECT_EQ(LayoutChecks::unshownPage(tabs, page), QStringList());
                    EXPECT_TRUE(WidgetShots::save(window, u"page-%1-%2.png"_s.arg(name, key)));
                }
            }
        });
    }
    // The windows with tab strips, so a registry that lost one fails here.
    for (const char* name : {"frmAccess", "frmContact", "frmEvents", "frmForward"})
        EXPECT_TRUE(tabbed.contains(QLatin1String(name))) << name;
}

#include "common/AppPaths.h"
#include "common/ChannelMessages.h"
#include "common/ProductTitle.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmMain.h"
#include "platform/MessageControl.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The real main window and its link in this process, over the real
// RingvaleSvc it starts beside itself on the simulated line: the service is
// killed under it.
class ServiceRevival : public ::testing::Test {
protected:
    TestEnvironment env;
    QTemporaryDir sink;
    FakeSystemctl fake;
    RecordingTrays trays;
    // The windows and links below hold the state until they go.
    ShellRoot root;
    DesktopState& state = root.state;

    void SetUp() override
    {
        ASSERT_TRUE(fake.isValid());
        fake.setState(u"not-found"_s, u"inactive"_s);
        env.installDefaults();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Journal"_s));
        ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"),
            env.programFolder() + u"/Trans/English.txt"_s));
        ASSERT_EQ(LoadTranslation(env.programFolder() + u"/Trans/English.txt"_s), 0);
        set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"0"_s);
        set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
        qputenv("RINGVALE_AUDIO_SINK", sink.path().toUtf8());
        root.useProgramWindows();
        state.bServiceMode = false;
        state.bExiting = false;
        // What the status bar showed each time the tray's tip changed.
        trays.onRequest = [this](const QString& request) {
            if (request.startsWith(u"tip "_s) && window())
                statusAtTips << window()->PanelText(3);
        };
    }
    void TearDown() override
    {
        trays.onRequest = {};
        // Its exit ends the service it started; one left over is told here.
        if (frmMain* main = window())
            main->ExitApp();
        root.windows.unload();
        MessageControl proc;
        if (proc.Channel(ChannelNumber::ProcChannel)) {
            proc.Send(MessageName::Unload.toString());
            proc.Flush(2000);
        }
        EXPECT_TRUE(waitUntil([] { return runningServices().isEmpty(); }, 10000));
        qunsetenv("RINGVALE_AUDIO_SINK");
        ResetTranslation();
        state.bServiceMode = false;
        state.bExiting = false;
        state.bStartingUp = false;
    }

    static void set(const QString& subkey, const QString& name, const QString& value)
    {
        ASSERT_TRUE(RegistryRoutines::forProduct(subkey).setString(name, value)) << name.toStdString();
    }

    frmMain* window() const { return dynamic_cast<frmMain*>(root.windows.loaded()); }

    // The desktop shown, linked and told the line state by the service it
    // started from the programs' folder.
    ServiceLink* startDesktop()
    {
        MainWindowFrame& main = root.windows.load(true);
        state.sAppFolder = QStringLiteral(RINGVALE_BIN_DIR "/");
        ServiceLink* link = main.link();
        if (!link)
            return nullptr;
        if (!waitUntil(
                [&] {
                    return link->bLinked && link->client.lineStatusCount() > 0
                        && runningServices().size() == 1 && link->serviceWatch().isWatching();
                },
                20000))
            return nullptr;
        return link;
    }

    // The simulated line of the service running now, as ringvale-line sees it.
    QString lineStatus() const
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-line"_s), {u"status"_s});
        if (!waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000)) {
            tool.kill();
            tool.waitForFinished();
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Kills the one service running and waits until another one runs with
    // the line open and the desktop has heard from it.
    ::testing::AssertionResult killAndSeeItBack(ServiceLink& link)
    {
        const QList<qint64> before = runningServices();
        if (before.size() != 1)
            return ::testing::AssertionFailure() << before.size() << " services before the kill";
        const qint32 heard = link.client.lineStatusCount();
        statusAtTips.clear();
        ::kill(pid_t(before.first()), SIGKILL);
        if (!waitUntil([&] { return link.serviceLost(); }, 5000))
            return ::testing::AssertionFailure() << "the end was not seen";
        const bool back = waitUntil(
            [&] {
                const QList<qint64> now = runningServices();
                return now.size() == 1 && now.first() != before.first()
                    && link.client.lineStatusCount() > heard && !link.serviceLost()
                    && lineStatus().contains(u"open: yes"_s);
            },
            10000);
        if (!back)
            return ::testing::AssertionFailure()
                << "no new service with the line open: " << lineStatus().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Three ends within a minute are started again; the fourth is not.
    ::testing::AssertionResult loseItForGood(ServiceLink& link, frmMain& main)
    {
        for (int round = 1; round <= 3; ++round) {
            if (::testing::AssertionResult back = killAndSeeItBack(link); !back)
                return back << " (round " << round << ")";
        }
        ::kill(pid_t(runningServices().value(0)), SIGKILL);
        // The status bar says it short; its tooltip says it whole.
        const QLabel* panel = main.findChild<QLabel*>(u"panel3"_s);
        if (!panel)
            return ::testing::AssertionFailure() << "no status panel";
        if (!waitUntil([&] { return panel->toolTip().contains(u"is not started again"_s); }, 5000))
            return ::testing::AssertionFailure()
                << "the fourth end was not said: " << panel->toolTip().toStdString();
        if (!staysFalse([] { return !runningServices().isEmpty(); }, 1500))
            return ::testing::AssertionFailure() << "it was started again";
        return ::testing::AssertionSuccess();
    }

    // Line → item, as a person picks it: the line button's arrow opens the
    // menu, and the item is clicked there.
    static bool chooseFromTheLineMenu(frmMain& main, const QString& key)
    {
        auto* button
            = qobject_cast<QToolButton*>(main.cToolbar1->widgetForAction(main.toolbar1Buttons.first()));
        if (!button)
            return false;
        bool chosen = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            look.stop();
            WidgetShots::save(menu, u"line-menu-service-lost.png"_s);
            for (QAction* action : menu->actions()) {
                if (action->objectName() == key && action->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    chosen = true;
                }
            }
            if (!chosen)
                menu->close();
        });
        look.start(10);
        // The arrow is the button's right edge.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        waitUntil([&] { return chosen || !look.isActive(); }, 5000);
        return chosen;
    }

    QStringList statusAtTips;
};

} // namespace

TEST_F(ServiceRevival, AKilledServiceIsSaidAndStartedAgainWithTheLineOpen)
{
    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr);
    frmMain& main = *window();
    const qint64 killed = runningServices().value(0);

    ASSERT_TRUE(killAndSeeItBack(*link));
    // Meanwhile the tray and the status bar said the line was not watched.
    const QStringList tips = trays.all.filter(u"tip "_s);
    EXPECT_TRUE(tips.filter(u"not running"_s).size() >= 1) << tips.join(u'\n').toStdString();
    EXPECT_TRUE(statusAtTips.contains(u"The line service is not running."_s))
        << statusAtTips.join(u'\n').toStdString();
    // Now it says what the new service reported.
    EXPECT_TRUE(waitUntil([&] { return main.PanelText(3) == u"The line is on"_s; }))
        << main.PanelText(3).toStdString();
    EXPECT_EQ(trays.all.filter(u"tip "_s).last(), u"tip "_s + ProductTitle());
    EXPECT_NE(runningServices().value(0), killed);
}

// Three ends within a minute are started again; the fourth is not, and says
// so, until the line button starts it. An end after that start is not
// started again either, and the ends are counted as they came.
TEST_F(ServiceRevival, AfterThreeStartsInAMinuteOnlyTheLineButtonStartsIt)
{
    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr);
    frmMain& main = *window();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(killAndSeeItBack(*link));
    }

    const qint64 last = runningServices().value(0);
    ::kill(pid_t(last), SIGKILL);
    const QLabel* panel = main.findChild<QLabel*>(u"panel3"_s);
    ASSERT_NE(panel, nullptr);
    const QString whole = u"The line service is not running: the line is off. It ended four times within a "
                          "minute and is not started again; the line button starts it."_s;
    const auto trayTip
        = [&] { return trays.all.filter(u"tip "_s).value(trays.all.filter(u"tip "_s).size() - 1); };
    ASSERT_TRUE(waitUntil([&] { return trayTip().contains(u"is not started again"_s); }, 5000))
        << trayTip().toStdString();
    // The status bar says it short, within its width at the window's first
    // size; its tooltip and the tray's say it whole.
    EXPECT_EQ(panel->toolTip(), whole);
    EXPECT_EQ(main.size(),
        QSize(PixelsFromTwips(frmMain::kDefaultWidthTwips), PixelsFromTwips(frmMain::kDefaultHeightTwips)));
    EXPECT_EQ(main.PanelText(3), u"The line service is not running."_s);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_EQ(trayTip(), QString(u"tip "_s + ProductTitle() + u" - "_s + whole));
    EXPECT_TRUE(staysFalse([] { return !runningServices().isEmpty(); }, 1500));
    EXPECT_TRUE(link->serviceLost());
    // A person who rests the pointer on the status bar reads the whole text.
    const QPoint middle = panel->rect().center();
    QHelpEvent hover(QEvent::ToolTip, middle, panel->mapToGlobal(middle));
    QCoreApplication::sendEvent(const_cast<QLabel*>(panel), &hover);
    QWidget* tip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        return tip != nullptr;
    }));
    EXPECT_EQ(static_cast<QLabel*>(tip)->text(), whole);
    EXPECT_TRUE(
        WidgetShots::save(WidgetShots::grabWithOverlays(&main, {tip}), u"main-window-service-lost.png"_s));

    main.cToolbar1_ButtonClick(0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return runningServices().size() == 1 && !link->serviceLost()
                && lineStatus().contains(u"open: yes"_s) && link->serviceWatch().isWatching();
        },
        10000));

    ::kill(pid_t(runningServices().value(0)), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return trayTip().contains(u"five times"_s); }, 5000))
        << trayTip().toStdString();
    EXPECT_EQ(panel->toolTip(), QString(whole).replace(u"four times"_s, u"five times"_s));
    EXPECT_TRUE(staysFalse([] { return !runningServices().isEmpty(); }, 1500));
}

// The Line menu's items start it the same way, and the line then follows
// the item chosen, whatever was stored for the start.
TEST_F(ServiceRevival, AfterThreeStartsInAMinuteTheLineMenuStartsItToo)
{
    const struct {
        const char* key;
        const char* stored; // cmbLineStat when the item is chosen
        bool open;
    } rows[] = {{"ON", "1", true}, {"OFF", "0", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        ServiceLink* link = startDesktop();
        ASSERT_NE(link, nullptr);
        frmMain& main = *window();
        ASSERT_TRUE(loseItForGood(*link, main));
        set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, QString::fromLatin1(row.stored));

        ASSERT_TRUE(chooseFromTheLineMenu(main, QString::fromLatin1(row.key)));
        EXPECT_TRUE(waitUntil(
            [&] {
                return runningServices().size() == 1 && !link->serviceLost()
                    && lineStatus().contains(u"open: yes"_s) == row.open;
            },
            10000))
            << runningServices().size() << " services; " << lineStatus().toStdString();
        EXPECT_TRUE(waitUntil([&] {
            return main.PanelText(3) == (row.open ? u"The line is on"_s : u"The line is off"_s);
        })) << main.PanelText(3).toStdString();
        EXPECT_TRUE(WidgetShots::save(
            &main, u"main-window-back-from-line-"_s + QString::fromLatin1(row.key) + u".png"_s));
        main.ExitApp();
        root.windows.unload();
        ASSERT_TRUE(waitUntil([] { return runningServices().isEmpty(); }, 10000));
        state.bExiting = false;
    }
}

// "Run as a service" ticked where systemd takes no unit, or takes it but
// its service does not run: the plain service the OK ended comes back at
// once, the choice is stored as "0" again, and a message box gives the
// reason. Its end was asked for: no loss is said.
TEST_F(ServiceRevival, AFailedInstallLeavesAPlainServiceRunningAndRunAsAServiceOff)
{
    const struct {
        const char* what;
        void (*script)(FakeSystemctl&);
        const char* reason;
    } rows[] = {
        {"systemd takes no unit",
            [](FakeSystemctl& systemctl) {
                systemctl.setExitStatus(u"daemon-reload"_s, 1);
                systemctl.setStderr(u"daemon-reload"_s, "Failed to connect to bus: No medium found\n");
            },
            "No medium found"},
        {"the unit is installed but fails",
            [](FakeSystemctl& systemctl) {
                systemctl.setExitStatus(u"daemon-reload"_s, 0);
                systemctl.setStderr(u"daemon-reload"_s, {});
                systemctl.setStateAfter(u"daemon-reload"_s, u"loaded"_s, u"inactive"_s);
                systemctl.setStateAfter(u"start"_s, u"loaded"_s, u"failed"_s);
                systemctl.setStateAfter(u"disable"_s, u"not-found"_s, u"inactive"_s);
            },
            "RingvaleSvc.service is failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fake.setState(u"not-found"_s, u"inactive"_s);
        row.script(fake);
        set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"0"_s);
        root.services.dialogs.messageRequests.clear();
        trays.all.clear();
        ServiceLink* link = startDesktop();
        ASSERT_NE(link, nullptr);
        const qint64 plain = runningServices().value(0);
        auto* form = qobject_cast<frmProperties*>(root.programWindows->loaded(u"frmProperties"_s));
        ASSERT_NE(form, nullptr);
        form->show();
        ASSERT_TRUE(waitUntil([&] { return form->ChkRunAsProc->isEnabled(); }));
        form->ChkRunAsProc->setCheckState(Qt::Checked);
        form->cmdOK->click();
        ASSERT_TRUE(waitUntil([&] { return !form->IsOkRunning(); }, 30000));

        EXPECT_FALSE(state.bServiceMode);
        EXPECT_EQ(
            RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s).getString(u"ChkRunAsProc"_s), u"0"_s);
        EXPECT_FALSE(QFile::exists(env.configFolder() + u"/systemd/user/RingvaleSvc.service"_s));
        EXPECT_TRUE(waitUntil(
            [&] {
                const QList<qint64> now = runningServices();
                return now.size() == 1 && now.first() != plain && lineStatus().contains(u"open: yes"_s);
            },
            10000))
            << runningServices().size() << " services";
        const QList<MessageBoxRequest>& boxes = root.services.dialogs.messageRequests;
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().text.contains(QString::fromLatin1(row.reason)))
            << boxes.first().text.toStdString();
        EXPECT_TRUE(trays.all.filter(u"not running"_s).isEmpty()) << trays.all.join(u'\n').toStdString();
        EXPECT_FALSE(link->serviceLost());

        window()->ExitApp();
        root.windows.unload();
        ASSERT_TRUE(waitUntil([] { return runningServices().isEmpty(); }, 10000));
        state.bExiting = false;
    }
}

// Under systemd the unit brings a killed service back (Restart=on-failure):
// meanwhile the desktop says the line is not watched and starts nothing of
// its own, then greets the service systemd started.
TEST_F(ServiceRevival, UnderSystemdTheDesktopWaitsForTheUnitAndGreetsTheNewService)
{
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s);
    fake.setState(u"loaded"_s, u"active"_s);
    NotifySocket notify;
    ASSERT_TRUE(notify.isValid());
    auto service = std::make_unique<Svc>(env, QStringList{}, notify.path(), false);
    {
        // Reachable before the desktop starts: else it restarts the unit.
        MessageControl commands;
        ASSERT_TRUE(waitUntil([&] { return commands.Channel(ChannelNumber::CommandChannel); }, 10000));
    }
    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(state.bServiceMode);
    frmMain& main = *window();
    const qint32 heard = link->client.lineStatusCount();

    service->signal(SIGKILL);
    const QLabel* panel = main.findChild<QLabel*>(u"panel3"_s);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel->toolTip().contains(u"systemd starts it again"_s); }, 5000))
        << panel->toolTip().toStdString();
    EXPECT_TRUE(
        trays.all.last().startsWith(u"tip "_s + ProductTitle() + u" - The line service is not running"_s))
        << trays.all.last().toStdString();
    EXPECT_TRUE(staysFalse([] { return !runningServices().isEmpty(); }, 1000)) << "the desktop started one";

    // systemd's restart.
    service = std::make_unique<Svc>(env, QStringList{}, notify.path(), false);
    EXPECT_TRUE(waitUntil(
        [&] {
            return !link->serviceLost() && link->client.lineStatusCount() > heard
                && main.PanelText(3) == u"The line is on"_s;
        },
        10000))
        << main.PanelText(3).toStdString();
    EXPECT_EQ(trays.all.filter(u"tip "_s).last(), u"tip "_s + ProductTitle());
    EXPECT_TRUE(link->serviceWatch().isWatching());
}

#include "desktop/shell/frmProc.h"
#include "common/ProductTitle.h"

#include "common/ChannelMessages.h"
#include "common/Clock.h"
#include "common/SettingsTable.h"
#include "common/Waits.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/Backends.h"
#include "platform/ProgramLauncher.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <utility>

namespace {

constexpr qint64 kStateWaitMs = ServiceController::kStateWaitMs;
constexpr qint64 kStatePollMs = ServiceController::kStatePollMs;
constexpr qint32 kRunning = ServiceController::kRunning;
constexpr qint32 kStopped = ServiceController::kStopped;
constexpr qint64 kRestartPauseMs = 4000;
constexpr qint64 kInstallPauseMs = 3000;
constexpr qint64 kBeforeInstallMs = 2000;
constexpr int kStartingUpText = 18;

// A failure of install or removal that leaves the wrong outcome, said once.
void reportFailure(const QString& what, const QString& why)
{
    const QString text = what + QStringLiteral(": ") + why;
    const QByteArray line = text.simplified().toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace

frmProc::frmProc(DesktopState& state, ServiceClient& client, MainWindowFrame* window, QWidget* parent)
    : QDialog(parent)
    , client(client)
    , presenter(client, state, window)
    , m_state(state)
    , chkSystem(new QCheckBox(QStringLiteral("System Account"), this))
    , lblAccount(new QLabel(QStringLiteral("Account:"), this))
    , txtAccount(new QLineEdit(this))
    , lblPassword(new QLabel(QStringLiteral("Password:"), this))
    , txtPassword(new QLineEdit(this))
    , cmdInstall(new QPushButton(QStringLiteral("Install Service"), this))
    , cmdStart(new QPushButton(QStringLiteral("Start Service"), this))
    , m_window(window)
{
    setWindowTitle(QStringLiteral("Service Manager"));
    setObjectName(QStringLiteral("frmProc"));
    chkSystem->setObjectName(QStringLiteral("chkSystem"));
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    txtAccount->setObjectName(QStringLiteral("txtAccount"));
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    cmdInstall->setObjectName(QStringLiteral("cmdInstall"));
    cmdStart->setObjectName(QStringLiteral("cmdStart"));

    chkSystem->setChecked(true);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Enter in a text box must not press a button.
    cmdInstall->setAutoDefault(false);
    cmdStart->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(chkSystem, 0, 0, 1, 2);
    grid->addWidget(lblAccount, 1, 0);
    grid->addWidget(txtAccount, 1, 1);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdInstall);
    buttons->addWidget(cmdStart);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 180);
    setFixedSize(sizeHint());

    connect(chkSystem, &QCheckBox::clicked, this, &frmProc::chkSystem_Click);
    connect(cmdInstall, &QPushButton::clicked, this, &frmProc::cmdInstall_Click);
    connect(cmdStart, &QPushButton::clicked, this, &frmProc::cmdStart_Click);
    connect(&service, &ServiceController::stateRead, this, &frmProc::ShowServiceState);
    tmrHello.setInterval(1000);
    connect(&tmrHello, &QTimer::timeout, this, &frmProc::tmrHello_Timer);
    connect(&presenter, &CallPresenter::greetingDue, this, [this] {
        if (!tmrHello.isActive())
            tmrHello.start();
    });
    connect(&client, &ServiceClient::unloadRequested, this, [this] {
        if (m_window)
            m_window->ExitApp();
    });
    launcher = CreateProgramLauncher();
}

frmProc::~frmProc() = default;

void frmProc::Form_Load()
{
    m_state.sAppFolder = ExecutableFolderWithSlash();
    chkSystem_Click();
    client.call().setPhase(CallSession::Phase::Nothing);
    // "-uis" and "-uia" load the hub alone: it links nothing there.
    if (!m_window)
        return;
    service.ReadState([this] {
        takeServiceMode();
        if (!m_installing || service.installed() == 0) {
            m_installing = {};
            m_installed = {};
            QTimer::singleShot(0, this, &frmProc::linkUp);
            return;
        }
        std::exchange(m_installing, {})();
        RunAfter(kBeforeInstallMs, this, [this] {
            InstallRunServ([this] {
                if (m_installed)
                    std::exchange(m_installed, {})();
                linkUp();
            });
        });
    });
}

void frmProc::InstallWhenMissing(std::function<void()> installing, std::function<void()> installed)
{
    m_installing = std::move(installing);
    m_installed = std::move(installed);
}

void frmProc::takeServiceMode()
{
    if (service.installed() != 0)
        return;
    lServiceState = service.state();
    if (lServiceState != kRunning)
        return;
    // Written only when it changes: a synced write is a wait of its own.
    if (SettingText(Setting::ChkRunAsProc) != u"1"
        && !WriteSetting(Setting::ChkRunAsProc, QStringLiteral("1")))
        reportFailure(Setting::ChkRunAsProc.valueName(), QStringLiteral("cannot be written"));
    m_state.bServiceMode = true;
}

void frmProc::linkUp()
{
    // One step per turn of the event loop, so none holds it long; what
    // arrives in between is handled as at any time.
    LoadMailForm();
    QTimer::singleShot(0, this, [this] {
        RunApp([this] {
            QTimer::singleShot(0, this, [this] {
                if (client.udiOut.Channel(ChannelNumber::CommandChannel))
                    client.udiOut.Send(MessageName::Hello.toString());
                tmrHello.start();
                UpdatePolling();
                bLinked = true;
                emit linked();
            });
        });
    });
}

void frmProc::RunApp(std::function<void()> then)
{
    // The window's exit took its tray away: a link step still queued then
    // has nothing to link for.
    if (m_state.bExiting)
        return;
    m_state.bStartingUp = true;
    if (m_window)
        m_window->SysTray().ToolTip(g_sTrans(kStartingUpText));
    const auto linked = [this, then = std::move(then)] {
        m_state.bStartingUp = false;
        if (m_window && !m_state.bExiting) {
            m_window->SysTray().CloseBalloone();
            m_window->SysTray().ToolTip(ProductTitle());
        }
        if (then)
            then();
    };
    if (!m_state.bServiceMode) {
        client.BindAll();
        const QString program = sServiceProgram.isEmpty() ? m_state.sAppFolder + QStringLiteral("RingvaleSvc")
                                                          : sServiceProgram;
        // Every start: a service already running lets the new copy end by
        // itself. Not waited for: the greeting is repeated twice a second apart.
        launcher->StartInBackground(program, {QStringLiteral("-gc")}, WindowStyle::Hidden, this,
            [program](const LaunchResult& result) {
                if (!result.started())
                    reportFailure(QStringLiteral("cannot start ") + program, result.errorText);
            });
        linked();
        return;
    }
    if (m_window)
        m_window->SetPanelText(3, g_sTrans(kStartingUpText));
    m_state.sAppFolder = ExecutableFolderWithSlash();
    chkSystem_Click();
    RefreshServiceButtons();
    client.BindAll();
    // A reachable service is bound to 308 already.
    if (client.udiOut.Channel(ChannelNumber::CommandChannel)) {
        linked();
        return;
    }
    RestartUnreachableService(linked);
}

void frmProc::RestartUnreachableService(std::function<void()> done)
{
    service.ReadState([this, done = std::move(done)] {
        lServiceState = service.state();
        if (lServiceState != kRunning) {
            done(); // a stopped service stays stopped
            return;
        }
        const auto startAgain = [this, done] {
            RunAfter(kRestartPauseMs, this, [this, done] {
                service.Start([](const ServiceController::Result& started) {
                    if (started.status != 0)
                        reportFailure(QStringLiteral("RingvaleSvc.service did not start"), started.why);
                });
                pollCommandChannel(Clock::instance().elapsedMs() + kStateWaitMs, done);
            });
        };
        service.Stop([this, startAgain](const ServiceController::Result& stopped) {
            if (stopped.status != 0) {
                startAgain();
                return;
            }
            WaitForServiceState(kStopped, [startAgain](bool) { startAgain(); });
        });
    });
}

void frmProc::pollCommandChannel(qint64 deadline, std::function<void()> done)
{
    if (client.udiOut.Channel(ChannelNumber::CommandChannel)) {
        done();
        return;
    }
    if (Clock::instance().elapsedMs() >= deadline) {
        reportFailure(
            QStringLiteral("RingvaleSvc.service"), QStringLiteral("cannot be reached after its restart"));
        done();
        return;
    }
    RunAfter(kStatePollMs, this, [this, deadline, done] { pollCommandChannel(deadline, done); });
}

void frmProc::tmrHello_Timer()
{
    if (lHelloCount < 2) {
        if (client.udiOut.Channel(ChannelNumber::CommandChannel))
            client.udiOut.Send(MessageName::Hello.toString());
        ++lHelloCount;
        return;
    }
    tmrHello.stop();
    lHelloCount = 0;
}

void frmProc::UnLoadApp()
{
    // Sent on 307, where the running desktop listens.
    if (client.udiOut.Channel(ChannelNumber::EventChannel)) {
        client.udiOut.Send(MessageName::UnLoadMe.toString());
        client.udiOut.Flush(2000);
    }
}

void frmProc::chkSystem_Click()
{
    const bool system = chkSystem->isChecked();
    txtAccount->setText(system ? QStringLiteral("LocalSystem") : QString());
    for (QWidget* control : {static_cast<QWidget*>(txtAccount), static_cast<QWidget*>(txtPassword),
             static_cast<QWidget*>(lblAccount), static_cast<QWidget*>(lblPassword)})
        control->setEnabled(!system);
}

void frmProc::RefreshServiceButtons(std::function<void()> done)
{
    // The panel follows through stateRead.
    service.ReadState(std::move(done));
}

void frmProc::ShowServiceState()
{
    const QList<QWidget*> accountControls{txtAccount, txtPassword, lblAccount, lblPassword};
    if (service.installed() != 0) {
        bServiceInstalled = false;
        cmdInstall->setText(QStringLiteral("Install Service"));
        cmdInstall->setEnabled(true);
        cmdStart->setEnabled(false);
        chkSystem->setEnabled(true);
        for (QWidget* control : accountControls)
            control->setEnabled(!chkSystem->isChecked());
        return;
    }
    bServiceInstalled = true;
    cmdInstall->setText(QStringLiteral("Uninstall Service"));
    for (QWidget* control : accountControls)
        control->setEnabled(false);
    chkSystem->setEnabled(false);
    lServiceState = service.state();
    switch (lServiceState) {
    case 1:
        cmdInstall->setEnabled(true);
        cmdStart->setText(QStringLiteral("Start Service"));
        cmdStart->setEnabled(true);
        break;
    case 4:
        cmdInstall->setEnabled(false);
        cmdStart->setText(QStringLiteral("Stop Service"));
        cmdStart->setEnabled(true);
        break;
    default:
        cmdInstall->setEnabled(false);
        cmdStart->setEnabled(false);
        break;
    }
}

void frmProc::UpdatePolling()
{
    service.SetPolling(m_state.bServiceMode || isVisible());
}

void frmProc::cmdInstall_Click()
{
    RefreshServiceButtons([this] {
        if (!cmdInstall->isEnabled())
            return;
        cmdInstall->setEnabled(false);
        const auto refresh = [this](const ServiceController::Result&) { RefreshServiceButtons(); };
        if (bServiceInstalled) {
            service.Uninstall(refresh);
            return;
        }
        QString account;
        service.Install(m_state.appFolder(), txtAccount->text(), account, refresh);
        txtAccount->setText(account);
        txtPassword->clear();
    });
}

void frmProc::cmdStart_Click()
{
    RefreshServiceButtons([this] {
        if (!cmdStart->isEnabled())
            return;
        cmdStart->setEnabled(false);
        const auto refresh = [this](const ServiceController::Result&) { RefreshServiceButtons(); };
        if (lServiceState == 4)
            service.Stop(refresh);
        else if (lServiceState == 1)
            service.Start(refresh);
        else
            RefreshServiceButtons();
    });
}

void frmProc::tmrCheck_Timer()
{
    RefreshServiceButtons();
}

void frmProc::WaitForServiceState(qint32 state, std::function<void(bool)> done)
{
    service.WaitForState(state, [this, done = std::move(done)](bool reached) {
        lServiceState = service.state();
        done(reached);
    });
}

void frmProc::InstallRunServ(std::function<void()> done)
{
    service.ReadState([this, done] {
        lServiceState = service.state();
        QString account;
        service.Install(m_state.appFolder(), txtAccount->text(), account,
            [this, done](const ServiceController::Result& installed) {
                const auto startAfterPause = [this, installed, done] {
                    RunAfter(kInstallPauseMs, this,
                        [this, installed, done] { finishInstall(installed.status, installed.why, done); });
                };
                if (installed.status != 0) {
                    startAfterPause();
                    return;
                }
                txtPassword->clear();
                WaitForServiceState(kStopped, [startAfterPause](bool) { startAfterPause(); });
            });
        txtAccount->setText(account);
    });
}

void frmProc::finishInstall(qint32 installed, const QString& installError, std::function<void()> done)
{
    service.Start([this, installed, installError, done](const ServiceController::Result& started) {
        service.ReadState([this, installed, installError, started, done] {
            lServiceState = service.state();
            m_state.bServiceMode = service.installed() == 0;
            UpdatePolling();
            if (!m_state.bServiceMode) {
                reportFailure(QStringLiteral("RingvaleSvc.service was not installed"),
                    installError.isEmpty() ? service.installedWhy() : installError);
            } else {
                // Loaded, but a later step failed (enabling it for the next
                // login); a unit that was there already is no failure.
                if (installed != 0 && installed != ServiceControlError::UnitExists)
                    reportFailure(
                        QStringLiteral("RingvaleSvc.service was installed, but not wholly"), installError);
                if (started.status != 0)
                    reportFailure(QStringLiteral("RingvaleSvc.service did not start"), started.why);
            }
            if (done)
                done();
        });
    });
}

void frmProc::UnInstallRunServ(std::function<void()> done)
{
    const auto settle = [this, done](const ServiceController::Result& removed) {
        service.ReadState([this, removed, done] {
            m_state.bServiceMode = service.installed() == 0;
            UpdatePolling();
            if (m_state.bServiceMode)
                reportFailure(QStringLiteral("RingvaleSvc.service was not removed"),
                    removed.why.isEmpty() ? QStringLiteral("it is still loaded") : removed.why);
            if (done)
                done();
        });
    };
    const auto remove = [this, settle] {
        service.Uninstall([this, settle](const ServiceController::Result& removed) {
            if (removed.status != 0) {
                settle(removed);
                return;
            }
            WaitForServiceState(0, [settle, removed](bool) { settle(removed); });
        });
    };
    service.Stop([this, remove](const ServiceController::Result& stopped) {
        if (stopped.status == 0)
            WaitForServiceState(kStopped, [remove](bool) { remove(); });
        else
            remove();
    });
}

void frmProc::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void frmProc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdatePolling();
    // A panel just shown is right at once, not a second later.
    if (service.isIdle())
        RefreshServiceButtons();
}

void frmProc::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    UpdatePolling();
}

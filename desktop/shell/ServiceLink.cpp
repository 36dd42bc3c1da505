#include "desktop/shell/ServiceLink.h"

#include "common/ChannelMessages.h"
#include "common/Clock.h"
#include "common/ProductTitle.h"
#include "common/SettingsTable.h"
#include "common/Waits.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "desktop/foundation/Translation.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/Backends.h"
#include "platform/MessageControl.h"
#include "platform/ProgramLauncher.h"

#include <algorithm>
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
// How long after its start the service program may take to listen on 305,
// and how long its "UNLOAD" may take to leave.
constexpr qint64 kLaunchedServiceListenMs = 20000;
constexpr qint64 kListenPollMs = 50;
constexpr int kServiceFlushMs = 2000;

// A failure of install or removal that leaves the wrong outcome, said once.
void reportLinkFailure(const QString& what, const QString& why)
{
    const QString text = what + QStringLiteral(": ") + why;
    const QByteArray line = text.simplified().toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace

ServiceLink::ServiceLink(DesktopState& state, ServiceClient& client, MainWindowFrame* window, QObject* parent)
    : QObject(parent)
    , client(client)
    , m_state(state)
    , mail(client, state.services.Backends())
    , m_window(window)
{
    tmrHello.setInterval(1000);
    connect(&tmrHello, &QTimer::timeout, this, &ServiceLink::tmrHello_Timer);
    connect(&client, &ServiceClient::unloadRequested, this, [this] {
        if (m_window)
            m_window->ExitApp();
    });
    launcher = state.services.Backends().NewProgramLauncher();
}

ServiceLink::~ServiceLink() = default;

void ServiceLink::Form_Load()
{
    m_state.sAppFolder = ExecutableFolderWithSlash();
    client.call().setPhase(CallSession::Phase::Nothing);
    // "-uis" and "-uia" load the link alone: it links nothing there.
    if (!m_window)
        return;
    service.ReadState([this] {
        takeServiceMode();
        if (!m_installing || service.installed() == 0) {
            m_installing = {};
            m_installed = {};
            QTimer::singleShot(0, this, &ServiceLink::linkUp);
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

void ServiceLink::InstallWhenMissing(std::function<void()> installing, std::function<void()> installed)
{
    m_installing = std::move(installing);
    m_installed = std::move(installed);
}

void ServiceLink::takeServiceMode()
{
    if (service.installed() != 0)
        return;
    lServiceState = service.state();
    if (lServiceState != kRunning)
        return;
    // Written only when it changes: a synced write is a wait of its own.
    if (SettingText(Setting::ChkRunAsProc) != u"1"
        && !WriteSetting(Setting::ChkRunAsProc, QStringLiteral("1")))
        reportLinkFailure(Setting::ChkRunAsProc.valueName(), QStringLiteral("cannot be written"));
    m_state.bServiceMode = true;
}

void ServiceLink::linkUp()
{
    // One step per turn of the event loop, so none holds it long; what
    // arrives in between is handled as at any time.
    mail.LoadMailForm();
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

void ServiceLink::RunApp(std::function<void()> then)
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
        m_launchedAtMs = Clock::instance().elapsedMs();
        launcher->StartInBackground(program, {QStringLiteral("-gc")}, WindowStyle::Hidden, this,
            [this, program](const LaunchResult& result) {
                if (result.started())
                    return;
                m_launchedAtMs.reset();
                reportLinkFailure(QStringLiteral("cannot start ") + program, result.errorText);
            });
        linked();
        return;
    }
    if (m_window)
        m_window->SetPanelText(3, g_sTrans(kStartingUpText));
    m_state.sAppFolder = ExecutableFolderWithSlash();
    // The panel follows the read through stateRead.
    service.ReadState();
    client.BindAll();
    // A reachable service is bound to 308 already.
    if (client.udiOut.Channel(ChannelNumber::CommandChannel)) {
        linked();
        return;
    }
    RestartUnreachableService(linked);
}

void ServiceLink::RestartUnreachableService(std::function<void()> done)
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
                        reportLinkFailure(QStringLiteral("RingvaleSvc.service did not start"), started.why);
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

void ServiceLink::pollCommandChannel(qint64 deadline, std::function<void()> done)
{
    if (client.udiOut.Channel(ChannelNumber::CommandChannel)) {
        done();
        return;
    }
    if (Clock::instance().elapsedMs() >= deadline) {
        reportLinkFailure(
            QStringLiteral("RingvaleSvc.service"), QStringLiteral("cannot be reached after its restart"));
        done();
        return;
    }
    RunAfter(kStatePollMs, this, [this, deadline, done] { pollCommandChannel(deadline, done); });
}

void ServiceLink::UnloadService()
{
    m_unloadOwed = false;
    if (m_state.bServiceMode)
        return;
    MessageControl& proc = client.udiProc;
    if (!proc.Channel(ChannelNumber::ProcChannel)) {
        m_unloadOwed = m_launchedAtMs.has_value();
        return;
    }
    const bool handed = proc.Send(MessageName::Unload.toString()) > 0;
    if (!handed || !proc.Flush(kServiceFlushMs))
        SayOnStandardError(QStringLiteral("the line service did not take UNLOAD and may still run; "
                                          "`ringvale-chan send 305 UNLOAD` ends it."));
}

void ServiceLink::SendOwedUnload()
{
    if (!std::exchange(m_unloadOwed, false) || !m_launchedAtMs)
        return;
    Clock& clock = Clock::instance();
    const qint64 deadline = *m_launchedAtMs + kLaunchedServiceListenMs;
    while (!client.udiProc.Channel(ChannelNumber::ProcChannel)) {
        if (clock.elapsedMs() >= deadline) {
            SayOnStandardError(QStringLiteral("the line service started with the desktop does not listen on "
                                              "305, so it was not told to end; if it runs, "
                                              "`ringvale-chan send 305 UNLOAD` ends it."));
            return;
        }
        clock.sleepUntil(std::min(deadline, clock.elapsedMs() + kListenPollMs));
    }
    UnloadService();
}

void ServiceLink::GreetAgain()
{
    if (!tmrHello.isActive())
        tmrHello.start();
}

void ServiceLink::tmrHello_Timer()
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

void ServiceLink::UnLoadApp()
{
    // Sent on 307, where the running desktop listens.
    if (client.udiOut.Channel(ChannelNumber::EventChannel)) {
        client.udiOut.Send(MessageName::UnLoadMe.toString());
        client.udiOut.Flush(2000);
    }
}

void ServiceLink::ListenForUnloadMe()
{
    client.udiIn.Channel(ChannelNumber::EventChannel);
}

void ServiceLink::UpdatePolling()
{
    service.SetPolling(m_state.bServiceMode || m_panelShown);
}

void ServiceLink::SetPanelShown(bool shown)
{
    m_panelShown = shown;
    UpdatePolling();
}

void ServiceLink::WaitForServiceState(qint32 state, std::function<void(bool)> done)
{
    service.WaitForState(state, [this, done = std::move(done)](bool reached) {
        lServiceState = service.state();
        done(reached);
    });
}

void ServiceLink::InstallRunServ(std::function<void()> done)
{
    service.ReadState([this, done] {
        lServiceState = service.state();
        QString account;
        service.Install(
            m_state.appFolder(), sAccount, account, [this, done](const ServiceController::Result& installed) {
                const auto startAfterPause = [this, installed, done] {
                    RunAfter(kInstallPauseMs, this,
                        [this, installed, done] { finishInstall(installed.status, installed.why, done); });
                };
                if (installed.status != 0) {
                    startAfterPause();
                    return;
                }
                emit unitInstalled();
                WaitForServiceState(kStopped, [startAfterPause](bool) { startAfterPause(); });
            });
        sAccount = account;
        emit accountComposed(account);
    });
}

void ServiceLink::finishInstall(qint32 installed, const QString& installError, std::function<void()> done)
{
    service.Start([this, installed, installError, done](const ServiceController::Result& started) {
        service.ReadState([this, installed, installError, started, done] {
            lServiceState = service.state();
            m_state.bServiceMode = service.installed() == 0;
            UpdatePolling();
            if (!m_state.bServiceMode) {
                reportLinkFailure(QStringLiteral("RingvaleSvc.service was not installed"),
                    installError.isEmpty() ? service.installedWhy() : installError);
            } else {
                // Loaded, but a later step failed (enabling it for the next
                // login); a unit that was there already is no failure.
                if (installed != 0 && installed != ServiceControlError::UnitExists)
                    reportLinkFailure(
                        QStringLiteral("RingvaleSvc.service was installed, but not wholly"), installError);
                if (started.status != 0)
                    reportLinkFailure(QStringLiteral("RingvaleSvc.service did not start"), started.why);
            }
            if (done)
                done();
        });
    });
}

void ServiceLink::UnInstallRunServ(std::function<void()> done)
{
    const auto settle = [this, done](const ServiceController::Result& removed) {
        service.ReadState([this, removed, done] {
            m_state.bServiceMode = service.installed() == 0;
            UpdatePolling();
            if (m_state.bServiceMode)
                reportLinkFailure(QStringLiteral("RingvaleSvc.service was not removed"),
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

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
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/shell/LineEventSurfaces.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/Backends.h"
#include "platform/MessageControl.h"
#include "platform/ProgramLauncher.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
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
// How often a revived service that listens but has not answered is greeted.
constexpr int kHelloRepeatMs = 1000;
constexpr qint64 kListenPollMs = 50;
constexpr int kServiceFlushMs = 2000;
// Starts after an end nobody asked for: at most this many in the window.
constexpr qsizetype kMaxRevivals = 3;
constexpr qint64 kRevivalWindowMs = 60000;
constexpr int kLineOffButtonText = 101;

// The message's first half when the unit is not there, or not running.
const char* const kNotInstalled = "The line service could not be installed to run under systemd";
const char* const kDidNotStart = "The line service was installed to run under systemd but did not start "
                                 "there; the unit is removed again";

QString notRunningWhy(const QString& activeState)
{
    return QStringLiteral("RingvaleSvc.service is ")
        + (activeState.isEmpty() ? QStringLiteral("not running") : activeState)
        + QStringLiteral(" after its start; \"journalctl --user -u RingvaleSvc.service\" tells why");
}

QString serviceLostText(const QString& next)
{
    return QStringLiteral("The line service is not running: the line is off. ") + next;
}

QString serviceLostText(const char* next)
{
    return serviceLostText(QLatin1String(next));
}

// "once", "twice", "four times": how often it ended, as a person says it.
QString timesText(qsizetype count)
{
    constexpr const char* kWords[] = {"once", "twice", "three times", "four times", "five times", "six times",
        "seven times", "eight times", "nine times", "ten times"};
    if (count >= 1 && count <= qsizetype(std::size(kWords)))
        return QLatin1String(kWords[count - 1]);
    return QString::number(count) + QStringLiteral(" times");
}

// What the status bar shows of every loss; its tooltip and the tray's say
// the rest.
const QString kServiceLostShort = QStringLiteral("The line service is not running.");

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
    , service(state.services.ServiceManager())
    , m_window(window)
    , m_serviceWatch(client.udiProc)
{
    tmrHello.setInterval(1000);
    connect(&tmrHello, &QTimer::timeout, this, &ServiceLink::tmrHello_Timer);
    connect(&client, &ServiceClient::unloadRequested, this, [this] {
        if (m_window)
            m_window->ExitApp();
    });
    launcher = state.services.Backends().NewProgramLauncher();
    connect(&m_serviceWatch, &ServiceProcessWatch::ended, this, &ServiceLink::serviceEnded);
    // The service answers a greeting, and reports at its start: it listens.
    connect(&client, &ServiceClient::lineStatus, this, [this] {
        if (m_serviceLost && m_switches == 0) {
            m_serviceLost = false;
            ++m_revivalRound;
            if (m_window && !m_state.bExiting)
                m_window->ClearStatusNotice();
            if (const std::function<void()> whenBack = std::exchange(m_whenBack, {}); whenBack)
                whenBack();
        }
        followService();
    });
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
                followService();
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
        // Every start: a service already running lets the new copy end by
        // itself. Not waited for: the greeting is repeated twice a second apart.
        launchPlainService();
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

void ServiceLink::launchPlainService()
{
    const QString program
        = sServiceProgram.isEmpty() ? m_state.sAppFolder + QStringLiteral("RingvaleSvc") : sServiceProgram;
    m_launchedAtMs = Clock::instance().elapsedMs();
    launcher->StartInBackground(program, {QStringLiteral("-gc")}, WindowStyle::Hidden, this,
        [this, program](const LaunchResult& result) {
            if (result.started())
                return;
            m_launchedAtMs.reset();
            reportLinkFailure(QStringLiteral("cannot start ") + program, result.errorText);
        });
}

void ServiceLink::RestartUnreachableService(std::function<void()> done)
{
    beginSwitch();
    done = endSwitch(std::move(done));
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
    followService();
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
    // The plain service was told to end, or is not there.
    beginSwitch();
    done = endSwitch(std::move(done));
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
        const auto settle = [this, installed, installError, started, done](bool running) {
            lServiceState = service.state();
            m_state.bServiceMode = service.installed() == 0;
            UpdatePolling();
            if (!m_state.bServiceMode) {
                const QString why = installError.isEmpty() ? service.installedWhy() : installError;
                reportLinkFailure(QStringLiteral("RingvaleSvc.service was not installed"), why);
                installFailed(kNotInstalled, why);
                if (done)
                    done();
                return;
            }
            // Loaded, but a later step failed (enabling it for the next
            // login); a unit that was there already is no failure.
            if (installed != 0 && installed != ServiceControlError::UnitExists)
                reportLinkFailure(
                    QStringLiteral("RingvaleSvc.service was installed, but not wholly"), installError);
            if (running) {
                if (done)
                    done();
                return;
            }
            const QString why = started.status != 0 ? started.why : notRunningWhy(service.activeState());
            reportLinkFailure(QStringLiteral("RingvaleSvc.service did not start"), why);
            removeUnitThatDidNotStart(why, done);
        };
        // "start" only queues the job: whether the unit runs is seen after.
        if (started.status != 0)
            service.ReadState([settle] { settle(false); });
        else
            service.WaitForRunning(settle);
    });
}

void ServiceLink::removeUnitThatDidNotStart(const QString& why, std::function<void()> done)
{
    // Nothing would watch the line: the unit goes, and the plain service
    // takes over as if it had never been installed.
    service.Uninstall([this, why, done](const ServiceController::Result& removed) {
        service.ReadState([this, why, removed, done] {
            lServiceState = service.state();
            if (service.installed() == 0)
                reportLinkFailure(QStringLiteral("RingvaleSvc.service was not removed"),
                    removed.why.isEmpty() ? QStringLiteral("it is still loaded") : removed.why);
            // Whatever is left of it does not run: the desktop is plain.
            m_state.bServiceMode = false;
            UpdatePolling();
            installFailed(kDidNotStart, why);
            if (done)
                done();
        });
    });
}

void ServiceLink::installFailed(const char* what, const QString& why)
{
    // A stored "1" would make the plain service refuse to run, and the next
    // start try the install again.
    if (!WriteSetting(Setting::ChkRunAsProc, QStringLiteral("0")))
        reportLinkFailure(Setting::ChkRunAsProc.valueName(), QStringLiteral("cannot be written"));
    if (m_state.bExiting)
        return;
    // From a turn of its own: whoever asked for the install goes on meanwhile
    // and starts the plain service again.
    QTimer::singleShot(0, this, [this, what, why] {
        if (m_state.bExiting || !m_state.services.dialogs)
            return;
        ShowMessage(m_state.services.Dialogs(),
            QString::fromLatin1(what)
                + QStringLiteral(", so it goes on as a plain process beside this program.\n\nsystemd said: ")
                + why,
            false);
    });
}

void ServiceLink::UnInstallRunServ(std::function<void()> done)
{
    beginSwitch();
    done = endSwitch(std::move(done));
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

void ServiceLink::ExpectServiceEnd()
{
    // Before the link nothing is watched, and no channel may be bound yet.
    if (bLinked && m_window)
        m_serviceWatch.expectEnd();
}

void ServiceLink::beginSwitch()
{
    ++m_switches;
    ExpectServiceEnd();
}

std::function<void()> ServiceLink::endSwitch(std::function<void()> done)
{
    return [this, done = std::move(done)] {
        --m_switches;
        if (done)
            done();
    };
}

void ServiceLink::followService()
{
    if (!bLinked || m_state.bExiting || m_switches > 0 || !m_window)
        return;
    m_serviceWatch.follow();
}

void ServiceLink::sayServiceLost(const QString& text)
{
    if (!m_window || m_state.bExiting)
        return;
    m_window->SetStatusNotice(kServiceLostShort, text);
}

void ServiceLink::serviceEnded()
{
    if (m_state.bExiting || m_switches > 0 || !m_window)
        return;
    m_serviceLost = true;
    m_state.bLineOff = true;
    // A call it was reporting ended with it, unseen.
    client.call().forgetCall();
    if (auto* surfaces = dynamic_cast<LineEventSurfaces*>(m_window)) {
        surfaces->SetLineButton(g_sTrans(kLineOffButtonText));
        surfaces->SetLineButtonImage(1);
        surfaces->SetLineMarks(false, true);
    }
    SayOnStandardError(QStringLiteral("the line service has ended; the line is not watched."));
    if (m_state.bServiceMode) {
        // Its unit restarts it (Restart=on-failure).
        sayServiceLost(serviceLostText("systemd starts it again..."));
        awaitRevivedService(Clock::instance().elapsedMs() + kStateWaitMs);
        return;
    }
    revivePlainService(false);
}

void ServiceLink::StartLostService(std::function<void()> whenBack)
{
    if (!m_serviceLost || m_state.bExiting)
        return;
    m_whenBack = std::move(whenBack);
    if (!m_state.bServiceMode) {
        revivePlainService(true);
        return;
    }
    sayServiceLost(serviceLostText("Starting it again..."));
    service.Start([](const ServiceController::Result& started) {
        if (started.status != 0)
            reportLinkFailure(QStringLiteral("RingvaleSvc.service did not start"), started.why);
    });
    awaitRevivedService(Clock::instance().elapsedMs() + kStateWaitMs);
}

void ServiceLink::revivePlainService(bool asked)
{
    const qint64 now = Clock::instance().elapsedMs();
    const auto outOfWindow = [now](qint64 at) { return now - at >= kRevivalWindowMs; };
    m_revivalsMs.removeIf(outOfWindow);
    m_endsMs.removeIf(outOfWindow);
    if (!asked)
        m_endsMs << now;
    if (!asked && m_revivalsMs.size() >= kMaxRevivals) {
        ++m_revivalRound;
        // The limit counts the starts, the line button's too; what is said
        // is the ends of the minute, which need not be one more.
        const QString text = serviceLostText(QStringLiteral("It ended ") + timesText(m_endsMs.size())
            + QStringLiteral(" within a minute and is not started again; the line button starts it."));
        sayServiceLost(text);
        SayOnStandardError(text);
        return;
    }
    m_revivalsMs << now;
    sayServiceLost(serviceLostText("Starting it again..."));
    client.BindAll();
    launchPlainService();
    awaitRevivedService(now + kLaunchedServiceListenMs);
}

void ServiceLink::awaitRevivedService(qint64 deadline)
{
    pollRevivedService(++m_revivalRound, deadline);
}

void ServiceLink::pollRevivedService(quint64 round, qint64 deadline)
{
    if (round != m_revivalRound || !m_serviceLost || m_state.bExiting)
        return;
    m_serviceWatch.follow();
    if (m_serviceWatch.isWatching()) {
        // It listens: its answer ends the loss. A slow start binds the command
        // channel a while after the others, and a service that leaves its line
        // closed reports nothing by itself, so it is greeted until it answers.
        if (client.udiOut.Channel(ChannelNumber::CommandChannel))
            client.udiOut.Send(MessageName::Hello.toString());
        if (Clock::instance().elapsedMs() < deadline)
            RunAfter(kHelloRepeatMs, this, [this, round, deadline] { pollRevivedService(round, deadline); });
        else
            GreetAgain();
        return;
    }
    if (Clock::instance().elapsedMs() < deadline) {
        RunAfter(kStatePollMs, this, [this, round, deadline] { pollRevivedService(round, deadline); });
        return;
    }
    if (m_state.bServiceMode) {
        sayServiceLost(serviceLostText("systemd has not started it again; the line button asks it to."));
        return;
    }
    // Never came up: as good as ended again.
    revivePlainService(false);
}

#include "moc_ServiceLink.cpp"

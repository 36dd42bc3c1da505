#include "desktop/shell/mdlMain.h"
#include "common/ProductTitle.h"

#include "common/AppPaths.h"
#include "common/CallTemplate.h"
#include "common/ChannelMessages.h"
#include "common/SettingsTable.h"
#include "common/TranslationFile.h"
#include "common/Waits.h"
#include "desktop/foundation/AddressOpener.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ProductAddresses.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmSysTray.h"
#include "platform/Backends.h"
#include "platform/DeviceLookups.h"
#include "platform/MessageControl.h"
#include "platform/SingleInstanceLock.h"
#include "platform/UnixSignalRoute.h"
#include "platform/WaveControl.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

namespace {

constexpr qint32 kBalloonMs = 30000;
constexpr qint32 kInformation = 1;
constexpr qint32 kWarning = 2;

// A setting the start-up writes; one that cannot be written is said.
void write(const StoredSetting& setting, const QString& value)
{
    if (!WriteSetting(setting, value))
        SayOnStandardError(QStringLiteral("cannot write %1 under \"%2\" in the settings store.")
                               .arg(setting.valueName(), setting.group.toString()));
}

} // namespace

void LoadChosenTranslation(TranslationTable& table)
{
    const QString chosen = SettingText(Setting::Select);
    const std::optional<QString> path = TranslationFile::pathFor(chosen);
    // Whatever the chosen table lacks, the shipped English gives: no window
    // is ever without text.
    if (!path) {
        SayOnStandardError(chosen.isEmpty()
                ? QStringLiteral(
                    "no translation is chosen (Language\\Select is empty); the texts are English.")
                : QStringLiteral("Language\\Select names no translation file: %1; the texts are English.")
                      .arg(chosen));
        table.completeWithShippedEnglish();
    } else if (const qint32 error = table.load(*path); error != 0) {
        SayOnStandardError(QStringLiteral("cannot load the translation %1 (error %2); English stands in for "
                                          "the texts it lacks.")
                               .arg(*path)
                               .arg(error));
        table.completeWithShippedEnglish();
    }
    InstallTranslation(table);
}

namespace {

// How long "-uia" waits for a desktop that is still starting to listen.
constexpr qint64 kStartingDesktopMs = 10000;

// A desktop that holds the instance lock but does not listen yet is starting:
// "-uia" waits for it rather than being lost.
void waitForAStartingDesktop(MessageControl& endpoint)
{
    const AppPaths::RuntimeFolder runtime = AppPaths::openRuntimeFolder();
    if (runtime.path.isEmpty())
        return;
    {
        const SingleInstanceLock probe(runtime.path + QStringLiteral("/Ringvale.lock"));
        if (probe.state() != SingleInstanceLock::State::HeldElsewhere)
            return;
    }
    if (!WaitLettingEventsRun(
            kStartingDesktopMs, [&endpoint] { return endpoint.Channel(ChannelNumber::EventChannel); }))
        SayOnStandardError(QStringLiteral("-uia: the running desktop did not listen in time."));
}

} // namespace

mdlMain::mdlMain(DesktopState& state, MainWindowHost& windows, ServiceClient& client)
    : m_state(state)
    , m_windows(windows)
    , m_client(client)
{
}

mdlMain::~mdlMain()
{
    // A link or client that outlives the start-up calls nothing of it.
    QObject::disconnect(m_startupUnload);
    if (m_link)
        m_link->InstallWhenMissing({}, {});
}

mdlMain::Outcome mdlMain::Main(const QStringList& arguments)
{
    const QString commandLine = arguments.join(u' ');
    if (commandLine == u"-uis") {
        // No window here: the steps run in a loop of their own.
        ServiceLink link(m_state, m_client, nullptr);
        link.Form_Load();
        bool removed = false;
        link.UnInstallRunServ([&removed] { removed = true; });
        WaitLettingEventsRun(-1, [&removed] { return removed; });
        Pause(10);
        return Outcome::Ended;
    }
    if (commandLine == u"-uia") {
        ServiceLink link(m_state, m_client, nullptr);
        link.Form_Load();
        waitForAStartingDesktop(m_client.udiOut);
        link.UnLoadApp();
        return Outcome::Ended;
    }
    m_state.sInstallationId = InstallationIdentifier();

    const AppPaths::RuntimeFolder runtime = AppPaths::openRuntimeFolder();
    if (runtime.path.isEmpty()) {
        SayOnStandardError(
            QStringLiteral("no private runtime folder, so it cannot tell whether another instance runs: ")
            + runtime.problem);
    } else {
        m_instance = std::make_unique<SingleInstanceLock>(runtime.path + QStringLiteral("/Ringvale.lock"));
        if (m_instance->state() == SingleInstanceLock::State::HeldElsewhere)
            return Outcome::Ended;
        if (m_instance->state() == SingleInstanceLock::State::Failed)
            SayOnStandardError(
                QStringLiteral("cannot lock Ringvale.lock; cannot tell whether another instance runs."));
    }
    RouteSignals();
    listenForUnloadWhileStarting();
    LoadChosenTranslation(m_state.services.Translation());

    const QString first = SettingText(Setting::First);
    if (first == u"1" || first.isEmpty())
        return FirstRun();

    if (!IsSpeechInstalled()) {
        SpeechMissing();
        return Outcome::Ended;
    }
    // Whether the unit is missing is the link's first read: nothing waits
    // for systemctl here.
    const bool installWhenMissing = SettingText(Setting::ChkRunAsProc) == u"1";

    if (unloadedWhileStarting())
        return Outcome::Ended;
    MainWindowFrame* window = nullptr;
    if (commandLine != u"-st") {
        window = &m_windows.load(true);
    } else if (CreateTrayIcon()->isSystemTrayAvailable()) {
        window = &m_windows.load(false);
    } else {
        // Hidden with no tray to bring it back from, nobody could reach it.
        SayOnStandardError(
            QStringLiteral("-st: there is no system tray here, so the window starts minimised instead."));
        window = &m_windows.load(false);
        window->ShowMinimized();
    }
    if (installWhenMissing)
        InstallService(*window);
    handOverStartupEvents(*window);
    return Outcome::Running;
}

mdlMain::Outcome mdlMain::FirstRun()
{
    write(Setting::txtMessage, DefaultMailMessage());
    // Asked before anything is shown: without speech the program ends here,
    // and the next start is a first run again.
    if (!IsSpeechInstalled()) {
        SpeechMissing();
        return Outcome::Ended;
    }
    {
        const std::unique_ptr<WaveControl> wave(m_state.services.Backends().NewWaveControl(nullptr));
        const QString device = wave ? GetSoundDeviceName(*wave, 0) : QString();
        // An empty name would wipe the "0" the service writes there later.
        if (!device.isEmpty())
            write(Setting::cmbSoundDev, device);
    }
    write(Setting::First, QStringLiteral("0"));
    write(Setting::txtTimeOn, QStringLiteral("16:00:00"));
    write(Setting::txtTimeOff, QStringLiteral("08:00:00"));
    if (unloadedWhileStarting())
        return Outcome::Ended;
    // A first run never starts hidden. The window comes first; the greeting
    // runs beside it on a tray icon of its own.
    handOverStartupEvents(m_windows.load(true));
    m_startupTray = std::make_unique<frmSysTray>();
    // Each balloon's time counts from when it can be seen: an X11 tray
    // takes the icon in a moment after it is shown.
    m_startupTray->WhenIconTaken([this] {
        ShowBalloons({{390, kInformation, 5000}, {391, kInformation, 2000}, {392, kInformation, 2000},
            {395, kWarning, 3500}, {396, kInformation, 2500}});
    });
    return Outcome::Running;
}

void mdlMain::ShowBalloons(std::vector<Balloon> balloons)
{
    if (!m_startupTray)
        return;
    if (balloons.empty()) {
        m_startupTray.reset();
        return;
    }
    const Balloon next = balloons.front();
    balloons.erase(balloons.begin());
    m_startupTray->ShowBalloonTip(
        ReplacePlaceholder(g_sTrans(next.entry), ProductTitle()), ProductTitle(), next.icon, kBalloonMs);
    // Dropped with the tray when the program exits meanwhile.
    RunAfter(next.shownMs, m_startupTray.get(), [this, balloons] { ShowBalloons(balloons); });
}

void mdlMain::SpeechMissing()
{
    ShowMessage(m_state.services.Dialogs(),
        QStringLiteral("espeak-ng text to speech must be installed on your machine.\r\n"
                       "Click OK to open the espeak-ng download page...\r\n"
                       "After installation run ")
            + ProductTitle() + QStringLiteral(" again."),
        false);
    const QString address = QString::fromLatin1(kSpeechDownload);
    if (!m_state.services.Addresses().Open(address))
        SayOnStandardError(QStringLiteral("cannot open ") + address);
    m_startupTray.reset();
}

void mdlMain::InstallService(MainWindowFrame& window)
{
    ServiceLink* link = window.link();
    if (!link)
        return;
    m_link = link;
    link->InstallWhenMissing(
        [this] {
            m_startupTray = std::make_unique<frmSysTray>();
            m_startupTray->ShowBalloonTip(g_sTrans(393), ProductTitle(), kInformation, kBalloonMs);
        },
        [this] {
            ShowBalloons({{394, kInformation, 5000}});
        });
}

void mdlMain::RouteSignals()
{
    m_signals = std::make_unique<UnixSignalRoute>();
    if (!m_signals->isValid() || !m_signals->route(SIGINT) || !m_signals->route(SIGTERM)) {
        SayOnStandardError(
            QStringLiteral("SIGINT and SIGTERM cannot be caught; they end the program without its exit."));
        m_signals.reset();
        return;
    }
    m_signalNotifier = std::make_unique<QSocketNotifier>(m_signals->readFd(), QSocketNotifier::Read);
    QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, [this] { takeSignals(); });
}

void mdlMain::takeSignals()
{
    while (m_signals && m_signals->takeSignal() != 0) {
        if (MainWindowFrame* window = m_windows.loaded())
            window->ExitApp();
        else
            stopStarting();
    }
}

void mdlMain::stopStarting()
{
    m_state.bExiting = true;
    QCoreApplication::exit(0);
}

bool mdlMain::unloadedWhileStarting()
{
    // What reached the start-up's endpoint is handled before anything loads.
    QCoreApplication::processEvents();
    return m_state.bExiting;
}

void mdlMain::handOverStartupEvents(MainWindowFrame& window)
{
    // The loaded window's link answers "UnLoad_Me" from now on, also while
    // it waits for the service's install or restart.
    QObject::disconnect(m_startupUnload);
    if (ServiceLink* link = window.link())
        link->ListenForUnloadMe();
}

void mdlMain::listenForUnloadWhileStarting()
{
    // The client's own 307 endpoint, the one the link listens on later:
    // never two sockets on 307.
    (void)m_client.udiIn.Channel(ChannelNumber::EventChannel);
    if (m_client.udiIn.socketPath().isEmpty()) {
        SayOnStandardError(
            QStringLiteral("cannot listen on 307 while starting; -uia reaches the program once it runs."));
        return;
    }
    m_startupUnload = QObject::connect(&m_client, &ServiceClient::unloadRequested, [this] {
        // Once the window is loaded, its link ends the program.
        if (!m_windows.loaded())
            stopStarting();
    });
}

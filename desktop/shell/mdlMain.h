#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class MainWindowFrame;
class MainWindowHost;
class ServiceLink;
struct DesktopState;
class ServiceClient;
class QSocketNotifier;
class SingleInstanceLock;
class TranslationTable;
class UnixSignalRoute;
class frmSysTray;

// The translation named under Language\Select; a missing or broken one is
// said once on standard error, and the windows go on with empty texts. A
// right-to-left translation mirrors the windows made afterwards. The table
// is installed in the application object, the last one installed first.
void LoadChosenTranslation(TranslationTable& table);

// The desktop program's start: the maintenance switches, one instance per
// program folder and user, the first run's defaults and greeting, the speech
// check, the service install when due, and the main window.
class mdlMain {
public:
    enum class Outcome {
        Ended, // nothing is loaded: the program ends (status 0)
        Running, // the main window is loaded: the event loop runs it
    };

    static constexpr const char* kSpeechDownload = "https://github.com/espeak-ng/espeak-ng/releases";

    // windows: where the main window is loaded; client: the process's
    // channels, which the start-up listens on for "-uia" before the window.
    mdlMain(DesktopState& state, MainWindowHost& windows, ServiceClient& client);
    ~mdlMain();
    mdlMain(const mdlMain&) = delete;
    mdlMain& operator=(const mdlMain&) = delete;

    // The arguments are joined by blanks and compared exactly with "-uis",
    // "-uia" and "-st"; anything else is no switch.
    Outcome Main(const QStringList& arguments);

private:
    // A start-up balloon: its translation entry ("<%S>" is the product),
    // icon, and how long it stays before the next.
    struct Balloon {
        int entry;
        qint32 icon;
        qint64 shownMs;
    };
    Outcome FirstRun();
    void SpeechMissing();
    // The link installs the unit when its first read finds none, with the
    // start-up's balloons before and after.
    void InstallService(MainWindowFrame& window);
    // Shows the balloons one after another on the start-up tray icon, which
    // goes after the last; an exit meanwhile ends them.
    void ShowBalloons(std::vector<Balloon> balloons);
    void RouteSignals();
    void takeSignals();
    // The start-up stops at its next wait and nothing is loaded.
    void stopStarting();
    // Until the main window's link listens, "-uia" reaches the start-up on
    // the client's 307 endpoint.
    void listenForUnloadWhileStarting();
    // True when an unload came before the main window loads.
    bool unloadedWhileStarting();
    // Ends that listening once the window is loaded: its link answers on the
    // same endpoint from then on.
    void handOverStartupEvents(MainWindowFrame& window);

    DesktopState& m_state;
    MainWindowHost& m_windows;
    std::unique_ptr<SingleInstanceLock> m_instance;
    std::unique_ptr<frmSysTray> m_startupTray;
    std::unique_ptr<UnixSignalRoute> m_signals;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    ServiceClient& m_client;
    QMetaObject::Connection m_startupUnload;
    // The main window's link while it may still call back.
    QPointer<ServiceLink> m_link;
};

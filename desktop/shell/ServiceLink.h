#pragma once

#include "desktop/shell/ServiceController.h"
#include "desktop/shell/ServiceMail.h"
#include "desktop/shell/ServiceProcessWatch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class MainWindowFrame;
class ProgramLauncher;
class ServiceClient;
struct DesktopState;

// The desktop's link to the service, without a window of its own: under a
// loaded main window it binds the client's channels, starts the service
// beside the desktop (plain mode) or restarts one it cannot reach (service
// mode), installs the unit first when the start-up asks, and greets the
// service. It also installs and removes the unit for the properties window
// and answers a second desktop's "UnLoad_Me". Every wait is a step on the
// clock; the GUI thread never waits for systemctl or the service, except for
// the owed "UNLOAD" once the event loop has ended.
class ServiceLink : public QObject {
    Q_OBJECT
public:
    // state: the service mode, the line state and the start-up flag it keeps.
    // client: the channels to the service. window: the main window it reports
    // to; null for the link of "-uis" and "-uia", which links nothing.
    ServiceLink(
        DesktopState& state, ServiceClient& client, MainWindowFrame* window, QObject* parent = nullptr);
    ~ServiceLink() override;
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;

    // Sets the state's sAppFolder. Under a loaded main window it then reads
    // the service's state (no wait: the rest follows its answer), takes
    // service mode from a running service, loads the mail form, links
    // (RunApp), says "HELLO", twice more a second apart, and signals linked();
    // without one it links nothing.
    void Form_Load();
    // The start-up's request, made right after Form_Load: when the state read
    // finds no unit, installing() is called, 2 s later the service is
    // installed (InstallRunServ), then installed() is called and the link
    // goes on.
    void InstallWhenMissing(std::function<void()> installing, std::function<void()> installed);
    bool bLinked = false;

    // Plain mode: binds the seven channels and starts the service program
    // beside this one with "-gc". Service mode: binds them and, when the
    // service runs but cannot be reached, restarts it in steps; then follows.
    void RunApp(std::function<void()> then = {});
    // A second instance's request: "UnLoad_Me" to the running one on 307.
    void UnLoadApp();
    // The exit's "UNLOAD" in plain mode, so the service ends with the desktop
    // (a systemd service ends only through systemd). A service this link
    // started may not listen yet: the exit then owes it the text.
    void UnloadService();
    bool unloadOwed() const { return m_unloadOwed; }
    // After the event loop has ended: waits, blocking, for the service this
    // link started to listen on 305, at most until 20 s after its start, and
    // sends the owed "UNLOAD"; says on standard error when it cannot.
    void SendOwedUnload();
    // Binds the client's 307 ahead of the other channels, so a second
    // desktop's "UnLoad_Me" ends this one while the link is still being made.
    void ListenForUnloadMe();
    // Greets the service again, twice a second apart, unless it is at it.
    void GreetAgain();
    void tmrHello_Timer();

    // Installs and starts the service in steps; service mode is on afterwards
    // exactly when the unit is installed. done follows the last step.
    void InstallRunServ(std::function<void()> done = {});
    // Stops and removes the service in steps; service mode is off afterwards
    // exactly when the unit is gone.
    void UnInstallRunServ(std::function<void()> done = {});

    // The state is read every second while the service mode is on or the
    // Service Manager panel is shown; a plain desktop starts no systemctl.
    void UpdatePolling();
    void SetPanelShown(bool shown);

    // Once linked, the service's process is watched: an end this desktop did
    // not ask for is said at once in the status bar and the tray. In plain
    // mode the service is then started again at once, at most three times a
    // minute; in service mode the unit restarts it. Either way the link
    // greets it once it listens again.
    bool serviceLost() const { return m_serviceLost; }
    // The line button and the line items while the service is lost: starts
    // it again (plain), or asks systemd to (service mode), whatever the
    // budget says; whenBack runs once it has answered (a later request's
    // replaces it).
    void StartLostService(std::function<void()> whenBack = {});
    // The desktop ends the service itself now: its end is no loss.
    void ExpectServiceEnd();
    ServiceProcessWatch& serviceWatch() { return m_serviceWatch; }

    ServiceClient& client;
    DesktopState& m_state;
    // The mail form, loaded as the link comes up.
    ServiceMail mail;
    // The service program started in plain mode; empty: RingvaleSvc beside
    // this program (the state's sAppFolder).
    QString sServiceProgram;
    // Starts the service program; made through the state's back-ends unless
    // a test set another.
    std::unique_ptr<ProgramLauncher> launcher;
    // The account InstallRunServ installs the unit for, as typed; the panel
    // keeps it.
    QString sAccount = QStringLiteral("LocalSystem");
    // systemctl, never waited for.
    ServiceController service;
    // Greets the service again, every second, twice.
    QTimer tmrHello;
    qint32 lHelloCount = 0;
    // The service state last read by the link's steps (ServiceGetState).
    qint32 lServiceState = 0;

signals:
    // The seven channels are bound and the first "HELLO" is out.
    void linked();
    // An install composed the account; the panel shows it.
    void accountComposed(const QString& account);
    // InstallRunServ installed the unit: the password typed for it is done with.
    void unitInstalled();

private:
    MainWindowFrame* const m_window;
    // Form_Load's steps after the state is read.
    void takeServiceMode();
    void linkUp();
    // Polls the service state, storing it in lServiceState, until it is state
    // or 30 s of the clock have passed, then done(true when it came).
    void WaitForServiceState(qint32 state, std::function<void(bool)> done);
    void RestartUnreachableService(std::function<void()> done);
    void pollCommandChannel(qint64 deadline, std::function<void()> done);
    void finishInstall(qint32 installed, const QString& installError, std::function<void()> done);
    // The unit is loaded but its service did not come up: it is removed
    // again, service mode goes off, and installFailed follows.
    void removeUnitThatDidNotStart(const QString& why, std::function<void()> done);
    // The unit is not there, or not running, after an install: "0" is
    // stored, the plain process stays, and the person is told what and why.
    void installFailed(const char* what, const QString& why);
    // Starts the service program beside this one with "-gc", unwaited.
    void launchPlainService();
    // The watch over the service's process and what follows its end.
    void followService();
    void serviceEnded();
    void revivePlainService(bool asked);
    void sayServiceLost(const QString& text);
    // Until the service listens again or the deadline passes (Clock time);
    // a newer wait ends an older one.
    void awaitRevivedService(qint64 deadline);
    void pollRevivedService(quint64 round, qint64 deadline);
    // A switch of mode, install or restart is under way: the service's end
    // belongs to it.
    void beginSwitch();
    std::function<void()> endSwitch(std::function<void()> done);

    // When RunApp last started the service program (Clock time); none
    // before a start, or when the start failed.
    std::optional<qint64> m_launchedAtMs;
    bool m_unloadOwed = false;
    std::function<void()> m_installing;
    std::function<void()> m_installed;
    bool m_panelShown = false;
    ServiceProcessWatch m_serviceWatch;
    bool m_serviceLost = false;
    std::function<void()> m_whenBack;
    int m_switches = 0;
    // When the service was started again after it was lost (Clock time).
    QList<qint64> m_revivalsMs;
    // When it ended without being asked to, or did not come up (Clock time),
    // within the last minute.
    QList<qint64> m_endsMs;
    quint64 m_revivalRound = 0;
};

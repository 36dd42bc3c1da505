#pragma once

#include "desktop/foundation/HubLink.h"
#include "desktop/shell/ServiceController.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class ProgramLauncher;
class frmMAPI;

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct DesktopState;

// The hub form of the desktop. Normally hidden for the whole run; shown (by
// the properties window) it is the "Service Manager" panel, which installs,
// removes, starts and stops the service as a systemd user unit. It is the
// program's link to the service (udiOut, sCallStatus) from construction on;
// loaded under a loaded main window it binds the desktop's seven channels,
// starts or restarts the service as its mode needs and greets it.
class frmProc : public QDialog, public HubLink {
    Q_OBJECT
public:
    // The hub keeps the service mode, the line state and the start-up in
    // state, and reads the call-display options there.
    explicit frmProc(DesktopState& state, QWidget* parent = nullptr);
    ~frmProc() override;
    frmProc(const frmProc&) = delete;
    frmProc& operator=(const frmProc&) = delete;

    // Sets the state's sAppFolder and matches the account fields to the System Account
    // box. Under a loaded main window it then reads the service's state (no
    // wait: the rest follows its answer), takes service mode from a running
    // service, links (RunApp), says "HELLO", twice more a second apart, and
    // signals linked(); without one it links nothing.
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
    void tmrHello_Timer();
    // The line-event receivers (frmProcEvents.cpp): the events channel
    // (307), the caller ID (309) and the end of a call (310). Each splits the
    // text into its lines and dispatches it by line 0; a line that is missing
    // or does not convert skips only the step that needs it.
    void udiIn_MessageArrived(const QString& text);
    void uDiCallerID_MessageArrived(const QString& text);
    void udiIdle_MessageArrived(const QString& text);
    // Panel 3 of the main window's status bar.
    void AddToLineDisplayStatusBar(const QString& sStr);

    // The once-per-call actions (CallerDisplay.cpp): the caller announced,
    // and the end of a call.
    void DoInCallActions();
    void DoEndCallActions();
    // The current call, "UNKNOWN" until its caller ID.
    QString sCallerName;
    QString sCallerNumber;
    QString sContactName;
    QString sPictureFile;
    // The 3 s between the end of a call and the new greeting.
    static constexpr qint64 kGreetAfterIdleMs = 3000;

    // The mail channel: a "SendMail" of five fields or more is queued.
    void udiMail_MessageArrived(const QString& text);

    // Loads the mail form (form, or a new one), starts its Postrun and makes
    // it the program's mail queue; then hears the mail channel.
    void LoadMailForm(std::unique_ptr<frmMAPI> form = {});
    // Tells Postrun that the program ends; the waiting mails are dropped.
    void UnloadMailForm();
    frmMAPI* MailForm() const { return m_frmMAPI.get(); }

    // The service program started in plain mode; empty: RingvaleSvc beside
    // this program (the state's sAppFolder).
    QString sServiceProgram;
    // Starts the service program; the program's own detached launcher unless
    // a test set another.
    std::unique_ptr<ProgramLauncher> launcher;

    // Installs and starts the service in steps; service mode is on afterwards
    // exactly when the unit is installed. done follows the last step.
    void InstallRunServ(std::function<void()> done = {});
    // Stops and removes the service in steps; service mode is off afterwards
    // exactly when the unit is gone.
    void UnInstallRunServ(std::function<void()> done = {});

    // Asks for the unit's state; the panel follows the answer
    // (ShowServiceState), then done.
    void RefreshServiceButtons(std::function<void()> done = {});
    // Captions and enabled states of the panel from the state last read.
    void ShowServiceState();
    // The state is read every second while the service mode is on or the
    // panel is shown; a plain desktop starts no systemctl.
    void UpdatePolling();
    void chkSystem_Click();
    void cmdInstall_Click();
    void cmdStart_Click();
    void tmrCheck_Timer();

    DesktopState& m_state;
    QCheckBox* const chkSystem;
    QLabel* const lblAccount;
    QLineEdit* const txtAccount;
    QLabel* const lblPassword;
    QLineEdit* const txtPassword;
    QPushButton* const cmdInstall;
    QPushButton* const cmdStart;
    // systemctl, never waited for; its reads refresh the panel.
    ServiceController service;
    // Greets the service again, every second, twice.
    QTimer tmrHello;
    qint32 lHelloCount = 0;

    // The other six channels; udiOut (308) is the hub link's.
    MessageControl udiProc; // 305
    MessageControl uDiTTS; // 306
    MessageControl udiIn; // 307
    MessageControl uDiCallerID; // 309
    MessageControl udiIdle; // 310
    MessageControl udiMail; // 311

    // The service state last read (ServiceGetState).
    qint32 lServiceState = 0;
    // The unit was installed at the last refresh.
    bool bServiceInstalled = false;

signals:
    // The seven channels are bound and the first "HELLO" is out.
    void linked();

protected:
    // Closing the panel only hides it: the hub lives for the whole run.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Line events (frmProcEvents.cpp).
    void OnIncomingCall();
    void OnModemIncomingCall();
    void OnRing(qint32 RingCount);
    void OnCallConnected();
    void OnCallDisconnected();
    void OnMonitorDigit(const QString& Digit);
    void OnLineDialing();
    void OnLineStatus(qint32 LineState, bool AutoMode);
    // The caller display (CallerDisplay.cpp); the fields are lines 2 to 8.
    void OnCallerId(const QStringList& fields);
    void OnModemCallerId(const QStringList& fields);
    void OnLineIdle();
    void OnModemLineIdle();
    // Starts the greeting timer once the clock has moved on by ms.
    void GreetAfter(qint64 ms);
    // A contact's display settings hold for its own call only; each call
    // starts from the stored ones (the state's bDisplayIC, sCallDisplay).
    bool CallDisplayIC() const;
    qint32 CallDisplayStyle() const;
    std::optional<bool> m_callDisplayIC;
    std::optional<qint32> m_callDisplayStyle;

    // Form_Load's steps after the state is read.
    void takeServiceMode();
    void linkUp();
    // Polls the service state, storing it in lServiceState, until it is state
    // or 30 s of the clock have passed, then done(true when it came).
    void WaitForServiceState(qint32 state, std::function<void(bool)> done);
    void BindAll();
    void RestartUnreachableService(std::function<void()> done);
    void pollCommandChannel(qint64 deadline, std::function<void()> done);
    void finishInstall(qint32 installed, const QString& installError, std::function<void()> done);

    std::function<void()> m_installing;
    std::function<void()> m_installed;

    std::unique_ptr<frmMAPI> m_frmMAPI;
};

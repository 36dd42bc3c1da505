#pragma once

#include "desktop/shell/CallPresenter.h"
#include "desktop/shell/ServiceController.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class MainWindowFrame;
class ProgramLauncher;
class ServiceClient;
class frmMAPI;

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct DesktopState;

// The hub form of the desktop. Normally hidden for the whole run; shown (by
// the properties window) it is the "Service Manager" panel, which installs,
// removes, starts and stops the service as a systemd user unit. Loaded under
// a loaded main window it binds the client's channels, starts or restarts
// the service as its mode needs and greets it; its call presenter shows what
// the service reports of the calls.
class frmProc : public QDialog {
    Q_OBJECT
public:
    // The hub keeps the service mode, the line state and the start-up in
    // state, and reads the call-display options there. client: the channels
    // to the service. window: the main window it reports to; null for the
    // hub of "-uis" and "-uia", which links nothing.
    frmProc(DesktopState& state, ServiceClient& client, MainWindowFrame* window, QWidget* parent = nullptr);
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

    // The channels to the service; the main window made them.
    ServiceClient& client;
    // What the line events show of the calls.
    CallPresenter presenter;

    // Loads the mail form (form, or a new one) and starts its Postrun; then
    // the service's mail requests go to it, and the window registry hands it
    // to the forwarding window.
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

    std::function<void()> m_installing;
    std::function<void()> m_installed;

    std::unique_ptr<frmMAPI> m_frmMAPI;
};

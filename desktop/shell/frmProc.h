#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ServiceController;
class ServiceLink;
struct DesktopState;

// The "Service Manager" panel, shown by the properties window: it installs,
// removes, starts and stops the service as a systemd user unit, through the
// link's service control, and keeps the account the link installs for.
// Hidden, it does nothing; the link to the service is ServiceLink's.
class frmProc : public QDialog {
    Q_OBJECT
public:
    frmProc(DesktopState& state, ServiceLink& link, QWidget* parent = nullptr);
    ~frmProc() override;
    frmProc(const frmProc&) = delete;
    frmProc& operator=(const frmProc&) = delete;

    // Asks for the unit's state; the panel follows the answer
    // (ShowServiceState), then done.
    void RefreshServiceButtons(std::function<void()> done = {});
    // Captions and enabled states of the panel from the state last read.
    void ShowServiceState();
    // Tells the link whether the panel is on screen: the state is read every
    // second while it is.
    void UpdatePolling();
    void chkSystem_Click();
    void cmdInstall_Click();
    void cmdStart_Click();
    void tmrCheck_Timer();

    DesktopState& m_state;
    ServiceLink& link;
    // The link's systemctl; its reads refresh the panel.
    ServiceController& service;
    QCheckBox* const chkSystem;
    QLabel* const lblAccount;
    QLineEdit* const txtAccount;
    QLabel* const lblPassword;
    QLineEdit* const txtPassword;
    QPushButton* const cmdInstall;
    QPushButton* const cmdStart;
    // Why nothing can be installed here; hidden while the manager answers.
    QLabel* const lblWhyNot;

    // The service state last read (ServiceGetState).
    qint32 lServiceState = 0;
    // The unit was installed at the last refresh.
    bool bServiceInstalled = false;
    // Asked each time the panel is shown: until the user's service manager
    // has answered, and where it does not, nothing is offered to install.
    void AskServiceManager();

private:
    void showWhyNot(const QString& text);
    // The panel's width, with no reason shown.
    int m_width = 0;
    // Empty once the manager has answered; else why nothing can be installed.
    QString m_whyNot;
    // The last question's: an older answer is dropped.
    QObject* m_question = nullptr;

protected:
    // Closing the panel only hides it: it lives for the whole run.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

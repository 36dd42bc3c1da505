#pragma once

struct DesktopServices;

#include "desktop/foundation/cTextBoxXP.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class KeyedTabWidget;
class ServiceClient;

// The remote-access window: whether the service's web server runs, on which
// port, and whether a browser must give a user name and password. Made at
// each opening; OK stores the five values and tells the service to open or
// close its server, Test stores them and opens the local start page.
class frmAccess : public QDialog {
    Q_OBJECT
public:
    // client: the channels to the service; none for a window run alone,
    // which sends nothing.
    frmAccess(const DesktopServices& services, ServiceClient* client, QWidget* parent = nullptr);

    void chkAllowWWWRemoteAccess_Click();
    void chkWWWProtect_Click();
    void cmdOK_Click();
    void cmdTest_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

    // Gap between the port box and its label, in pixels (100 twips).
    static constexpr int kPortGap = 7;
    // The web page's login throttle holds back at most 4,096 failing
    // addresses a minute: many more addresses could guess a short password.
    static constexpr int kShortestPassword = 8;

    KeyedTabWidget* TabControl1 = nullptr;
    QWidget* TabWeb = nullptr;
    QLabel* lblWeb = nullptr;
    QCheckBox* chkAllowWWWRemoteAccess = nullptr;
    QLabel* lblOpenPort = nullptr;
    QLineEdit* txtWWWPort = nullptr;
    QCheckBox* chkWWWProtect = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* txtWWWUserName = nullptr;
    QLabel* lblPass = nullptr;
    QLineEdit* txtWWWPass = nullptr;
    QLabel* lblTip = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr; // keeps its caption in every language

private:
    const DesktopServices& m_services;
    ServiceClient* const m_client;

    void Form_Load();
    void buildPage();
    void mirrorForRightToLeft();
    void loadValues();
    // The five values as the controls hold them; false when one failed.
    bool storeValues();
    // An empty port is stored as 80, the port the browser would take.
    void applyDefaultPort();
    // False, with a message, when access is on and the port box holds no
    // port from 1 to 65535.
    bool portAccepted();
    // False, with a message, when access and protection are on and the
    // password is shorter than kShortestPassword characters, unless it is
    // the one stored with protection on, which works on until changed.
    bool passwordAccepted();

    cTextBoxXP m_cTextBoxXP;
    // The password as stored when the window opened, and whether the page
    // asked for it then.
    QString m_storedPassword;
    bool m_storedProtection = false;
};

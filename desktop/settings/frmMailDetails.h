#pragma once

struct DesktopServices;

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The mail details window: the sender of the service's own mails and the
// subject and message templates of a forwarded call. Made at each opening;
// OK stores the three texts as typed, Cancel nothing.
class frmMailDetails : public QDialog {
    Q_OBJECT
public:
    frmMailDetails(const DesktopServices& services, QWidget* parent = nullptr);

    // The subject "Restore default" offers; the message is the first start's.
    static QString DefaultSubject();

    void cmdDefault_Click();
    void cmdParameters_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    QLabel* lblFromMail = nullptr;
    QLineEdit* txtFromMail = nullptr;
    QLabel* lblSubject = nullptr;
    QLineEdit* txtSubject = nullptr;
    QLabel* lblMailMessage = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdParameters = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    const DesktopServices& m_services;
    void Form_Load();
    void buildControls();
    void mirrorForRightToLeft();

    std::optional<QString> m_storedMessage; // nullopt: missing
};

/*
 * Edits the mail transport and account settings in a dialog that the constructor builds and fills
 * in one pass through Form_Load. Form_Load lays out the controls, mirrors them for right-to-left
 * translations and sets translated captions. It then shows the stored server, user name and
 * password and checks a transport button from the stored MAPI value. Toggling ptnMapi runs
 * UpdateSmtpControls, so the server and account boxes are enabled only while the dialog's own SMTP
 * is chosen. cmdOK_Click requires a server for SMTP, writes all four values in one
 * SettingsTransaction and closes the dialog only when storing succeeds.
 */
#include "desktop/settings/frmSmtp.h"

#include "common/SettingsTransaction.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/SettingsControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

frmSmtp::frmSmtp(const DesktopServices& services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmSmtp"));
    setWindowTitle(QStringLiteral("SMTP Details"));
    // Runs last, after m_services is bound, because Form_Load builds every widget that the other
    // methods use; until it returns, every control pointer is null.
    Form_Load();
}

void frmSmtp::buildControls()
{
    lblSMTP_Description = named(new QLabel(this), "lblSMTP_Description");
    lblSMTP_Description->setWordWrap(true);
    ptnMapi = named(
        new QRadioButton(QStringLiteral("Use the system's mail program (sendmail)"), this), "ptnMapi");
    ptnAppSMTP = named(
        new QRadioButton(QStringLiteral("Use Ringvale's own mail sending (SMTP)"), this), "ptnAppSMTP");
    lblSMTP = named(new QLabel(QStringLiteral("Mail to:"), this), "lblSMTP");
    txtSMTP = named(new QLineEdit(this), "txtSMTP");
    chkUserNamePassServer
        = named(new QCheckBox(QStringLiteral("The server needs a user name and password"), this),
            "chkUserNamePassServer");
    lblUserName = named(new QLabel(QStringLiteral("User name:"), this), "lblUserName");
    txtSMTPUserName = named(new QLineEdit(this), "txtSMTPUserName");
    lblPass = named(new QLabel(QStringLiteral("Password:"), this), "lblPass");
    txtSMTPPass = named(new QLineEdit(this), "txtSMTPPass");
    txtSMTPPass->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", as the stored text is the real password.
    txtSMTPPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // As the default button, Enter also goes through cmdOK_Click and its server check rather than
    // closing the dialog directly.
    cmdOK->setDefault(true);

    // Seven rows: the description, both radio buttons and the check box span both columns, and
    // labels sit in column 0 beside their boxes in column 1. Only column 1 stretches, so the boxes
    // take any extra width and never drop below 220 pixels.
    auto* grid = new QGridLayout;
    grid->addWidget(lblSMTP_Description, 0, 0, 1, 2);
    grid->addWidget(ptnMapi, 1, 0, 1, 2);
    grid->addWidget(ptnAppSMTP, 2, 0, 1, 2);
    grid->addWidget(lblSMTP, 3, 0);
    grid->addWidget(txtSMTP, 3, 1);
    grid->addWidget(chkUserNamePassServer, 4, 0, 1, 2);
    grid->addWidget(lblUserName, 5, 0);
    grid->addWidget(txtSMTPUserName, 5, 1);
    grid->addWidget(lblPass, 6, 0);
    grid->addWidget(txtSMTPPass, 6, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel);
    // Installed on the dialog itself; the stretch keeps the grid at the top and pushes the OK and
    // Cancel buttons to the bottom when the window grows.
    auto* window = new QVBoxLayout(this);
    window->addLayout(grid);
    window->addStretch(1);
    window->addWidget(buttons);
}

void frmSmtp::Form_Load()
{
    buildControls();
    // 1
    mirrorForRightToLeft();
    // 2
    const std::pair<QWidget*, int> captions[] = {{this, 105}, {ptnMapi, 325}, {ptnAppSMTP, 326},
        {lblSMTP_Description, 302}, {chkUserNamePassServer, 322}, {lblSMTP, 306}, {lblUserName, 307},
        {lblPass, 308}, {cmdOK, 11}, {cmdCancel, 12}};
    // Each pair gives a widget and the translation entry number for its caption; the dialog's own
    // entry sets the window title over the English one set in the constructor.
    for (const auto& [widget, entry] : captions)
        SetTranslatedCaption(widget, entry);
    // 3, 4
    ShowStoredText(txtSMTP, StoredSettingText(Setting::txtSMTP));
    // The password is shown as stored, masked only by the echo mode set in buildControls.
    ShowStoredText(txtSMTPUserName, StoredSettingText(Setting::txtSMTPUserName));
    ShowStoredText(txtSMTPPass, StoredSettingText(Setting::txtSMTPPass));
    // 5: the service and the forwarding window read it the same way. A value
    // other than "1" and "0" is kept until the person chooses a button.
    const std::optional<QString> mapi = StoredSettingText(Setting::MAPI);
    // An absent setting compares unequal to "1", so a first run starts on the own-SMTP button.
    if (mapi == u"1")
        ptnMapi->setChecked(true);
    else
        ptnAppSMTP->setChecked(true);
    m_keptTransport.release();
    // An empty optional differs from both texts, so it is kept as well. For example, a stored
    // "yes" checks ptnAppSMTP, transportText() gives "0", and keep("yes", "0") records both.
    if (mapi != u"1" && mapi != u"0")
        m_keptTransport.keep(mapi, transportText());
    // 6
    UpdateSmtpControls();
    // Connected only after the buttons are set, which is why UpdateSmtpControls is called once by
    // hand above. The two radio buttons share a parent and are auto-exclusive, so ptnMapi toggles
    // whichever button is picked and one signal covers both.
    connect(ptnMapi, &QRadioButton::toggled, this, &frmSmtp::UpdateSmtpControls);
    connect(cmdOK, &QPushButton::clicked, this, &frmSmtp::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSmtp::cmdCancel_Click);
}

void frmSmtp::mirrorForRightToLeft()
{
    if (!g_bRTL())
        return;
    // AlignAbsolute makes AlignRight mean the right edge even under a RightToLeft direction, where
    // plain AlignRight would flip to the left.
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    for (QWidget* choice : std::initializer_list<QWidget*>{ptnAppSMTP, ptnMapi, chkUserNamePassServer})
        choice->setLayoutDirection(Qt::RightToLeft);
    for (QLabel* label : {lblSMTP_Description, lblSMTP, lblUserName, lblPass}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    for (QLineEdit* box : {txtSMTP, txtSMTPUserName, txtSMTPPass}) {
        box->setLayoutDirection(Qt::RightToLeft);
        box->setAlignment(right);
    }
    // Set last on the dialog, so that its grid lays out mirrored and the labels move to the right
    // of their boxes.
    setLayoutDirection(Qt::RightToLeft);
}

void frmSmtp::UpdateSmtpControls()
{
    // chkUserNamePassServer is left out of both loops and stays enabled whichever transport is
    // chosen.
    const bool own = ptnAppSMTP->isChecked();
    for (QLabel* label : {lblSMTP, lblUserName, lblPass})
        label->setEnabled(own);
    for (QLineEdit* box : {txtSMTP, txtSMTPUserName, txtSMTPPass})
        SetTextBoxEnabled(box, own);
}

QString frmSmtp::transportText() const
{
    // "1" for the mail program and "0" for the own SMTP; these are the only values the buttons can
    // produce.
    return ptnMapi->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void frmSmtp::cmdOK_Click()
{
    // 1: exact, so a server of blanks passes.
    if (ptnAppSMTP->isChecked() && txtSMTP->text().isEmpty()) {
        // Nothing is stored and focus goes back to the empty box. With ptnMapi checked, an empty
        // server is accepted.
        ShowMessage(m_services.Dialogs(), g_sTrans(kChooseServerText), false);
        txtSMTP->setFocus();
        return;
    }
    // 2: the disabled boxes' texts go too.
    SettingsTransaction changes;
    // transportText() is passed to m_keptTransport, which was given the stored value in Form_Load
    // when that value was neither "1" nor "0".
    StoreValue(changes, Setting::MAPI, m_keptTransport.orShown(transportText()));
    StoreValue(changes, Setting::txtSMTP, StoredLineText(txtSMTP));
    StoreValue(changes, Setting::txtSMTPUserName, StoredLineText(txtSMTPUserName));
    StoreValue(changes, Setting::txtSMTPPass, StoredLineText(txtSMTPPass));
    // Not stored: the window stays with what was typed.
    if (!StoreSettings(m_services.Dialogs(), changes))
        return;
    // 3
    accept();
}

void frmSmtp::cmdCancel_Click()
{
    // Leaves every setting as it was, whatever was typed or chosen.
    reject();
}

#include "moc_frmSmtp.cpp"

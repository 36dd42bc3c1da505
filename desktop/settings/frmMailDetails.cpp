/*
 * Edits three stored settings: the sender address, the subject template and the message template
 * of a forwarded call. The constructor runs Form_Load, which builds the controls, mirrors them for
 * right-to-left languages, sets translated captions, shows the stored texts and connects the
 * buttons. The stored message is kept in m_storedMessage (nullopt when missing) and handed back to
 * StoredLines when OK stores. OK puts all three values into one transaction and closes only if
 * StoreSettings succeeds. Cancel closes with nothing stored.
 */
#include "desktop/settings/frmMailDetails.h"

#include "common/CallTemplate.h"
#include "common/SettingsTransaction.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/HelpPages.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/SettingsControls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

} // namespace

frmMailDetails::frmMailDetails(const DesktopServices& services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmMailDetails"));
    setWindowTitle(QStringLiteral("Mail Details"));
    Form_Load();
}

QString frmMailDetails::DefaultSubject()
{
    return QStringLiteral("<CALL_TYPE> from <CALLER_NAME> - <CALLER_NUMBER>");
}

void frmMailDetails::buildControls()
{
    lblFromMail = named(new QLabel(QStringLiteral("From e-mail address:"), this), "lblFromMail");
    txtFromMail = named(new QLineEdit(this), "txtFromMail");
    lblSubject = named(new QLabel(QStringLiteral("Subject:"), this), "lblSubject");
    txtSubject = named(new QLineEdit(this), "txtSubject");
    lblMailMessage = named(new QLabel(QStringLiteral("Mail message:"), this), "lblMailMessage");
    txtMessage = named(new QPlainTextEdit(this), "txtMessage");
    // No wrapping and a scroll bar that is always shown, so each template line appears as one
    // line, however long.
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdDefault = LinkButton(QStringLiteral("Restore default"), this);
    named(cmdDefault, "cmdDefault");
    cmdParameters = LinkButton(QStringLiteral("Learn about parameters"), this);
    named(cmdParameters, "cmdParameters");
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // Enter in a one-line box presses OK.
    cmdOK->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(lblFromMail, 0, 0);
    grid->addWidget(txtFromMail, 1, 0, 1, 2);
    grid->addWidget(lblSubject, 2, 0);
    grid->addWidget(txtSubject, 3, 0, 1, 2);
    grid->addWidget(lblMailMessage, 4, 0);
    grid->addWidget(txtMessage, 5, 0, 1, 2);
    grid->addWidget(cmdParameters, 6, 0, Qt::AlignLeading);
    grid->addWidget(cmdDefault, 6, 1, Qt::AlignTrailing);
    // Only the message row grows when the window is resized.
    grid->setRowStretch(5, 1);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel);
    auto* window = new QVBoxLayout(this);
    window->addLayout(grid, 1);
    window->addWidget(buttons);
    resize(420, 380);
}

void frmMailDetails::Form_Load()
{
    buildControls();
    // 1
    mirrorForRightToLeft();
    // 2
    const std::pair<QWidget*, int> captions[] = {{this, 319}, {lblFromMail, 314}, {lblSubject, 315},
        {lblMailMessage, 316}, {cmdParameters, 318}, {cmdDefault, 317}, {cmdOK, 11}, {cmdCancel, 12}};
    for (const auto& [widget, entry] : captions)
        SetTranslatedCaption(widget, entry);
    // 3, 4
    ShowStoredText(txtFromMail, StoredSettingText(Setting::txtFromMail));
    ShowStoredText(txtSubject, StoredSettingText(Setting::txtSubject));
    // Kept so OK can pass StoredLines the value as it was read, including the case where it was
    // missing.
    m_storedMessage = StoredSettingText(Setting::txtMessage);
    // A missing message shows an empty box.
    ShowStoredLines(txtMessage, m_storedMessage.value_or(QString()));

    connect(cmdDefault, &QPushButton::clicked, this, &frmMailDetails::cmdDefault_Click);
    connect(cmdParameters, &QPushButton::clicked, this, &frmMailDetails::cmdParameters_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMailDetails::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMailDetails::cmdCancel_Click);
}

void frmMailDetails::mirrorForRightToLeft()
{
    if (!g_bRTL())
        return;
    // AlignAbsolute keeps the physical right edge under right-to-left direction instead of
    // swapping it.
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    for (QLabel* label : {lblFromMail, lblSubject, lblMailMessage}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    for (QPushButton* link : {cmdParameters, cmdDefault})
        link->setLayoutDirection(Qt::RightToLeft);
    txtSubject->setLayoutDirection(Qt::RightToLeft);
    txtSubject->setAlignment(right);
    txtMessage->setLayoutDirection(Qt::RightToLeft);
    // The sender's box stays as laid out.
    txtFromMail->setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::RightToLeft);
}

void frmMailDetails::cmdDefault_Click()
{
    // Only the subject and message are reset, and the sender stays as typed; nothing is stored
    // until OK.
    txtSubject->setText(DefaultSubject());
    txtMessage->setPlainText(ShownLines(DefaultMailMessage()));
}

// Opens the "Parameters" help page through the services' addresses; whether it opened is ignored.
void frmMailDetails::cmdParameters_Click()
{
    (void)ShowHelpPage(m_services.Addresses(), QStringLiteral("Parameters"));
}

void frmMailDetails::cmdOK_Click()
{
    // The three values go into one transaction, which StoreSettings is given as a whole.
    SettingsTransaction changes;
    StoreValue(changes, Setting::txtFromMail, StoredLineText(txtFromMail));
    StoreValue(changes, Setting::txtSubject, StoredLineText(txtSubject));
    StoreValue(changes, Setting::txtMessage, StoredLines(txtMessage, m_storedMessage));
    // Not stored: the window stays with what was typed.
    if (!StoreSettings(m_services.Dialogs(), changes))
        return;
    accept();
}

void frmMailDetails::cmdCancel_Click()
{
    // Closes with Rejected; the typed texts are dropped with the window.
    reject();
}

#include "moc_frmMailDetails.cpp"

/*
 * Builds the call-forwarding window, with a mail page and a program page on a keyed tab widget. On
 * OK it stores the window's choices in one settings transaction. Form_Load lays out both pages,
 * translates captions, loads the stored values and applies the check handlers once, and only then
 * wires the signals. The mail checks read the stored transport settings, not this window. The mail
 * test sends through a mail queue or the SMTP control, whose progress, done and failure signals
 * write into one status label. The program test splits the command box's text, placeholders
 * unfilled, and launches it.
 */
#include "desktop/settings/frmForward.h"
#include "common/CallInfo.h"
#include "common/CallTemplate.h"
#include "common/ProductTitle.h"
#include "desktop/foundation/DesktopServices.h"

#include "common/MailProgress.h"
#include "common/SettingsTransaction.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/HelpPages.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/MailQueue.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/StoreSignals.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/settings/SettingsControls.h"
#include "desktop/settings/StoredCheck.h"
#include "desktop/settings/frmMailDetails.h"
#include "desktop/settings/frmSmtp.h"
#include "platform/Backends.h"
#include "platform/CommandLineSplit.h"
#include "platform/ProgramLauncher.h"

#include <QCheckBox>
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

// Key of the mail page. It is used both when adding the tab and when recipientPasses selects the
// page again, so the two must agree.
const QString kMailTab = QStringLiteral("MailNotic");
// Translation entry whose text MailProgressText fills with the byte counts.
constexpr int kMailProgress = 7;
// Translation entry for the message shown when the recipient fails IsValidEmail.
constexpr int kInvalidAddress = 380;

// Heading label for the top of each page: bold and word-wrapped, with its caption set later from
// the translation table.
QLabel* boldLabel(QWidget* page, const char* name)
{
    auto* label = named(new QLabel(page), name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(true);
    return label;
}

} // namespace

// A mail control passed in is used; otherwise the backend makes one, so a caller can supply its
// own.
frmForward::frmForward(const DesktopServices& services, StoreSignals& stores, MailQueue* mailQueue,
    QWidget* parent, SmtpMailControl* mail)
    : QDialog(parent)
    , m_services(services)
    , m_stores(stores)
    , m_mailQueue(mailQueue)
    , Mail1(mail ? mail : services.Backends().NewSmtpMailControl(nullptr))
    , m_launcher(services.Backends().NewProgramLauncher())
{
    // Detached from any Qt parent, leaving its lifetime to the member that holds it.
    Mail1->setParent(nullptr);
    setObjectName(QStringLiteral("frmForward"));
    setWindowTitle(QStringLiteral("Forward Call"));
    // These three signals report the sends started by cmdTestMail_Click, all into lblMailTester.
    connect(Mail1.get(), &SmtpMailControl::Progress, this, &frmForward::Mail1_Progress);
    connect(Mail1.get(), &SmtpMailControl::Done, this, &frmForward::Mail1_Done);
    connect(Mail1.get(), &SmtpMailControl::Failed, this, &frmForward::Mail1_Failed);
    Form_Load();
}

frmForward::~frmForward() = default;

QString frmForward::TestMailBody()
{
    // The body of every test mail, on both the queue path and the SMTP path.
    return QStringLiteral("Test Mail From ") + ProductTitle();
}

void frmForward::buildMailPage()
{
    QWidget* page = TabMail = named(new QWidget(TabControl1), "TabMail");
    lblMail = boldLabel(page, "lblMail");
    chkSendToMail = named(new QCheckBox(QStringLiteral("Send calls by e-mail"), page), "chkSendToMail");
    lblMailTo = named(new QLabel(QStringLiteral("Mail to:"), page), "lblMailTo");
    txtMailTo = named(new QLineEdit(page), "txtMailTo");
    cmdSmtp = named(new QPushButton(QStringLiteral("SMTP"), page), "cmdSmtp");
    cmdMailDetails = named(new QPushButton(QStringLiteral("Mail Details"), page), "cmdMailDetails");
    cmdTestMail = named(new QPushButton(QStringLiteral("Test"), page), "cmdTestMail");
    lblMailTester = named(new QLabel(page), "lblMailTester");
    lblMailTester->setWordWrap(true);
    // Turned off so that Enter in the address box reaches OK, the default button, rather than a
    // page button.
    for (QPushButton* button : {cmdSmtp, cmdMailDetails, cmdTestMail})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSmtp);
    buttons->addWidget(cmdMailDetails);
    buttons->addStretch(1);
    buttons->addWidget(cmdTestMail);
    auto* grid = new QGridLayout(page);
    grid->addWidget(lblMail, 0, 0, 1, 2);
    grid->addWidget(chkSendToMail, 1, 0, 1, 2);
    grid->addWidget(lblMailTo, 2, 0);
    grid->addWidget(txtMailTo, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->addWidget(lblMailTester, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
}

void frmForward::buildAppPage()
{
    QWidget* page = TabApp = named(new QWidget(TabControl1), "TabApp");
    lblApp = boldLabel(page, "lblApp");
    chkApp = named(new QCheckBox(QStringLiteral("Send calls to a program"), page), "chkApp");
    lblAppPath = named(new QLabel(QStringLiteral("Program path:"), page), "lblAppPath");
    txtAppTo = named(new QPlainTextEdit(page), "txtAppTo");
    txtAppTo->setMaximumHeight(64);
    chkBGAPP = named(new QCheckBox(QStringLiteral("In background"), page), "chkBGAPP");
    // LinkButton gives a button, which Form_Load connects to the parameters help page.
    lblAppParm = named(LinkButton(QStringLiteral("Learn about parameters"), page), "lblAppParm");
    cmdTestApp = named(new QPushButton(QStringLiteral("Test"), page), "cmdTestApp");
    cmdTestApp->setAutoDefault(false);
    lblAppResults = named(new QLabel(page), "lblAppResults");
    lblAppResults->setWordWrap(true);

    auto* grid = new QGridLayout(page);
    grid->addWidget(lblApp, 0, 0, 1, 2);
    grid->addWidget(chkApp, 1, 0, 1, 2);
    grid->addWidget(lblAppPath, 2, 0, 1, 2);
    grid->addWidget(txtAppTo, 3, 0, 1, 2);
    grid->addWidget(chkBGAPP, 4, 0);
    grid->addWidget(lblAppParm, 4, 1, Qt::AlignTrailing);
    grid->addWidget(cmdTestApp, 5, 0, Qt::AlignLeading);
    grid->addWidget(lblAppResults, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
}

void frmForward::Form_Load()
{
    TabControl1 = named(new KeyedTabWidget(this), "TabControl1");
    buildMailPage();
    buildAppPage();
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdHelp = named(new QPushButton(QStringLiteral("Help"), this), "cmdHelp");
    cmdOK->setDefault(true);
    cmdHelp->setAutoDefault(false);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel, cmdHelp);
    auto* window = new QVBoxLayout(this);
    window->addWidget(TabControl1, 1);
    window->addWidget(buttons);
    resize(440, 330);

    // 1
    mirrorForRightToLeft();
    // 2
    const std::pair<QWidget*, int> captions[]
        = {{this, 105}, {lblMail, 302}, {chkSendToMail, 303}, {lblMailTo, 323}, {cmdSmtp, 320},
            {cmdMailDetails, 319}, {cmdTestMail, 321}, {lblApp, 310}, {chkApp, 311}, {lblAppPath, 312},
            {lblAppParm, 318}, {chkBGAPP, 313}, {cmdTestApp, 321}, {cmdOK, 11}, {cmdCancel, 12}};
    for (const auto& [widget, entry] : captions)
        SetTranslatedCaption(widget, entry);
    // 3: the settings are named through the table.
    // 4
    TabMail->setVisible(true);
    TabApp->setVisible(false);
    // 5
    TabControl1->AddTab(TabMail, g_sTrans(301), -1, kMailTab);
    // SelectTab finds a page by these keys; the mail key is the shared constant.
    TabControl1->AddTab(TabApp, g_sTrans(309), -1, QStringLiteral("AppNotic"));
    // 6
    // 7
    loadValues();
    // 8: values set from code later run these as clicks do.
    chkSendToMail_Click();
    // Both handlers run once on the loaded values before the connects below. This keeps each page
    // consistent even when a box loads unticked and no stateChanged fires.
    chkApp_Click();
    connect(chkSendToMail, &QCheckBox::stateChanged, this, &frmForward::chkSendToMail_Click);
    connect(chkApp, &QCheckBox::stateChanged, this, &frmForward::chkApp_Click);
    connect(TabControl1, &KeyedTabWidget::TabClick, this, &frmForward::TabControl1_TabClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmForward::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmForward::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmForward::cmdHelp_Click);
    connect(lblAppParm, &QPushButton::clicked, this, &frmForward::lblAppParm_Click);
    connect(cmdMailDetails, &QPushButton::clicked, this, &frmForward::cmdMailDetails_Click);
    connect(cmdSmtp, &QPushButton::clicked, this, &frmForward::cmdSmtp_Click);
    connect(cmdTestMail, &QPushButton::clicked, this, &frmForward::cmdTestMail_Click);
    connect(cmdTestApp, &QPushButton::clicked, this, &frmForward::cmdTestApp_Click);
}

void frmForward::mirrorForRightToLeft()
{
    if (!g_bRTL())
        return;
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    // Labels are mirrored and right-aligned with AlignAbsolute, so right stays right after the
    // window's direction flips.
    for (QLabel* label : {lblMail, lblMailTo, lblApp, lblAppPath}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    lblAppParm->setLayoutDirection(Qt::RightToLeft);
    for (QCheckBox* box : {chkSendToMail, chkApp, chkBGAPP})
        box->setLayoutDirection(Qt::RightToLeft);
    // The text boxes and buttons keep their own reading order; the tabs and
    // pages mirror with the window.
    for (QWidget* control : std::initializer_list<QWidget*>{txtMailTo, txtAppTo, cmdSmtp, cmdMailDetails,
             cmdTestMail, cmdTestApp, cmdOK, cmdCancel, cmdHelp})
        control->setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::RightToLeft);
}

void frmForward::loadValues()
{
    // m_storedCommand keeps the stored command text, nullopt when missing. It is passed with the
    // box to StoredLines both when storing and when building the test command.
    LoadStoredCheck(chkSendToMail, Setting::chkSendToMail);
    ShowStoredText(txtMailTo, StoredSettingText(Setting::txtMailTo));
    LoadStoredCheck(chkApp, Setting::chkApp);
    m_storedCommand = StoredSettingText(Setting::txtAppTo);
    ShowStoredLines(txtAppTo, m_storedCommand.value_or(QString()));
    LoadStoredCheck(chkBGAPP, Setting::chkBGAPP);
}

void frmForward::chkSendToMail_Click()
{
    // Every mail control on the page follows this one tick, including the test and server buttons.
    const bool on = IsTicked(chkSendToMail);
    for (QWidget* control : std::initializer_list<QWidget*>{lblMailTo, cmdSmtp, cmdMailDetails, cmdTestMail})
        control->setEnabled(on);
    SetTextBoxEnabled(txtMailTo, on);
}

void frmForward::chkApp_Click()
{
    const bool on = IsTicked(chkApp);
    for (QWidget* control : std::initializer_list<QWidget*>{lblAppPath, lblAppParm, chkBGAPP, cmdTestApp})
        control->setEnabled(on);
    SetTextBoxEnabled(txtAppTo, on);
}

// Both pages are hidden first, so only 1 and 2 show a page; any other value leaves neither shown.
void frmForward::TabControl1_TabClick(int tab)
{
    TabMail->setVisible(false);
    TabApp->setVisible(false);
    if (tab == 1)
        TabMail->setVisible(true);
    else if (tab == 2)
        TabApp->setVisible(true);
}

bool frmForward::recipientPasses()
{
    // On failure the message is shown, the mail page is brought forward by its key and focus goes
    // to the address box.
    if (IsValidEmail(txtMailTo->text()))
        return true;
    ShowMessage(m_services.Dialogs(), g_sTrans(kInvalidAddress), false);
    TabControl1->SelectTab(kMailTab);
    txtMailTo->setFocus();
    return false;
}

bool frmForward::transportChosen()
{
    // Exact, as the service reads them: " 1" is not MAPI, blanks are a server.
    if (SettingText(Setting::MAPI) == u"1" || !SettingText(Setting::txtSMTP).isEmpty())
        return true;
    // Still returns false after the SMTP window closes, so the caller stops. OK or Test must be
    // pressed again to recheck the now stored settings.
    ShowMessage(m_services.Dialogs(), g_sTrans(kChooseServerText), false);
    frmSmtp window(m_services, this);
    window.exec();
    return false;
}

bool frmForward::storeValues()
{
    SettingsTransaction changes;
    // Which calls go: this window has no list for it, and stores every call
    // ("0"); nothing stored already reads so and stays missing.
    const auto everyCall = [&changes](const StoredSetting& setting) {
        // StoredSettingText gives nullopt for a missing setting, which stays missing. Any stored
        // value, even "2", is replaced with "0".
        if (StoredSettingText(setting))
            changes.set(setting, QStringLiteral("0"));
    };
    // All values go into the one transaction and are written by a single StoreSettings call.
    StoreCheck(changes, Setting::chkSendToMail, chkSendToMail);
    everyCall(Setting::cmbActMail);
    StoreValue(changes, Setting::txtMailTo, StoredLineText(txtMailTo));
    StoreCheck(changes, Setting::chkApp, chkApp);
    everyCall(Setting::cmbActApp);
    StoreValue(changes, Setting::txtAppTo, StoredLines(txtAppTo, m_storedCommand));
    StoreCheck(changes, Setting::chkBGAPP, chkBGAPP);
    return StoreSettings(m_services.Dialogs(), changes);
}

// The mail checks run only when mail sending is ticked. Because of the short-circuit,
// transportChosen runs only after the address passes, so each press shows at most one message.
void frmForward::cmdOK_Click()
{
    // 1
    if (IsTicked(chkSendToMail) && (!recipientPasses() || !transportChosen()))
        return;
    // 2, 3: a failure is shown, and the window stays with what was typed.
    if (!storeValues())
        return;
    // 4
    emit m_stores.forwardingDefaultsSaved();
    // 5
    accept();
}

void frmForward::cmdCancel_Click()
{
    // Nothing is stored and nothing is reloaded; the dialog simply closes.
    reject();
}

void frmForward::cmdHelp_Click()
{
    (void)ShowHelpPage(m_services.Addresses(), QStringLiteral("SendCallToEmail"));
}

void frmForward::lblAppParm_Click()
{
    (void)ShowHelpPage(m_services.Addresses(), QStringLiteral("Parameters"));
}

void frmForward::cmdMailDetails_Click()
{
    // Shown modally; this window waits until it closes.
    frmMailDetails window(m_services, this);
    window.exec();
}

void frmForward::cmdSmtp_Click()
{
    frmSmtp window(m_services, this);
    window.exec();
}

void frmForward::cmdTestMail_Click()
{
    // 1, 2
    if (!recipientPasses() || !transportChosen())
        return;
    // 3: the sender and subject a forwarded call's mail carries (filled for
    // an incoming call of nobody), so a sender or subject the server refuses
    // shows here, not at the first call.
    const QString to = txtMailTo->text();
    CallInfo incoming;
    incoming.CallType = QStringLiteral("0");
    const QString subject = FillCallTemplate(SettingText(Setting::txtSubject), incoming);
    // A MAPI setting of exactly "1" sends the test through the mail queue. Any other value uses
    // the SMTP control with the stored server, sender, user name and password.
    if (SettingText(Setting::MAPI) == u"1") {
        if (!m_mailQueue) {
            // Without a queue the test only reports to standard error; the window itself shows
            // nothing.
            std::fprintf(stderr, "Ringvale: no mail queue is running; the mail was not sent\n");
            std::fflush(stderr);
            return;
        }
        m_mailQueue->SendByQ(to, subject, TestMailBody(), QString());
        return;
    }
    // 4
    (void)Mail1->SendEmail(SettingText(Setting::txtSMTP), SettingText(Setting::txtFromMail), ProductTitle(),
        to, subject, TestMailBody(), QString(), SettingText(Setting::txtSMTPUserName),
        SettingText(Setting::txtSMTPPass), ProductTitle(), to);
}

void frmForward::Mail1_Progress(SmtpMailControl::MailId, qint64 total, qint64 done)
{
    // MailProgressText builds the label text from the translated entry and the byte counts so far.
    lblMailTester->setText(MailProgressText(g_sTrans(kMailProgress), total, done));
}

void frmForward::Mail1_Done(SmtpMailControl::MailId)
{
    // The MailId is not used, so every send's signals share the one label, and Done replaces any
    // progress text.
    lblMailTester->setText(QStringLiteral("Done"));
}

// Shows the server's text with its number in brackets; for example, "Timed out" and 7 give "Timed
// out (7)".
void frmForward::Mail1_Failed(SmtpMailControl::MailId, int errorNumber, const QString& errorText)
{
    // A refused or unreachable server is no success.
    ShowPlainText(lblMailTester, errorText + QStringLiteral(" (") + QString::number(errorNumber) + u')');
}

QString frmForward::commandLine() const
{
    // As stored, placeholders unfilled: what the service would split.
    return StoredLines(txtAppTo, m_storedCommand.value_or(QString()));
}

void frmForward::cmdTestApp_Click()
{
    // SplitCommandLine separates the program from its arguments in the command text.
    const CommandLine command = SplitCommandLine(commandLine());
    // A program here always opens its windows: the desktop has no minimised start.
    const LaunchResult result = m_launcher->Start(command.program, command.arguments, WindowStyle::Shown);
    // Only a failed start writes to lblAppResults, as the error text with its number; a started
    // program leaves the label as it was.
    if (!result.started())
        ShowPlainText(lblAppResults,
            result.errorText + QStringLiteral(" (") + QString::number(result.errorNumber) + u')');
}

#include "moc_frmForward.cpp"

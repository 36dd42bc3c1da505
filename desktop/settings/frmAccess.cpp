/*
 * The Remote Access dialog has one tab for the web server: the on/off switch, the port, and an
 * optional user name and password. The constructor calls Form_Load. Form_Load builds the page and
 * buttons, mirrors for right-to-left, sets translated captions and loads the stored values. Only
 * then does it connect the handlers and run the enable logic once. OK checks the port and the
 * password and stores everything in one transaction. It then tells the service over udiProc to
 * open or close the web server. Test stores too, opens the web server and points the browser at
 * the local address.
 */
#include "desktop/settings/frmAccess.h"

#include "common/ChannelMessages.h"
#include "common/SettingsTransaction.h"
#include "desktop/foundation/AddressOpener.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/DigitsOnly.h"
#include "desktop/foundation/HelpPages.h"
#include "desktop/foundation/ImageList2.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/SettingsControls.h"
#include "desktop/settings/StoredCheck.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

namespace {

constexpr int kTabIcon = 11;

} // namespace

frmAccess::frmAccess(const DesktopServices& services, ServiceClient* client, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_client(client)
{
    setObjectName(QStringLiteral("frmAccess"));
    setWindowTitle(QStringLiteral("Remote Access"));
    // With WA_DeleteOnClose off, the dialog is not deleted when it closes; the code that created
    // it deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Form_Load();
}

void frmAccess::buildPage()
{
    // The page is parented to TabControl1, so Form_Load must create the tab widget before calling
    // buildPage.
    QWidget* page = TabWeb = named(new QWidget(TabControl1), "TabWeb");
    lblWeb = named(new QLabel(QStringLiteral("Internet access"), page), "lblWeb");
    QFont bold = lblWeb->font();
    bold.setBold(true);
    lblWeb->setFont(bold);
    chkAllowWWWRemoteAccess
        = named(new QCheckBox(QStringLiteral("Open the web server to read the incoming calls"), page),
            "chkAllowWWWRemoteAccess");
    lblOpenPort = named(new QLabel(QStringLiteral("Port:"), page), "lblOpenPort");
    txtWWWPort = named(new QLineEdit(page), "txtWWWPort");
    txtWWWPort->setFixedWidth(70);
    new DigitsOnly(txtWWWPort, m_cTextBoxXP);
    chkWWWProtect = named(
        new QCheckBox(QStringLiteral("Protect with a user name and password"), page), "chkWWWProtect");
    lblUserName = named(new QLabel(QStringLiteral("User name:"), page), "lblUserName");
    txtWWWUserName = named(new QLineEdit(page), "txtWWWUserName");
    lblPass = named(new QLabel(QStringLiteral("Password:"), page), "lblPass");
    txtWWWPass = named(new QLineEdit(page), "txtWWWPass");
    txtWWWPass->setEchoMode(QLineEdit::Password);
    lblTip = named(new QLabel(QStringLiteral("Tip: if your internet address changes at every connection, "
                                             "reach this computer through a dynamic DNS name."),
                       page),
        "lblTip");
    lblTip->setWordWrap(true);

    // The port box keeps a fixed gap to its label in either direction.
    auto* port = new QHBoxLayout;
    // With spacing 0, only kPortGap separates the label from the box. The trailing stretch keeps
    // the fixed-width box from moving.
    port->setSpacing(0);
    port->addWidget(lblOpenPort);
    port->addSpacing(kPortGap);
    port->addWidget(txtWWWPort);
    port->addStretch(1);

    // Column 1 stretches so the name and password boxes take the spare width. Row 7's stretch
    // keeps the rows packed at the top.
    auto* grid = new QGridLayout(page);
    grid->addWidget(lblWeb, 0, 0, 1, 2);
    grid->addWidget(chkAllowWWWRemoteAccess, 1, 0, 1, 2);
    grid->addLayout(port, 2, 0, 1, 2);
    grid->addWidget(chkWWWProtect, 3, 0, 1, 2);
    grid->addWidget(lblUserName, 4, 0);
    grid->addWidget(txtWWWUserName, 4, 1);
    grid->addWidget(lblPass, 5, 0);
    grid->addWidget(txtWWWPass, 5, 1);
    grid->addWidget(lblTip, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
}

void frmAccess::Form_Load()
{
    // Created first because buildPage uses it as the page's parent.
    TabControl1 = named(new KeyedTabWidget(this), "TabControl1");
    buildPage();
    cmdTest = named(new QPushButton(QStringLiteral("Test"), this), "cmdTest");
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdHelp = named(new QPushButton(QStringLiteral("Help"), this), "cmdHelp");
    // Only OK is the default button, so Enter in a box presses OK rather than Help.
    cmdHelp->setAutoDefault(false);
    cmdOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTest);
    buttons->addStretch(1);
    buttons->addWidget(DialogButtons(this, cmdOK, cmdCancel, cmdHelp));
    auto* window = new QVBoxLayout(this);
    window->addWidget(TabControl1, 1);
    window->addLayout(buttons);
    resize(440, 330);

    mirrorForRightToLeft();
    // Each pair names a control, this window's title included, and the translation entry for its
    // caption.
    const std::pair<QWidget*, int> captions[] = {{this, 106}, {lblWeb, 331}, {chkAllowWWWRemoteAccess, 332},
        {lblOpenPort, 333}, {chkWWWProtect, 334}, {lblUserName, 335}, {lblPass, 336}, {cmdTest, 321},
        {cmdOK, 11}, {cmdCancel, 12}};
    for (const auto& [widget, entry] : captions)
        SetTranslatedCaption(widget, entry);

    TabWeb->setVisible(true);
    TabControl1->setImageList(vbalImageList2());
    // The tab caption comes from the translation, and its icon from the image list at index
    // kTabIcon.
    TabControl1->AddTab(TabWeb, g_sTrans(350), kTabIcon, QStringLiteral("TabInternetAccess"));

    // Values are loaded before the stateChanged connections are made, so setting the boxes does
    // not run the handlers during loading.
    loadValues();
    // Values set from code run these as clicks do.
    connect(
        chkAllowWWWRemoteAccess, &QCheckBox::stateChanged, this, &frmAccess::chkAllowWWWRemoteAccess_Click);
    connect(chkWWWProtect, &QCheckBox::stateChanged, this, &frmAccess::chkWWWProtect_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAccess::cmdOK_Click);
    connect(cmdTest, &QPushButton::clicked, this, &frmAccess::cmdTest_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAccess::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmAccess::cmdHelp_Click);
    // Runs once to set which controls are enabled for the loaded values; it also calls
    // chkWWWProtect_Click.
    chkAllowWWWRemoteAccess_Click();
}

void frmAccess::mirrorForRightToLeft()
{
    // Without a right-to-left translation, the default layout stays.
    if (!g_bRTL())
        return;
    setLayoutDirection(Qt::RightToLeft);
    // AlignAbsolute makes AlignRight mean the physical right edge, even in a right-to-left layout.
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    for (QLabel* label : {lblWeb, lblOpenPort, lblUserName, lblPass}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    for (QCheckBox* box : {chkAllowWWWRemoteAccess, chkWWWProtect})
        box->setLayoutDirection(Qt::RightToLeft);
    for (QLineEdit* box : {txtWWWPort, txtWWWUserName, txtWWWPass}) {
        box->setLayoutDirection(Qt::RightToLeft);
        box->setAlignment(right);
    }
}

void frmAccess::loadValues()
{
    // Two states each; other values are kept, shown as the service reads them.
    const auto twoStates = StoredCheck::States::ClearTicked;
    // With ClearTicked, "2" is not shown grey; like any other odd value, it is kept and shown as
    // flagMeaning reads it.
    LoadStoredCheck(chkAllowWWWRemoteAccess, Setting::chkAllowWWWRemoteAccess, twoStates);
    ShowStoredText(txtWWWPort, StoredSettingText(Setting::txtWWWPort));
    // Only "0" opens the page to everyone.
    const std::optional<QString> protect = StoredSettingText(Setting::chkWWWProtect);
    // Missing, "1", "2" or "yes" all show as ticked; only exactly "0" shows as clear.
    LoadStoredCheck(chkWWWProtect, protect, protect == u"0" ? Qt::Unchecked : Qt::Checked, twoStates);
    ShowStoredText(txtWWWUserName, StoredSettingText(Setting::txtWWWUserName));
    ShowStoredText(txtWWWPass, StoredSettingText(Setting::txtWWWPass));
    // A snapshot taken at load, so passwordAccepted lets an unchanged password under unchanged
    // protection pass, even if it is short.
    m_storedPassword = txtWWWPass->text();
    m_storedProtection = IsTicked(chkWWWProtect);
}

bool frmAccess::storeValues()
{
    // All values go into one transaction: either all are written or, on failure, none.
    SettingsTransaction changes;
    StoreCheck(changes, Setting::chkAllowWWWRemoteAccess, chkAllowWWWRemoteAccess);
    StoreValue(changes, Setting::txtWWWPort, StoredLineText(txtWWWPort));
    StoreCheck(changes, Setting::chkWWWProtect, chkWWWProtect);
    StoreValue(changes, Setting::txtWWWUserName, StoredLineText(txtWWWUserName));
    StoreValue(changes, Setting::txtWWWPass, StoredLineText(txtWWWPass));
    return StoreSettings(m_services.Dialogs(), changes);
}

void frmAccess::applyDefaultPort()
{
    // Only an empty box gets "80"; a box holding spaces is left as it is and fails the port check.
    if (txtWWWPort->text().isEmpty())
        txtWWWPort->setText(QStringLiteral("80"));
}

bool frmAccess::portAccepted()
{
    // The service listens on no other port: the web page would stay off.
    // With access off the box is disabled and cannot be mended, so it does
    // not keep the window from closing.
    if (!IsTicked(chkAllowWWWRemoteAccess))
        return true;
    // Examples: "8080" passes; "0", "70000" and "8o" fail.
    const std::optional<int> port = StoredNumber(txtWWWPort->text());
    if (port && *port >= 1 && *port <= 65535)
        return true;
    ShowMessage(m_services.Dialogs(), QStringLiteral("The port must be a number from 1 to 65535."), false);
    txtWWWPort->setFocus();
    return false;
}

bool frmAccess::passwordAccepted()
{
    // Without protection the page asks for no password, and its box is
    // disabled, so it cannot be mended there.
    if (!IsTicked(chkAllowWWWRemoteAccess) || !IsTicked(chkWWWProtect))
        return true;
    // toUcs4 counts code points, so a character outside the Basic Multilingual Plane counts once
    // rather than as two UTF-16 units.
    const QString typed = txtWWWPass->text();
    if (m_storedProtection && typed == m_storedPassword)
        return true;
    if (typed.toUcs4().size() >= kShortestPassword)
        return true;
    ShowMessage(m_services.Dialogs(),
        QStringLiteral("The password must have at least %1 characters: the web page holds back "
                       "each address that guesses wrong too often, but many addresses at once "
                       "could still guess a shorter one.")
            .arg(kShortestPassword),
        false);
    txtWWWPass->setFocus();
    return false;
}

void frmAccess::chkAllowWWWRemoteAccess_Click()
{
    // An explicit QWidget* list is needed because the controls are of different types.
    const bool on = IsTicked(chkAllowWWWRemoteAccess);
    for (QWidget* control : std::initializer_list<QWidget*>{lblOpenPort, txtWWWPort, chkWWWProtect, cmdTest})
        control->setEnabled(on);
    chkWWWProtect_Click();
}

void frmAccess::chkWWWProtect_Click()
{
    // The name and password are enabled only when access and protection are both ticked.
    const bool on = IsTicked(chkAllowWWWRemoteAccess) && IsTicked(chkWWWProtect);
    for (QWidget* control : std::initializer_list<QWidget*>{lblUserName, txtWWWUserName, lblPass, txtWWWPass})
        control->setEnabled(on);
}

void frmAccess::cmdOK_Click()
{
    // Filling "80" changes the box, so StoredLineText then writes "80" instead of the stored empty
    // value.
    applyDefaultPort();
    // A failure is shown, and the window stays with what was typed.
    if (!portAccepted() || !passwordAccepted() || !storeValues())
        return;
    // If there is no client or ProcChannel, the settings are still stored, but the service gets no
    // message.
    if (m_client && m_client->udiProc.Channel(ChannelNumber::ProcChannel))
        m_client->udiProc.Send(
            (IsTicked(chkAllowWWWRemoteAccess) ? MessageName::OpenWeb : MessageName::CloseWeb).toString());
    // Reached only after both checks passed and the store succeeded.
    accept();
}

void frmAccess::cmdTest_Click()
{
    // Stored empty, the service would take any free port while the browser
    // went to port 80.
    applyDefaultPort();
    if (!portAccepted() || !passwordAccepted())
        return;
    // Storing comes before OpenWeb is sent. A failed store is shown by StoreSettings, and the test
    // continues.
    storeValues();
    if (!m_client || !m_client->udiProc.Channel(ChannelNumber::ProcChannel))
        return;
    // cmdTest is disabled while access is off, so this is sent only with access ticked; the dialog
    // stays open.
    m_client->udiProc.Send(MessageName::OpenWeb.toString());
    const QString address = QStringLiteral("http://127.0.0.1:") + txtWWWPort->text();
    if (!m_services.Addresses().Open(address))
        std::fprintf(stderr, "Ringvale: cannot open %s\n", qPrintable(address));
}

void frmAccess::cmdCancel_Click()
{
    // Cancel writes nothing itself; anything an earlier Test stored stays stored.
    reject();
}

// Whether the help page opened is not checked.
void frmAccess::cmdHelp_Click()
{
    (void)ShowHelpPage(m_services.Addresses(), QStringLiteral("AccessFromInternet"));
}

#include "moc_frmAccess.cpp"

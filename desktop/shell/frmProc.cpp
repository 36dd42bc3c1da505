/*
 * Runs the "Service Manager" panel, which installs, removes, starts and stops the service unit
 * through the link's ServiceController. Each button click first asks for a fresh state read; the
 * controller's stateRead signal drives ShowServiceState, and the click's continuation acts only if
 * that read left the button enabled. The operation's completion then asks for another read. The
 * install button stays disabled while m_whyNot holds a reason from AskServiceManager. The state is
 * polled through the link while the panel is visible, and each edit of the account box is copied
 * into link.sAccount.
 */
#include "desktop/shell/frmProc.h"

#include "desktop/foundation/DesktopState.h"
#include "desktop/settings/ServiceSwitch.h"
#include "desktop/shell/ServiceController.h"
#include "desktop/shell/ServiceLink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The controls are children of the dialog, so Qt deletes them with it; the constructor ends by
// running chkSystem_Click so the account fields match the checked box.
frmProc::frmProc(DesktopState& state, ServiceLink& link, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , link(link)
    , service(link.service)
    , chkSystem(new QCheckBox(QStringLiteral("System Account"), this))
    , lblAccount(new QLabel(QStringLiteral("Account:"), this))
    , txtAccount(new QLineEdit(this))
    , lblPassword(new QLabel(QStringLiteral("Password:"), this))
    , txtPassword(new QLineEdit(this))
    , cmdInstall(new QPushButton(QStringLiteral("Install Service"), this))
    , cmdStart(new QPushButton(QStringLiteral("Start Service"), this))
    , lblWhyNot(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Service Manager"));
    setObjectName(QStringLiteral("frmProc"));
    chkSystem->setObjectName(QStringLiteral("chkSystem"));
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    txtAccount->setObjectName(QStringLiteral("txtAccount"));
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    cmdInstall->setObjectName(QStringLiteral("cmdInstall"));
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    lblWhyNot->setObjectName(QStringLiteral("lblWhyNot"));
    lblWhyNot->setWordWrap(true);
    lblWhyNot->setTextFormat(Qt::PlainText);
    // It stays hidden until showWhyNot is given a non-empty reason.
    lblWhyNot->hide();

    chkSystem->setChecked(true);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Enter in a text box must not press a button.
    cmdInstall->setAutoDefault(false);
    cmdStart->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(chkSystem, 0, 0, 1, 2);
    grid->addWidget(lblAccount, 1, 0);
    grid->addWidget(txtAccount, 1, 1);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdInstall);
    buttons->addWidget(cmdStart);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->addWidget(lblWhyNot, 4, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 180);
    // The width is taken before any reason is shown, so showWhyNot can keep it fixed while only
    // the height grows.
    m_width = sizeHint().width();
    setFixedSize(sizeHint());

    connect(chkSystem, &QCheckBox::clicked, this, &frmProc::chkSystem_Click);
    connect(cmdInstall, &QPushButton::clicked, this, &frmProc::cmdInstall_Click);
    connect(cmdStart, &QPushButton::clicked, this, &frmProc::cmdStart_Click);
    // Every state read, including the link's polling, repaints the panel, not only reads started
    // here.
    connect(&service, &ServiceController::stateRead, this, &frmProc::ShowServiceState);
    // The link installs for the account shown here and shows what it made of it.
    connect(
        txtAccount, &QLineEdit::textChanged, &link, [&link](const QString& text) { link.sAccount = text; });
    connect(&link, &ServiceLink::accountComposed, txtAccount, &QLineEdit::setText);
    connect(&link, &ServiceLink::unitInstalled, txtPassword, &QLineEdit::clear);
    chkSystem_Click();
}

frmProc::~frmProc() = default;

void frmProc::chkSystem_Click()
{
    const bool system = chkSystem->isChecked();
    // Checking the box writes LocalSystem over whatever was typed; unchecking empties the box for
    // an account to be typed.
    txtAccount->setText(system ? QStringLiteral("LocalSystem") : QString());
    for (QWidget* control : {static_cast<QWidget*>(txtAccount), static_cast<QWidget*>(txtPassword),
             static_cast<QWidget*>(lblAccount), static_cast<QWidget*>(lblPassword)})
        control->setEnabled(!system);
}

void frmProc::RefreshServiceButtons(std::function<void()> done)
{
    // The panel follows through stateRead.
    service.ReadState(std::move(done));
}

void frmProc::AskServiceManager()
{
    // Each question gets a new context object, a child of the dialog, which replaces the one from
    // any earlier question.
    delete m_question;
    m_question = new QObject(this);
    m_whyNot = QStringLiteral("Asking the user's service manager (systemctl --user)...");
    cmdInstall->setToolTip(m_whyNot);
    // When the unit is installed, the button means Uninstall, so it stays as it is while the
    // question is open.
    if (!bServiceInstalled)
        cmdInstall->setEnabled(false);
    service.AskManager(m_question, [this](const QString& whyNot) {
        // An empty reply means the manager answered: m_whyNot is cleared and ShowServiceState may
        // enable Install. Otherwise the reason, wrapped by NoServiceManagerText, keeps Install
        // disabled.
        m_whyNot = whyNot.isEmpty() ? QString() : NoServiceManagerText(whyNot);
        showWhyNot(m_whyNot);
        ShowServiceState();
    });
}

void frmProc::showWhyNot(const QString& text)
{
    cmdInstall->setToolTip(text);
    lblWhyNot->setText(text);
    lblWhyNot->setVisible(!text.isEmpty());
    // The reason wraps inside the panel's width; the panel grows to hold it.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    // The height comes from the layout's height for m_width when the wrapping label reports
    // height-for-width, else from sizeHint.
    setFixedSize(m_width,
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(m_width) : sizeHint().height());
}

void frmProc::ShowServiceState()
{
    const QList<QWidget*> accountControls{txtAccount, txtPassword, lblAccount, lblPassword};
    // Any nonzero result from installed() is taken as not installed: Install is enabled only with
    // no reason pending, Start is disabled, and the account fields follow the checkbox.
    if (service.installed() != 0) {
        bServiceInstalled = false;
        cmdInstall->setText(QStringLiteral("Install Service"));
        cmdInstall->setEnabled(m_whyNot.isEmpty());
        cmdStart->setEnabled(false);
        chkSystem->setEnabled(true);
        for (QWidget* control : accountControls)
            control->setEnabled(!chkSystem->isChecked());
        return;
    }
    // The account of an installed unit cannot be edited; it is locked along with the checkbox.
    bServiceInstalled = true;
    cmdInstall->setText(QStringLiteral("Uninstall Service"));
    for (QWidget* control : accountControls)
        control->setEnabled(false);
    chkSystem->setEnabled(false);
    lServiceState = service.state();
    // State 1 enables both Uninstall and Start, state 4 offers Stop and blocks Uninstall, and any
    // other state disables both buttons until a later read.
    switch (lServiceState) {
    case 1:
        cmdInstall->setEnabled(true);
        cmdStart->setText(QStringLiteral("Start Service"));
        cmdStart->setEnabled(true);
        break;
    case 4:
        cmdInstall->setEnabled(false);
        cmdStart->setText(QStringLiteral("Stop Service"));
        cmdStart->setEnabled(true);
        break;
    default:
        cmdInstall->setEnabled(false);
        cmdStart->setEnabled(false);
        break;
    }
}

void frmProc::UpdatePolling()
{
    // It is called from both showEvent and hideEvent, so polling follows the panel's visibility.
    link.SetPanelShown(isVisible());
}

void frmProc::cmdInstall_Click()
{
    // It acts on the state just read rather than the one on screen. For example, if the unit
    // reached state 4 since the last read, Uninstall is now disabled and the click does nothing.
    RefreshServiceButtons([this] {
        if (!cmdInstall->isEnabled())
            return;
        // The button stays disabled until the refresh after completion sets it again.
        cmdInstall->setEnabled(false);
        const auto refresh = [this](const ServiceController::Result&) { RefreshServiceButtons(); };
        if (bServiceInstalled) {
            link.ExpectServiceEnd();
            service.Uninstall(refresh);
            return;
        }
        QString account;
        // Install fills account, which is written back into the box; the password box is then
        // cleared.
        service.Install(m_state.appFolder(), txtAccount->text(), account, refresh);
        txtAccount->setText(account);
        txtPassword->clear();
    });
}

void frmProc::cmdStart_Click()
{
    RefreshServiceButtons([this] {
        if (!cmdStart->isEnabled())
            return;
        cmdStart->setEnabled(false);
        const auto refresh = [this](const ServiceController::Result&) { RefreshServiceButtons(); };
        // The action follows the state from the read just made: 4 stops, 1 starts, and any other
        // state only reads again.
        if (lServiceState == 4) {
            link.ExpectServiceEnd();
            service.Stop(refresh);
        } else if (lServiceState == 1) {
            service.Start(refresh);
        } else {
            RefreshServiceButtons();
        }
    });
}

void frmProc::tmrCheck_Timer()
{
    RefreshServiceButtons();
}

void frmProc::closeEvent(QCloseEvent* event)
{
    // Close is refused and the panel is hidden, so the object stays alive; hideEvent then turns
    // polling off.
    event->ignore();
    hide();
}

void frmProc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdatePolling();
    // A panel just shown is right at once, not a second later.
    if (service.isIdle())
        RefreshServiceButtons();
    // The question is asked on every show, so a manager that becomes available later is seen the
    // next time the panel opens.
    AskServiceManager();
}

void frmProc::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    UpdatePolling();
}

#include "moc_frmProc.cpp"

/*
 * Builds and runs the contact editor dialog. Form_Load makes four pages (General, Events, Actions
 * and the Notes text) in a KeyedTabWidget above OK and Cancel, creates the wave control and the
 * sound bar, sets captions from the translations and limits the text boxes. The Update*Controls
 * methods enable the Events and Actions controls from each page's three-way radio choice and its
 * checkboxes, and they are wired to those controls so that values set from code take effect too.
 * Closing hides and resets the form for reuse, unless the program is exiting, when the window is
 * deleted.
 */
#include "desktop/contacts/frmContact.h"

#include "common/SharedUtilities.h"
#include "desktop/contacts/ClickLabel.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/ImageList2.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/SoundFileBar.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/TypingLimit.h"
#include "desktop/foundation/WindowUtilities.h"
#include "platform/Backends.h"
#include "platform/WaveControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Only a full tick counts; a partial state counts as off.
bool ticked(const QCheckBox* box)
{
    return box->checkState() == Qt::Checked;
}

} // namespace

frmContact::frmContact(DesktopState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("frmContact"));
    Form_Load();
    // The title follows the contact name from the start, and then on every change through the
    // textChanged connection.
    showCaption(txtContactName->text());
    // Defaults saved elsewhere reach an open editor through the stores' signals.
    connect(&m_state.stores, &StoreSignals::eventDefaultsSaved, this, &frmContact::SetDefaultEvents);
    connect(&m_state.stores, &StoreSignals::forwardingDefaultsSaved, this, &frmContact::SetDefaultNotice);
}

void frmContact::showCaption(const QString& name)
{
    // An empty name shows the fallback title from translation 404 instead of a blank caption.
    setWindowTitle(name.isEmpty() ? g_sTrans(404) : name);
}

frmContact::~frmContact()
{
}

void frmContact::buildGeneralPage()
{
    // Each widget is parented to its page, and the page to TabControl1; the page becomes a tab
    // only later, in Form_Load.
    TabGeneral = named(new QWidget(TabControl1), "TabGeneral");
    lblSetContact
        = named(new QLabel(QStringLiteral("Set the contact's details"), TabGeneral), "lblSetContact");
    QFont heading = lblSetContact->font();
    heading.setBold(true);
    lblSetContact->setFont(heading);
    lblContactName = named(new QLabel(QStringLiteral("Contact Name:"), TabGeneral), "lblContactName");
    txtContactName = named(new QLineEdit(TabGeneral), "txtContactName");
    lblCallerName = named(new QLabel(QStringLiteral("Caller Name:"), TabGeneral), "lblCallerName");
    txtCallerName = named(new QLineEdit(TabGeneral), "txtCallerName");
    lblCallerNumber = named(new QLabel(QStringLiteral("Caller Number:"), TabGeneral), "lblCallerNumber");
    txtCallerNumber = named(new QLineEdit(TabGeneral), "txtCallerNumber");
    // The picture and the two links below it are ClickLabels, so they respond to clicks like
    // buttons.
    Image1 = named(new ClickLabel(TabGeneral), "Image1");
    Image1->setFrameShape(QFrame::Box); // the picture's frame
    Image1->setFixedSize(96, 96);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    lblAddPic = named(new ClickLabel(QStringLiteral("Add Picture"), TabGeneral), "lblAddPic");
    lblAddPic->setAlignment(Qt::AlignCenter);
    lblAddPic->setCursor(Qt::PointingHandCursor);
    cmdRemove = named(new ClickLabel(QStringLiteral("Remove"), TabGeneral), "cmdRemove");
    cmdRemove->setAlignment(Qt::AlignCenter);
    cmdRemove->setCursor(Qt::PointingHandCursor);
    for (ClickLabel* link : {lblAddPic, cmdRemove}) {
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        // Reached with Tab, after the caller's number, and pressed with Space or Enter.
        link->setFocusPolicy(Qt::StrongFocus);
    }
    // Style icons stand beside the two mark checkboxes.
    picErgancy = named(new QLabel(TabGeneral), "picErgancy");
    picErgancy->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    chkMrakAsErgancy
        = named(new QCheckBox(QStringLiteral("Mark calls from this caller as emergency"), TabGeneral),
            "chkMrakAsErgancy");
    picDrop = named(new QLabel(TabGeneral), "picDrop");
    picDrop->setPixmap(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16, 16));
    chkBlock = named(
        new QCheckBox(QStringLiteral("Block calls from this contact (Hang Up)"), TabGeneral), "chkBlock");

    // Name, caller name and number in two columns on the left, the picture with its links on the
    // right; row 3 takes the extra height.
    auto* fields = new QGridLayout;
    fields->addWidget(lblContactName, 0, 0);
    fields->addWidget(txtContactName, 0, 1);
    fields->addWidget(lblCallerName, 1, 0);
    fields->addWidget(txtCallerName, 1, 1);
    fields->addWidget(lblCallerNumber, 2, 0);
    fields->addWidget(txtCallerNumber, 2, 1);
    fields->setRowStretch(3, 1);
    auto* picture = new QVBoxLayout;
    picture->addWidget(Image1);
    auto* links = new QHBoxLayout;
    links->addWidget(lblAddPic);
    links->addWidget(cmdRemove);
    picture->addLayout(links);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(picture);
    auto* marks = new QGridLayout;
    marks->addWidget(picErgancy, 0, 0);
    marks->addWidget(chkMrakAsErgancy, 0, 1);
    marks->addWidget(picDrop, 1, 0);
    marks->addWidget(chkBlock, 1, 1);
    // Column 1 stretches so the checkbox texts get the width.
    marks->setColumnStretch(1, 1);
    auto* page = new QVBoxLayout(TabGeneral);
    page->addWidget(lblSetContact);
    page->addLayout(top);
    page->addLayout(marks);
    page->addStretch(1);
}

void frmContact::buildEventsPage()
{
    TabEvents = named(new QWidget(TabControl1), "TabEvents");
    lblSetEvents
        = named(new QLabel(QStringLiteral("Events when this contact calls"), TabEvents), "lblSetEvents");
    QFont heading = lblSetEvents->font();
    heading.setBold(true);
    lblSetEvents->setFont(heading);
    ptnEventsAsDefault
        = named(new QRadioButton(QStringLiteral("As default: do what the default events do"), TabEvents),
            "ptnEventsAsDefault");
    ptnNothingEvents = named(new QRadioButton(QStringLiteral("Do Nothing"), TabEvents), "ptnNothingEvents");
    ptnSpecificEvents
        = named(new QRadioButton(QStringLiteral("Specific Events"), TabEvents), "ptnSpecificEvents");
    chkViewCD = named(new QCheckBox(QStringLiteral("Display"), TabEvents), "chkViewCD");
    cmbCallDisplayStyle = named(new QComboBox(TabEvents), "cmbCallDisplayStyle");
    chkPlayIn = named(new QCheckBox(QStringLiteral("Play"), TabEvents), "chkPlayIn");
    CmbPlayWhen = named(new QComboBox(TabEvents), "CmbPlayWhen");
    chkSayInCall = named(new QCheckBox(QStringLiteral("Say"), TabEvents), "chkSayInCall");
    txtTTS = named(new QPlainTextEdit(TabEvents), "txtTTS");
    // Tab leaves the box instead of being typed into it.
    txtTTS->setTabChangesFocus(true);

    // Exclusive, so at most one of the three options is on at a time.
    auto* group = new QButtonGroup(TabEvents);
    for (QRadioButton* option : {ptnEventsAsDefault, ptnNothingEvents, ptnSpecificEvents})
        group->addButton(option);

    auto* page = new QVBoxLayout(TabEvents);
    page->addWidget(lblSetEvents);
    page->addWidget(ptnEventsAsDefault);
    page->addWidget(ptnNothingEvents);
    page->addWidget(ptnSpecificEvents);
    auto* specific = new QGridLayout;
    // Indented 20 pixels under the radio buttons.
    specific->setContentsMargins(20, 0, 0, 0);
    specific->addWidget(chkViewCD, 0, 0);
    specific->addWidget(cmbCallDisplayStyle, 0, 1);
    specific->addWidget(chkPlayIn, 1, 0);
    auto* sound = new QHBoxLayout;
    sound->addWidget(CmbPlayWhen, 1);
    // Left empty here. Form_Load puts the sound bar in it once Wave1 exists, so this page must be
    // built first.
    m_soundHost = new QHBoxLayout;
    sound->addLayout(m_soundHost);
    specific->addLayout(sound, 1, 1);
    specific->addWidget(chkSayInCall, 2, 0, Qt::AlignTop);
    specific->addWidget(txtTTS, 2, 1);
    specific->setColumnStretch(1, 1);
    page->addLayout(specific, 1);
}

void frmContact::buildActionsPage()
{
    TabActions = named(new QWidget(TabControl1), "TabActions");
    lblSetForward
        = named(new QLabel(QStringLiteral("Actions when this contact calls"), TabActions), "lblSetForward");
    QFont heading = lblSetForward->font();
    heading.setBold(true);
    lblSetForward->setFont(heading);
    ptnActionAsDefault
        = named(new QRadioButton(QStringLiteral("As default: do what the default actions do"), TabActions),
            "ptnActionAsDefault");
    ptnNothingActions
        = named(new QRadioButton(QStringLiteral("Do Nothing"), TabActions), "ptnNothingActions");
    ptnSpecificActions
        = named(new QRadioButton(QStringLiteral("Specific Actions"), TabActions), "ptnSpecificActions");
    chkSendToMail = named(new QCheckBox(QStringLiteral("Send to mail"), TabActions), "chkSendToMail");
    lblMailTo = named(new QLabel(QStringLiteral("Mail To:"), TabActions), "lblMailTo");
    txtMailTo = named(new QLineEdit(TabActions), "txtMailTo");
    chkApp = named(new QCheckBox(QStringLiteral("Send calls to a program"), TabActions), "chkApp");
    lblAppPath = named(new QLabel(QStringLiteral("App To :"), TabActions), "lblAppPath");
    txtAppTo = named(new QLineEdit(TabActions), "txtAppTo");

    // Exclusive, like the Events group.
    auto* group = new QButtonGroup(TabActions);
    for (QRadioButton* option : {ptnActionAsDefault, ptnNothingActions, ptnSpecificActions})
        group->addButton(option);

    auto* page = new QVBoxLayout(TabActions);
    page->addWidget(lblSetForward);
    page->addWidget(ptnActionAsDefault);
    page->addWidget(ptnNothingActions);
    page->addWidget(ptnSpecificActions);
    auto* specific = new QGridLayout;
    specific->setContentsMargins(20, 0, 0, 0);
    specific->addWidget(chkSendToMail, 0, 0, 1, 2);
    specific->addWidget(lblMailTo, 1, 0);
    specific->addWidget(txtMailTo, 1, 1);
    specific->addWidget(chkApp, 2, 0, 1, 2);
    specific->addWidget(lblAppPath, 3, 0);
    specific->addWidget(txtAppTo, 3, 1);
    specific->setColumnStretch(1, 1);
    page->addLayout(specific);
    page->addStretch(1);
}

void frmContact::Form_Load()
{
    // The pages need TabControl1 as their parent, so it is made first, and the page builders run
    // before anything touches their widgets.
    TabControl1 = named(new KeyedTabWidget(this), "TabControl1");
    buildGeneralPage();
    buildEventsPage();
    buildActionsPage();
    // Notes has no page widget of its own: the text box itself is the tab.
    TabNotes = named(new QPlainTextEdit(TabControl1), "TabNotes");
    TabNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TabNotes->setTabChangesFocus(true);
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // Enter in a box presses OK, as in any dialog.
    cmdOK->setDefault(true);
    // Cancel never takes Enter, even when it has the focus.
    cmdCancel->setAutoDefault(false);

    auto* buttons = DialogButtons(this, cmdOK, cmdCancel);
    auto* window = new QVBoxLayout(this);
    window->addWidget(TabControl1, 1);
    window->addWidget(buttons);
    // Starting size, in pixels.
    resize(520, 400);

    // 2, 3: the wave control and the balloon object.
    Wave1 = m_state.services.Backends().NewWaveControl(this);
    // Devices opened here are closed only in closeEvent, when the program exits.
    Wave1->InitDevices();
    // 4
    mirrorForRightToLeft();
    // 5
    SetTranslatedCaption(lblSetContact, 452);
    SetTranslatedCaption(lblContactName, 453);
    SetTranslatedCaption(lblCallerName, 457);
    SetTranslatedCaption(lblCallerNumber, 458);
    SetTranslatedCaption(lblAddPic, 455);
    SetTranslatedCaption(cmdRemove, 456);
    SetTranslatedCaption(chkMrakAsErgancy, 454);
    SetTranslatedCaption(lblSetEvents, 482);
    SetTranslatedCaption(ptnEventsAsDefault, 483);
    SetTranslatedCaption(ptnNothingEvents, 485);
    SetTranslatedCaption(ptnSpecificEvents, 484);
    SetTranslatedCaption(chkViewCD, 273);
    SetTranslatedCaption(chkPlayIn, 274);
    SetTranslatedCaption(chkSayInCall, 275);
    SetTranslatedCaption(lblSetForward, 492);
    SetTranslatedCaption(ptnActionAsDefault, 493);
    SetTranslatedCaption(ptnNothingActions, 495);
    SetTranslatedCaption(ptnSpecificActions, 494);
    SetTranslatedCaption(chkSendToMail, 303);
    SetTranslatedCaption(lblMailTo, 323);
    SetTranslatedCaption(chkApp, 311);
    SetTranslatedCaption(lblAppPath, 312);
    // 6, 7
    cmbCallDisplayStyle->clear();
    cmbCallDisplayStyle->addItem(g_sTrans(281));
    cmbCallDisplayStyle->addItem(g_sTrans(282));
    // Two styles from translations 281 and 282, with the first one chosen.
    cmbCallDisplayStyle->setCurrentIndex(0);
    SetTranslatedCaption(cmdOK, 11);
    SetTranslatedCaption(cmdCancel, 12);
    // 8: the default events and notice are read through the settings table.
    // 9
    TabGeneral->setVisible(true);
    // Only General shows at first; TabControl1_TabClick switches the pages after that.
    TabNotes->setVisible(false);
    TabEvents->setVisible(false);
    TabActions->setVisible(false);
    // 10, 11
    TabControl1->setImageList(vbalImageList2());
    // TabControl1_TabClick shows the pages for numbers 1 to 4 in this same order.
    TabControl1->AddTab(TabGeneral, g_sTrans(451), -1, QStringLiteral("General"));
    TabControl1->AddTab(TabEvents, g_sTrans(481), 10, QStringLiteral("Events"));
    TabControl1->AddTab(TabActions, g_sTrans(491), 18, QStringLiteral("Actions"));
    TabControl1->AddTab(TabNotes, g_sTrans(511), 3, QStringLiteral("Notes"));
    connect(TabControl1, &KeyedTabWidget::TabClick, this, &frmContact::TabControl1_TabClick);
    // 12, 13
    SoundFileBar::fillList(CmbPlayWhen, QString());
    // Built after Wave1 and the filled combo, both of which it is given.
    tlbrCmbPlayerINC = new SoundFileBar(CmbPlayWhen, Wave1, m_state, this);
    // Play and stop keep their order in a mirrored window.
    tlbrCmbPlayerINC->setLayoutDirection(Qt::LeftToRight);
    m_soundHost->addWidget(tlbrCmbPlayerINC);

    // Typing limits, counted in stored bytes.
    const QString title = g_sTrans(15);
    // Limits of 32, 40, 40 and 1024 bytes, each with its own translated message.
    new TypingLimit(txtContactName, 32, m_textBox, title, g_sTrans(851));
    new TypingLimit(txtCallerName, 40, m_textBox, title, g_sTrans(852));
    new TypingLimit(txtCallerNumber, 40, m_textBox, title, g_sTrans(853));
    new TypingLimit(TabNotes, 1024, m_textBox, title, g_sTrans(857));

    // Values set from code run these as clicks do, so the controls follow
    // loaded and reset values.
    connect(txtContactName, &QLineEdit::textChanged, this, &frmContact::showCaption);
    // Each checkbox reruns only the update for its own controls.
    connect(chkViewCD, &QCheckBox::stateChanged, this, &frmContact::UpdateDisplayStyleControl);
    connect(chkPlayIn, &QCheckBox::stateChanged, this, &frmContact::UpdatePlayControls);
    connect(chkSayInCall, &QCheckBox::stateChanged, this, &frmContact::UpdateSayControls);
    connect(chkSendToMail, &QCheckBox::stateChanged, this, &frmContact::UpdateMailControls);
    connect(chkApp, &QCheckBox::stateChanged, this, &frmContact::UpdateAppControls);
    for (QRadioButton* option : {ptnEventsAsDefault, ptnNothingEvents}) {
        // toggled fires for the button going off as well as the one going on; acting only on the
        // one turning on runs each update once per change.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                UpdateEventControls();
        });
    }
    // Specific Events also reruns the checkbox updates, which narrow what UpdateEventControls just
    // enabled: an unticked Display leaves the style combo disabled.
    connect(ptnSpecificEvents, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        UpdateEventControls();
        UpdateDisplayStyleControl();
        UpdatePlayControls();
        UpdateSayControls();
    });
    for (QRadioButton* option : {ptnActionAsDefault, ptnNothingActions}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                UpdateActionControls();
        });
    }
    connect(ptnSpecificActions, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        UpdateActionControls();
        UpdateMailControls();
        UpdateAppControls();
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmContact::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmContact::cmdCancel_Click);
    connect(Image1, &ClickLabel::clicked, this, &frmContact::Image1_Click);
    // The picture and Add Picture lead to the same handler.
    connect(lblAddPic, &ClickLabel::clicked, this, &frmContact::Image1_Click);
    connect(cmdRemove, &ClickLabel::clicked, this, &frmContact::cmdRemove_Click);

    // 14 to 16
    UpdateEventControls();
    UpdateDisplayStyleControl();
    UpdatePlayControls();
    UpdateSayControls();
    ResetContactForm();
    // Runs after the reset, so the Actions page follows the reset's values even when no radio
    // button changed.
    UpdateActionControls();
}

void frmContact::mirrorForRightToLeft()
{
    // Left to right is set explicitly; the rest runs only for a right-to-left translation.
    setLayoutDirection(Qt::LeftToRight);
    if (!g_bRTL())
        return;
    // The window mirrors as a whole, tabs and pages with it; the boxes of
    // names, numbers, addresses and paths keep their own reading order.
    setLayoutDirection(Qt::RightToLeft);
    // OK and Cancel are kept left to right along with the boxes.
    for (QWidget* kept : std::initializer_list<QWidget*>{
             txtCallerName, txtCallerNumber, txtTTS, txtMailTo, txtAppTo, cmdOK, cmdCancel})
        kept->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute makes Right mean the right edge even in a mirrored layout, where a plain
    // AlignRight would flip to the left.
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    for (QLabel* label : {lblSetContact, lblContactName, lblCallerName, lblCallerNumber, lblSetEvents,
             lblSetForward, lblMailTo, lblAppPath}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    lblAddPic->setLayoutDirection(Qt::RightToLeft);
    lblAddPic->setAlignment(Qt::AlignCenter);
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{chkMrakAsErgancy, chkViewCD,
             chkPlayIn, chkSayInCall, chkSendToMail, chkApp, ptnEventsAsDefault, ptnNothingEvents,
             ptnSpecificEvents, ptnActionAsDefault, ptnNothingActions, ptnSpecificActions})
        box->setLayoutDirection(Qt::RightToLeft);
    // The contact name, unlike the caller's name and number, reads right to left and sits at the
    // right.
    txtContactName->setLayoutDirection(Qt::RightToLeft);
    txtContactName->setAlignment(right);
    TabNotes->setLayoutDirection(Qt::RightToLeft);
    // Notes text defaults to right to left and right-aligned in its document.
    QTextOption option = TabNotes->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignAbsolute | Qt::AlignRight);
    TabNotes->document()->setDefaultTextOption(option);
    cmbCallDisplayStyle->setLayoutDirection(Qt::RightToLeft);
    CmbPlayWhen->setLayoutDirection(Qt::RightToLeft);
}

// Hides all four pages, then shows the one numbered 1 to 4. Tab 3 shows Actions; any other number
// leaves all four hidden.
void frmContact::TabControl1_TabClick(int tab)
{
    TabGeneral->setVisible(false);
    TabNotes->setVisible(false);
    TabEvents->setVisible(false);
    TabActions->setVisible(false);
    switch (tab) {
    case 1:
        TabGeneral->setVisible(true);
        break;
    case 2:
        TabEvents->setVisible(true);
        break;
    case 3:
        TabActions->setVisible(true);
        break;
    case 4:
        TabNotes->setVisible(true);
        break;
    default:
        break;
    }
}

void frmContact::UpdateEventControls()
{
    // Switches the whole Specific block by the radio choice, with txtTTS going through
    // SetTextBoxEnabled; the checkbox updates then narrow the result.
    const bool on = ptnSpecificEvents->isChecked();
    for (QWidget* control :
        std::initializer_list<QWidget*>{chkViewCD, cmbCallDisplayStyle, chkPlayIn, CmbPlayWhen, chkSayInCall})
        control->setEnabled(on);
    SetTextBoxEnabled(txtTTS, on);
}

void frmContact::UpdateDisplayStyleControl()
{
    // Needs both the tick and Specific Events: ticking Display under As default keeps the combo
    // off.
    cmbCallDisplayStyle->setEnabled(ticked(chkViewCD) && ptnSpecificEvents->isChecked());
}

void frmContact::UpdatePlayControls()
{
    const bool on = ticked(chkPlayIn) && ptnSpecificEvents->isChecked();
    CmbPlayWhen->setEnabled(on);
    // Null until Form_Load has made the bar; before that, only the combo follows.
    if (tlbrCmbPlayerINC)
        tlbrCmbPlayerINC->setCommandsEnabled(on);
}

void frmContact::UpdateSayControls()
{
    SetTextBoxEnabled(txtTTS, ticked(chkSayInCall) && ptnSpecificEvents->isChecked());
}

void frmContact::UpdateActionControls()
{
    const bool on = ptnSpecificActions->isChecked();
    // The labels follow the radio choice here; UpdateMailControls and UpdateAppControls then apply
    // each tick.
    for (QWidget* control : std::initializer_list<QWidget*>{chkSendToMail, lblMailTo, chkApp, lblAppPath})
        control->setEnabled(on);
    SetTextBoxEnabled(txtMailTo, on);
    SetTextBoxEnabled(txtAppTo, on);
}

void frmContact::UpdateMailControls()
{
    // Same rule as for playing: the tick and Specific Actions are both needed.
    const bool on = ticked(chkSendToMail) && ptnSpecificActions->isChecked();
    lblMailTo->setEnabled(on);
    SetTextBoxEnabled(txtMailTo, on);
}

void frmContact::UpdateAppControls()
{
    const bool on = ticked(chkApp) && ptnSpecificActions->isChecked();
    lblAppPath->setEnabled(on);
    SetTextBoxEnabled(txtAppTo, on);
}

// Replaces QDialog's reject, so its own closing with Rejected does not run.
void frmContact::reject()
{
    // Escape is Cancel.
    cmdCancel_Click();
}

void frmContact::closeEvent(QCloseEvent* event)
{
    // During exit the window accepts the close with delete-on-close set, so Qt deletes it
    // afterwards.
    if (m_state.bExiting) {
        // The program ends: the window goes for good.
        Wave1->CloseDevices();
        setAttribute(Qt::WA_DeleteOnClose);
        event->accept();
        return;
    }
    // Otherwise the close is refused: the window lives on hidden, reset for the next contact.
    event->ignore();
    hide();
    ResetContactForm();
}

void frmContact::Unload()
{
    // While exiting, close() goes through closeEvent, which closes the devices and deletes the
    // window.
    if (m_state.bExiting) {
        close();
        return;
    }
    // Otherwise the same hide and reset as a refused close, without any close event.
    hide();
    ResetContactForm();
}

#include "moc_frmContact.cpp"

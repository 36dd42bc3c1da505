/*
 * Builds and drives the incoming-call events window, whose controls are created in code on two
 * pages of a keyed tab widget. The constructor runs Form_Load, which lays out both pages,
 * translates captions, fills the sound and display-style lists, wires each control to its handler
 * and then loads the stored settings, so the StoredListChoice helpers and the sound bar must exist
 * before that load. The check handlers only enable or show the controls that depend on them. The
 * test buttons push the window's current choices into the shared caller pop-up or the service's
 * speech channel without storing them, except the advanced Test, which stores that group first.
 * Closing or cancelling hides the window and reloads the stored values, keeping the object for the
 * next opening.
 */
#include "desktop/settings/frmEvents.h"
#include "common/ProductTitle.h"

#include "common/AppPaths.h"
#include "common/CallInfo.h"
#include "common/ChannelMessages.h"
#include "common/DateTimeText.h"
#include "common/SettingsTransaction.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/DigitsOnly.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/SoundFileBar.h"
#include "desktop/foundation/StoredColour.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/TypingLimit.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlPhoeTTS.h"
#include "desktop/settings/CallerPopUp.h"
#include "desktop/settings/SettingsControls.h"
#include "desktop/settings/StoredListChoice.h"
#include "platform/Backends.h"
#include "platform/WaveControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Translation entry for the title both test displays show, passed to g_sTrans.
constexpr int kTestTitle = 802;

} // namespace

frmEvents::frmEvents(DesktopState& state, ServiceClient* client, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_client(client)
{
    setObjectName(QStringLiteral("frmEvents"));
    setWindowTitle(QStringLiteral("Events"));
    Form_Load();
}

frmEvents::~frmEvents()
{
    // Pairs with the InitDevices call in Form_Load, which the constructor always runs, so Wave1 is
    // set by the time the window is destroyed.
    Wave1->CloseDevices();
}

void frmEvents::buildIncomingPage()
{
    // The page is parented to the tab widget and also kept in a member, because
    // TabControl1_TabClick shows and hides it directly.
    QWidget* page = TabInCommingCall = named(new QWidget(TabControl1), "TabInCommingCall");
    lblInCom = named(new QLabel(QStringLiteral("Incoming call events"), page), "lblInCom");
    QFont bold = lblInCom->font();
    bold.setBold(true);
    lblInCom->setFont(bold);
    lblInCom->setWordWrap(true);
    chkViewCD_IC = named(new QCheckBox(QStringLiteral("Display on incoming calls"), page), "chkViewCD_IC");
    cmbCallDisplayStyleIncomming = named(new QComboBox(page), "cmbCallDisplayStyleIncomming");
    lblTry_IC = named(new QPushButton(QStringLiteral("Test current display"), page), "lblTry_IC");
    lblTry_IC->setFlat(true);
    lblTry_IC->setCursor(Qt::PointingHandCursor);
    chkPlayIn_IC = named(new QCheckBox(QStringLiteral("Play"), page), "chkPlayIn_IC");
    CmbPlayWhen_IC = named(new QComboBox(page), "CmbPlayWhen_IC");
    chkSayInCall_IC = named(new QCheckBox(QStringLiteral("Say"), page), "chkSayInCall_IC");
    txtTTS_IC = named(new QPlainTextEdit(page), "txtTTS_IC");
    txtTTS_IC->setMaximumHeight(70);
    cmdSay_IC = named(new QPushButton(QStringLiteral("Say"), page), "cmdSay_IC");
    cmdStopSay_IC = named(new QPushButton(QStringLiteral("Stop"), page), "cmdStopSay_IC");
    chkWhenCallerID = named(new QCheckBox(QStringLiteral("Act on the caller ID"), page), "chkWhenCallerID");
    chkOpenAppOnCall
        = named(new QCheckBox(QStringLiteral("Open Ringvale on a new call"), page), "chkOpenAppOnCall");

    // Row 1 pairs the display check with its style list and test button. Row 2's third cell is
    // only a host layout, which Form_Load fills with the sound bar.
    auto* grid = new QGridLayout(page);
    grid->addWidget(lblInCom, 0, 0, 1, 3);
    grid->addWidget(chkViewCD_IC, 1, 0);
    grid->addWidget(cmbCallDisplayStyleIncomming, 1, 1);
    grid->addWidget(lblTry_IC, 1, 2);
    grid->addWidget(chkPlayIn_IC, 2, 0);
    grid->addWidget(CmbPlayWhen_IC, 2, 1);
    // Kept as a member because the sound bar cannot be built here: it needs Wave1, which Form_Load
    // creates after both pages.
    m_soundHost = new QHBoxLayout;
    grid->addLayout(m_soundHost, 2, 2);
    grid->addWidget(chkSayInCall_IC, 3, 0, Qt::AlignTop);
    grid->addWidget(txtTTS_IC, 3, 1);
    auto* say = new QVBoxLayout;
    say->addWidget(cmdSay_IC);
    say->addWidget(cmdStopSay_IC);
    say->addStretch(1);
    grid->addLayout(say, 3, 2);
    grid->addWidget(chkWhenCallerID, 4, 0, 1, 3);
    grid->addWidget(chkOpenAppOnCall, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
}

void frmEvents::buildAdvancedPage()
{
    QWidget* page = TabAdvanced = named(new QWidget(TabControl1), "TabAdvanced");
    chkAnimate = named(new QCheckBox(QStringLiteral("Animate personal"), page), "chkAnimate");
    sldAnimateVal = named(new cSlider(page), "sldAnimateVal");
    sldAnimateVal->setMin(0);
    sldAnimateVal->setMax(100);
    lblAnimateVal = named(new QLabel(QStringLiteral("0"), page), "lblAnimateVal");
    lblAnimateVal->setMinimumWidth(30);
    chkClosePersonalAfrter
        = named(new QCheckBox(QStringLiteral("Close after"), page), "chkClosePersonalAfrter");
    txtCLosePersonalAfter = named(new QLineEdit(page), "txtCLosePersonalAfter");
    lblCLoseBallonAfter
        = named(new QLabel(QStringLiteral("Close the balloon after"), page), "lblCLoseBallonAfter");
    txtCLoseBallonAfter = named(new QLineEdit(page), "txtCLoseBallonAfter");
    // Both close-after boxes are capped in width and given a DigitsOnly filter that shares the
    // window's m_cTextBoxXP.
    for (QLineEdit* box : {txtCLosePersonalAfter, txtCLoseBallonAfter}) {
        box->setMaximumWidth(60);
        new DigitsOnly(box, m_cTextBoxXP);
    }
    ptnDefault = named(new QRadioButton(QStringLiteral("Default Style"), page), "ptnDefault");
    ptnPersonal = named(new QRadioButton(QStringLiteral("Personal Style"), page), "ptnPersonal");
    lblTitle = named(new QLabel(QStringLiteral("Title Color"), page), "lblTitle");
    lblBG = named(new QLabel(QStringLiteral("Background"), page), "lblBG");
    lblFontColor = named(new QLabel(QStringLiteral("Font Color"), page), "lblFontColor");
    picTitle = named(new QPushButton(page), "picTitle");
    picBG = named(new QPushButton(page), "picBG");
    picFont = named(new QPushButton(page), "picFont");
    // Binding each ColourBox to its button lets boxFor, BoxColour and SetBoxColour find the colour
    // state from a button pointer. It must happen before LoadEventSettings loads any colour.
    m_title.box = picTitle;
    m_back.box = picBG;
    m_font.box = picFont;
    for (QPushButton* box : {picTitle, picBG, picFont})
        box->setFixedSize(48, 20);
    cndTest = named(new QPushButton(QStringLiteral("Test"), page), "cndTest");

    auto* grid = new QGridLayout(page);
    grid->addWidget(chkAnimate, 0, 0);
    auto* slider = new QHBoxLayout;
    slider->addWidget(sldAnimateVal, 1);
    slider->addWidget(lblAnimateVal);
    grid->addLayout(slider, 0, 1, 1, 2);
    grid->addWidget(chkClosePersonalAfrter, 1, 0);
    grid->addWidget(txtCLosePersonalAfter, 1, 1, Qt::AlignLeading);
    grid->addWidget(lblCLoseBallonAfter, 2, 0);
    grid->addWidget(txtCLoseBallonAfter, 2, 1, Qt::AlignLeading);
    grid->addWidget(ptnDefault, 3, 0);
    grid->addWidget(ptnPersonal, 4, 0);
    const std::pair<QLabel*, QPushButton*> colours[]
        = {{lblTitle, picTitle}, {lblBG, picBG}, {lblFontColor, picFont}};
    // The three colour rows take rows 5, 6 and 7, leaving row at 8 after the loop. Test therefore
    // sits in row 8, below the last colour, and row 9 takes the spare height.
    int row = 5;
    for (const auto& [label, box] : colours) {
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1, Qt::AlignLeading);
        ++row;
    }
    grid->addWidget(cndTest, row, 2, Qt::AlignTrailing);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(2, 1);
}

void frmEvents::Form_Load()
{
    TabControl1 = named(new KeyedTabWidget(this), "TabControl1");
    buildIncomingPage();
    buildAdvancedPage();
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // Its caption is the layout's own; the translation has no entry for it.
    cmdHelp = named(new QPushButton(QStringLiteral("Help"), this), "cmdHelp");
    cmdOK->setDefault(true);
    cmdHelp->setAutoDefault(false);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel, cmdHelp);
    auto* window = new QVBoxLayout(this);
    window->addWidget(TabControl1, 1);
    window->addWidget(buttons);
    resize(500, 380);

    // 1, 2: the wave control; the balloon object is a member.
    Wave1 = m_state.services.Backends().NewWaveControl(this);
    // Opened here and closed in the destructor; the sound bar built below plays through this
    // control.
    Wave1->InitDevices();
    // 3, 4
    mirrorForRightToLeft();
    setCaptions();
    // 5: the settings are named through the table.
    // 6
    SoundFileBar::fillList(CmbPlayWhen_IC, QString());
    // 7, 8
    TabInCommingCall->setVisible(true);
    TabAdvanced->setVisible(false);
    // Pages are added under string keys. The visibility set just above matches
    // TabControl1_TabClick's numbering, where 1 is the incoming page and 2 the advanced page.
    TabControl1->AddTab(TabInCommingCall, g_sTrans(271), -1, QStringLiteral("IncommingCallEvents"));
    TabControl1->AddTab(TabAdvanced, g_sTrans(590), -1, QStringLiteral("Advanced"));
    connect(TabControl1, &KeyedTabWidget::TabClick, this, &frmEvents::TabControl1_TabClick);
    // 9
    tlbrCmbPlayerINC = new SoundFileBar(CmbPlayWhen_IC, Wave1, m_state, this);
    m_soundHost->addWidget(tlbrCmbPlayerINC);
    // 10, 11
    cmbCallDisplayStyleIncomming->clear();
    cmbCallDisplayStyleIncomming->addItem(g_sTrans(281));
    cmbCallDisplayStyleIncomming->addItem(g_sTrans(282));
    cmbCallDisplayStyleIncomming->setCurrentIndex(0);
    SetTranslatedCaption(cmdSay_IC, 188);
    SetTranslatedCaption(cmdStopSay_IC, 189);

    // Values set from code run these as clicks do.
    connect(chkViewCD_IC, &QCheckBox::stateChanged, this, &frmEvents::chkViewCD_IC_Click);
    connect(chkPlayIn_IC, &QCheckBox::stateChanged, this, &frmEvents::chkPlayIn_IC_Click);
    connect(chkSayInCall_IC, &QCheckBox::stateChanged, this, &frmEvents::chkSayInCall_IC_Click);
    connect(chkAnimate, &QCheckBox::stateChanged, this, &frmEvents::chkAnimate_Click);
    connect(chkClosePersonalAfrter, &QCheckBox::stateChanged, this, &frmEvents::chkClosePersonalAfrter_Click);
    connect(ptnDefault, &QRadioButton::toggled, this, &frmEvents::EnableStyleColors);
    connect(ptnPersonal, &QRadioButton::toggled, this, &frmEvents::EnableStyleColors);
    connect(picTitle, &QPushButton::clicked, this, &frmEvents::picTitle_Click);
    connect(picBG, &QPushButton::clicked, this, &frmEvents::picBG_Click);
    connect(picFont, &QPushButton::clicked, this, &frmEvents::picFont_Click);
    connect(sldAnimateVal, &cSlider::Changed, this, &frmEvents::sldAnimateVal_Changed);
    connect(cndTest, &QPushButton::clicked, this, &frmEvents::cndTest_Click);
    connect(lblTry_IC, &QPushButton::clicked, this, &frmEvents::lblTry_IC_Click);
    connect(cmdSay_IC, &QPushButton::clicked, this, &frmEvents::cmdSay_IC_Click);
    connect(cmdStopSay_IC, &QPushButton::clicked, this, &frmEvents::cmdStopSay_IC_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmEvents::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEvents::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmEvents::cmdHelp_Click);

    // 12, 13
    m_displayStyle = new StoredListChoice(cmbCallDisplayStyleIncomming);
    m_soundFile = new StoredListChoice(CmbPlayWhen_IC);
    LoadEventSettings();
    // Called directly because stateChanged and toggled fire only on a change. A box loaded in its
    // starting state would otherwise leave its dependants in their built state.
    chkSayInCall_IC_Click();
    chkPlayIn_IC_Click();
    chkViewCD_IC_Click();
    chkAnimate_Click();
    chkClosePersonalAfrter_Click();
    EnableStyleColors();
}

void frmEvents::mirrorForRightToLeft()
{
    // Without a right-to-left translation nothing is mirrored and the layout stays as built.
    if (!g_bRTL())
        return;
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    // Labels are mirrored and also right-aligned with AlignAbsolute, so right stays right after
    // the window's direction flips.
    for (QLabel* label : {lblInCom, lblFontColor, lblBG, lblTitle, lblCLoseBallonAfter}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{chkViewCD_IC, chkPlayIn_IC,
             chkSayInCall_IC, chkWhenCallerID, chkAnimate, chkClosePersonalAfrter, ptnDefault, ptnPersonal})
        box->setLayoutDirection(Qt::RightToLeft);
    for (QComboBox* list : {cmbCallDisplayStyleIncomming, CmbPlayWhen_IC})
        list->setLayoutDirection(Qt::RightToLeft);
    // The mirrored grid puts both close-after boxes at the label's left edge.
    setLayoutDirection(Qt::RightToLeft);
}

void frmEvents::setCaptions()
{
    // The window title and each control in the table below take their caption from the given
    // translation entry.
    SetTranslatedCaption(this, 270);
    const std::pair<QWidget*, int> captions[] = {{chkViewCD_IC, 273}, {lblTry_IC, 283}, {chkPlayIn_IC, 274},
        {chkSayInCall_IC, 275}, {lblInCom, 272}, {cmdOK, 11}, {cmdCancel, 12}, {chkAnimate, 287},
        {cndTest, 321}, {chkClosePersonalAfrter, 288}, {lblCLoseBallonAfter, 289}, {chkWhenCallerID, 276},
        {ptnDefault, 290}, {ptnPersonal, 291}, {lblTitle, 292}, {lblBG, 293}, {lblFontColor, 294},
        {chkOpenAppOnCall, 285}};
    for (const auto& [widget, entry] : captions)
        SetTranslatedCaption(widget, entry);
}

// tab comes from KeyedTabWidget::TabClick. Both pages are hidden first, so any value other than 1
// or 2 leaves neither shown.
void frmEvents::TabControl1_TabClick(int tab)
{
    TabInCommingCall->setVisible(false);
    TabAdvanced->setVisible(false);
    if (tab == 1)
        TabInCommingCall->setVisible(true);
    else if (tab == 2)
        TabAdvanced->setVisible(true);
}

void frmEvents::chkViewCD_IC_Click()
{
    const bool on = IsTicked(chkViewCD_IC);
    cmbCallDisplayStyleIncomming->setEnabled(on);
    lblTry_IC->setEnabled(on);
}

void frmEvents::chkPlayIn_IC_Click()
{
    const bool on = IsTicked(chkPlayIn_IC);
    CmbPlayWhen_IC->setEnabled(on);
    // The sound bar's commands follow the same tick as the list, so nothing can be previewed while
    // playing is off.
    tlbrCmbPlayerINC->setCommandsEnabled(on);
}

void frmEvents::chkSayInCall_IC_Click()
{
    const bool on = IsTicked(chkSayInCall_IC);
    SetTextBoxEnabled(txtTTS_IC, on);
    cmdSay_IC->setEnabled(on);
    cmdStopSay_IC->setEnabled(on);
}

void frmEvents::chkAnimate_Click()
{
    const bool on = IsTicked(chkAnimate);
    // The animation step is hidden rather than disabled while the box is clear.
    sldAnimateVal->setVisible(on);
    lblAnimateVal->setVisible(on);
}

void frmEvents::chkClosePersonalAfrter_Click()
{
    txtCLosePersonalAfter->setEnabled(IsTicked(chkClosePersonalAfrter));
}

void frmEvents::EnableStyleColors()
{
    // Only the Personal button enables the colour boxes. pickColour returns at once for a disabled
    // box, so under Default no colour can be picked.
    const bool on = ptnPersonal->isChecked();
    for (QWidget* control :
        std::initializer_list<QWidget*>{lblTitle, lblBG, lblFontColor, picTitle, picBG, picFont})
        control->setEnabled(on);
}

void frmEvents::sldAnimateVal_Changed()
{
    // Form_Load connects this to cSlider::Changed, and LoadEventSettings also calls it at its end,
    // so the label matches a value set from code.
    lblAnimateVal->setText(QString::number(sldAnimateVal->value()));
}

frmEvents::ColourBox* frmEvents::boxFor(const QPushButton* box)
{
    // Linear search over the three colour records. Any other button gives nullptr, so BoxColour
    // returns an invalid QColor and SetBoxColour does nothing.
    for (ColourBox* each : {&m_title, &m_back, &m_font})
        if (each->box == box)
            return each;
    return nullptr;
}

const frmEvents::ColourBox* frmEvents::boxFor(const QPushButton* box) const
{
    // The non-const overload only reads the records, so casting away const here changes nothing.
    return const_cast<frmEvents*>(this)->boxFor(box);
}

QColor frmEvents::BoxColour(const QPushButton* box) const
{
    const ColourBox* each = boxFor(box);
    return each ? each->colour : QColor();
}

void frmEvents::SetBoxColour(QPushButton* box, const QColor& colour)
{
    if (ColourBox* each = boxFor(box)) {
        // Releasing the kept stored value makes colourText write this colour on OK, just as a pick
        // does.
        each->kept.release();
        showColour(*each, colour);
    }
}

void frmEvents::showColour(ColourBox& box, const QColor& colour)
{
    box.colour = colour;
    // The box shows its colour through a style sheet; colour.name() gives the #rrggbb form, for
    // example "#ff0000" for pure red.
    box.box->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }").arg(colour.name()));
}

void frmEvents::pickColour(ColourBox& box)
{
    // A box of the Default style is off and takes no clicks.
    if (!box.box->isEnabled())
        return;
    const ColorChoice choice = m_state.services.FileDialogs().ShowColorDialog(this, kCenterOnOwner);
    // A cancelled dialog or a negative colour value leaves both the box and its kept value
    // unchanged.
    if (choice.Cancelled || choice.Color < 0)
        return;
    // From here on OK writes the picked colour, not the stored text it was loaded from.
    box.kept.release();
    showColour(box, ColorFromColorRef(choice.Color));
}

void frmEvents::setPopUpTiming()
{
    CallerPopUp& popUp = m_state.services.PopUp();
    // Only the pop-up's members change; nothing is stored.
    popUp.lAnimateFaster = sldAnimateVal->value();
    popUp.bAnimate = chkAnimate->checkState() != Qt::Unchecked;
    popUp.bClose = chkClosePersonalAfrter->checkState() != Qt::Unchecked;
    bool ok = false;
    const qint32 seconds = txtCLosePersonalAfter->text().toInt(&ok);
    // Text such as "" or "12a" fails toInt, so the pop-up keeps its previous close delay. The
    // balloon box plays no part here.
    if (ok)
        popUp.lCloseAfter = seconds;
}

void frmEvents::cndTest_Click()
{
    // Only the advanced group is stored; the incoming page's edits wait for OK.
    SettingsTransaction changes;
    collectAdvanced(changes);
    // Settling only after a successful store makes the written values the new baseline for the
    // kept step, style and settled controls. A failed store keeps the old baseline, and the test
    // still runs.
    if (StoreSettings(m_state.services.Dialogs(), changes))
        settleAdvanced();
    CallerPopUp& popUp = m_state.services.PopUp();
    // Unloaded and loaded again after the store. setPopUpTiming then runs after Load, so this
    // window's controls decide the timing.
    popUp.Unload();
    popUp.Load();
    setPopUpTiming();
    popUp.SetPreviewOwner(this);
    // bTest is raised only around Display and lowered straight after, so only this display runs as
    // a test.
    popUp.bTest = true;
    popUp.Display();
    popUp.bTest = false;
}

void frmEvents::lblTry_IC_Click()
{
    // Index 1 is the balloon: it is shown through the main window with the product title and the
    // test title, and the pop-up is not touched.
    if (cmbCallDisplayStyleIncomming->currentIndex() == 1) {
        m_state.services.MainWindow().DisplayBallonCallSetails(ProductTitle(), g_sTrans(kTestTitle));
        return;
    }
    CallerPopUp& popUp = m_state.services.PopUp();
    // Unlike the advanced Test, the pop-up is loaded without an unload and nothing is stored
    // first.
    popUp.Load();
    setPopUpTiming();
    popUp.SetTitle(g_sTrans(kTestTitle));
    popUp.SetPreviewOwner(this);
    popUp.bTest = true;
    popUp.Display();
    popUp.bTest = false;
}

void frmEvents::cmdSay_IC_Click()
{
    // The sample gives the speech text's placeholders something to expand to. It uses fixed names,
    // the current time and date, the program folder as message path and a fixed length.
    CallInfo sample;
    sample.CallerName = QStringLiteral("Sample Caller Name");
    sample.CallerNumber = QStringLiteral("Sample Caller Number");
    sample.CallTime = DateTimeText::currentTime();
    sample.CallDate = DateTimeText::currentDate();
    sample.MessagePath = AppPaths::programFolder();
    sample.Length = QStringLiteral("00:03:25");
    sample.ContactName = QStringLiteral("Contact");
    sample.ReadMark = 0;
    sample.CallType = QStringLiteral("2");
    // Without a service client, or when the process channel call returns false, nothing is spoken.
    if (!m_client || !m_client->udiProc.Channel(ChannelNumber::ProcChannel))
        return;
    // TypingLimit::storedText supplies the box's text, and ExpandTTSText fills it from the sample
    // before it is sent as one say message.
    const QString text = ExpandTTSText(TypingLimit::storedText(txtTTS_IC), sample);
    // The answer on 305 stands for the speech channel too.
    (void)m_client->uDiTTS.Channel(ChannelNumber::TtsChannel);
    m_client->uDiTTS.Send(ChannelMessages::say(text));
}

void frmEvents::cmdStopSay_IC_Click()
{
    // Same gate as the Say button; the stop is sent as a plain command on the speech channel.
    if (!m_client || !m_client->udiProc.Channel(ChannelNumber::ProcChannel))
        return;
    (void)m_client->uDiTTS.Channel(ChannelNumber::TtsChannel);
    m_client->uDiTTS.Send(ChannelMessages::command(MessageName::StopSay));
}

void frmEvents::reject()
{
    // Escape is Cancel.
    cmdCancel_Click();
}

void frmEvents::closeEvent(QCloseEvent* event)
{
    // While the program is exiting, the close is accepted.
    if (m_state.bExiting) {
        event->accept();
        return;
    }
    // Otherwise the close is refused and the window only hides, keeping the object. The reload
    // drops unsaved edits, so the next opening shows the stored values.
    event->ignore();
    hide();
    LoadEventSettings();
}

#include "moc_frmEvents.cpp"

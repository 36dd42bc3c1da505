/*
 * The properties window: a page tree on the left switches five pages (general, devices, line
 * state, speech, journal) that share one spot in the layout. Form_Load builds the pages, mirrors
 * them for right-to-left languages, sets captions, fills the period, hour, voice and device lists,
 * wraps those lists in StoredListChoice objects and then loads the stored values. While a service
 * client is present, its line-status signal moves the line-state radio buttons, and Say and Stop
 * send speech commands over its channels. OK runs through a TimedSteps object whose finish reaches
 * okFinished, and lblPleaseWait shows while it works. Closing hides the window and reloads the
 * stored values instead of destroying it, unless the desktop is exiting.
 */
#include "desktop/settings/frmProperties.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/DigitsOnly.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/settings/SettingsControls.h"

#include "common/ChannelMessages.h"
#include "common/DateTimeText.h"
#include "common/RegistryRoutines.h"
#include "common/SettingsTable.h"
#include "common/TimedSteps.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/settings/ServiceSwitch.h"
#include "desktop/settings/StoredListChoice.h"
#include "desktop/settings/frmInfo.h"
#include "platform/DeviceLookups.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a bold, word-wrapped label on the given page, named for lookup like the other controls.
QLabel* heading(const QString& text, QWidget* page, const char* name)
{
    QLabel* label = named(new QLabel(text, page), name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

} // namespace

// client may be null. The window then gets no line-status updates, and Say and Stop do nothing.
frmProperties::frmProperties(
    DesktopState& state, ServiceClient* client, WindowRegistry& windows, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_client(client)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    Form_Load();
    if (m_client)
        connect(m_client, &ServiceClient::lineStatus, this, &frmProperties::ShowLineState);
}

// Auto mode wins over the line state. Otherwise any nonzero state checks Off and zero checks On,
// so (1, false) gives Off and (0, true) gives Auto. Through the toggled handler, each change also
// marks the page touched.
void frmProperties::ShowLineState(qint32 lineState, bool autoMode)
{
    if (autoMode)
        ptnAuto->setChecked(true);
    else if (lineState != 0)
        ptnOff->setChecked(true);
    else
        ptnOn->setChecked(true);
}

frmProperties::~frmProperties() = default;

void frmProperties::buildGeneralPage()
{
    TabGeneral = named(new QWidget(this), "TabGeneral");
    lblGeberal = heading(QStringLiteral("General"), TabGeneral, "lblGeberal");
    chkDoEventsWhenGUI
        = named(new QCheckBox(QStringLiteral("Run the events only while Ringvale is open"), TabGeneral),
            "chkDoEventsWhenGUI");
    ChkRunAsProc = named(new QCheckBox(QStringLiteral("Run as a service"), TabGeneral), "ChkRunAsProc");
    // Hidden here; Form_Load shows it only when the service can run as a service.
    ChkRunAsProc->setVisible(false);
    chkRunOnStart = named(new QCheckBox(QStringLiteral("Run when I log in"), TabGeneral), "chkRunOnStart");
    chkReloadDev = named(
        new QCheckBox(QStringLiteral("Reload the line device after each call"), TabGeneral), "chkReloadDev");
    chkModemSoundControl = named(
        new QCheckBox(QStringLiteral("Play a beep when the line opens"), TabGeneral), "chkModemSoundControl");
    lblNumOfItemsInLast = named(
        new QLabel(QStringLiteral("Number of calls in the recent list:"), TabGeneral), "lblNumOfItemsInLast");
    txtlNumOfItemsInLast = named(new QLineEdit(TabGeneral), "txtlNumOfItemsInLast");
    txtlNumOfItemsInLast->setMaximumWidth(60);
    chkDelFromDiaryWhenDelLast
        = named(new QCheckBox(QStringLiteral("Delete from the day files when deleted from the recent list"),
                    TabGeneral),
            "chkDelFromDiaryWhenDelLast");

    auto* count = new QHBoxLayout;
    count->setObjectName(QStringLiteral("countRow"));
    count->addWidget(lblNumOfItemsInLast);
    count->addWidget(txtlNumOfItemsInLast);
    count->addStretch(1);
    auto* layout = new QVBoxLayout(TabGeneral);
    layout->addWidget(lblGeberal);
    for (QCheckBox* box :
        {chkDoEventsWhenGUI, ChkRunAsProc, chkRunOnStart, chkReloadDev, chkModemSoundControl})
        layout->addWidget(box);
    layout->addLayout(count);
    layout->addWidget(chkDelFromDiaryWhenDelLast);
    layout->addStretch(1);

    // Attached to the count box together with m_cTextBoxXP; the pointer is not kept here.
    new DigitsOnly(txtlNumOfItemsInLast, m_cTextBoxXP);
    // Mouse releases on this box reach eventFilter, which passes them to ChkRunAsProc_MouseUp.
    ChkRunAsProc->installEventFilter(this);
}

void frmProperties::buildDevicesPage()
{
    TabDevices = named(new QWidget(this), "TabDevices");
    lblDevices
        = heading(QStringLiteral("Set the modem device for incoming calls, and audio device for recording "
                                 "greets and for playing events. "),
            TabDevices, "lblDevices");
    lblModemDevice = named(new QLabel(QStringLiteral("Line device:"), TabDevices), "lblModemDevice");
    cmbModemDev = named(new QComboBox(TabDevices), "cmbModemDev");
    chkDisplayRecomendedDevices = named(
        new QCheckBox(QStringLiteral("Show recommended devices"), TabDevices), "chkDisplayRecomendedDevices");
    lblModemDeviceDetails
        = named(new QPushButton(QStringLiteral("Device Properties"), TabDevices), "lblModemDeviceDetails");
    lblSoundDevice
        = named(new QLabel(QStringLiteral("The chosen Sound Device will be used to play the messages in "
                                          "the computer and to record greetings to be played:"),
                    TabDevices),
            "lblSoundDevice");
    lblSoundDevice->setWordWrap(true);
    cmbSoundDev = named(new QComboBox(TabDevices), "cmbSoundDev");
    cmdCallerIDfeature
        = named(new QPushButton(QStringLiteral("Caller-ID feature"), TabDevices), "cmdCallerIDfeature");

    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(chkDisplayRecomendedDevices, 1);
    lineRow->addWidget(lblModemDeviceDetails);
    auto* layout = new QVBoxLayout(TabDevices);
    layout->addWidget(lblDevices);
    layout->addWidget(lblModemDevice);
    layout->addWidget(cmbModemDev);
    layout->addLayout(lineRow);
    layout->addSpacing(8);
    layout->addWidget(lblSoundDevice);
    layout->addWidget(cmbSoundDev);
    layout->addSpacing(8);
    layout->addWidget(cmdCallerIDfeature, 0, Qt::AlignLeft);
    layout->addStretch(1);

    // stateChanged fires on each tick and untick, so the line list is refilled both ways.
    connect(chkDisplayRecomendedDevices, &QCheckBox::stateChanged, this,
        &frmProperties::chkDisplayRecomendedDevices_Click);
    connect(lblModemDeviceDetails, &QPushButton::clicked, this, &frmProperties::lblModemDeviceDetails_Click);
    connect(cmdCallerIDfeature, &QPushButton::clicked, this, &frmProperties::cmdCallerIDfeature_Click);
}

void frmProperties::buildLineStatePage()
{
    TabAuto = named(new QWidget(this), "TabAuto");
    lblAuto = heading(QStringLiteral("Line State"), TabAuto, "lblAuto");
    ptnOn = named(new QRadioButton(QStringLiteral("On"), TabAuto), "ptnOn");
    ptnOff = named(new QRadioButton(QStringLiteral("Off"), TabAuto), "ptnOff");
    ptnAuto = named(new QRadioButton(QStringLiteral("Auto Mode"), TabAuto), "ptnAuto");
    lblAutoOn = named(new QLabel(QStringLiteral("From time:"), TabAuto), "lblAutoOn");
    txtTimeOn = named(new QComboBox(TabAuto), "txtTimeOn");
    lblAutoOff = named(new QLabel(QStringLiteral("To time:"), TabAuto), "lblAutoOff");
    txtTimeOff = named(new QComboBox(TabAuto), "txtTimeOff");

    auto* times = new QGridLayout;
    times->addWidget(lblAutoOn, 0, 0);
    times->addWidget(txtTimeOn, 0, 1);
    times->addWidget(lblAutoOff, 1, 0);
    times->addWidget(txtTimeOff, 1, 1);
    times->setColumnStretch(2, 1);
    // Indents the two time rows under the radio buttons.
    times->setContentsMargins(24, 0, 0, 0);
    auto* layout = new QVBoxLayout(TabAuto);
    layout->addWidget(lblAuto);
    layout->addWidget(ptnOn);
    layout->addWidget(ptnOff);
    layout->addWidget(ptnAuto);
    layout->addLayout(times);
    layout->addStretch(1);

    // A selection from code counts as the user's: the page is touched.
    for (QRadioButton* button : {ptnOn, ptnOff, ptnAuto})
        connect(button, &QRadioButton::toggled, this, [this](bool selected) {
            // toggled also fires for the button losing its check; only the newly checked one is
            // handled, so each change runs once.
            if (!selected)
                return;
            bModemStateClicked = true;
            EnableAutoModeTimes();
        });
}

void frmProperties::buildSpeechPage()
{
    TabTTS = named(new QWidget(this), "TabTTS");
    lblTTS = heading(QStringLiteral("The chosen voice and rate are used by the speech engine (espeak-ng)"),
        TabTTS, "lblTTS");
    lblVoice = named(new QLabel(QStringLiteral("Voice:"), TabTTS), "lblVoice");
    TTSVoices = named(new QComboBox(TabTTS), "TTSVoices");
    lblTTSFaster = named(new QLabel(QStringLiteral("Faster:"), TabTTS), "lblTTSFaster");
    sldrTTS = named(new cSlider(TabTTS), "sldrTTS");
    // Rate from -5 to 5, starting at 0; Say sends this value with the text.
    sldrTTS->ReadProperties(
        {{QStringLiteral("Min"), -5}, {QStringLiteral("Max"), 5}, {QStringLiteral("Value"), 0}});
    // The placeholder caption is replaced in setCaptions.
    lblTTSTest = named(new QLabel(QStringLiteral("Voice:"), TabTTS), "lblTTSTest");
    txtTTS = named(new QLineEdit(QStringLiteral("This is test of text to speech"), TabTTS), "txtTTS");
    cmdSay_DC = named(new QPushButton(QStringLiteral("Say"), TabTTS), "cmdSay_DC");
    cmdStopSay_DC = named(new QPushButton(QStringLiteral("Stop"), TabTTS), "cmdStopSay_DC");

    auto* grid = new QGridLayout;
    grid->addWidget(lblVoice, 0, 0);
    grid->addWidget(TTSVoices, 0, 1, 1, 2);
    grid->addWidget(lblTTSFaster, 1, 0);
    grid->addWidget(sldrTTS, 1, 1, 1, 2);
    grid->addWidget(lblTTSTest, 2, 0);
    grid->addWidget(txtTTS, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSay_DC);
    buttons->addWidget(cmdStopSay_DC);
    grid->addLayout(buttons, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(TabTTS);
    layout->addWidget(lblTTS);
    layout->addLayout(grid);
    layout->addStretch(1);

    connect(cmdSay_DC, &QPushButton::clicked, this, &frmProperties::cmdSay_DC_Click);
    connect(cmdStopSay_DC, &QPushButton::clicked, this, &frmProperties::cmdStopSay_DC_Click);
}

void frmProperties::buildJournalPage()
{
    TabLog = named(new QWidget(this), "TabLog");
    Label1 = heading(QStringLiteral("Ringvale journal options"), TabLog, "Label1");
    chkLogSys = named(new QCheckBox(QStringLiteral("Log system events"), TabLog), "chkLogSys");
    chkLogCalls = named(new QCheckBox(QStringLiteral("Log calls"), TabLog), "chkLogCalls");
    chkLogWWW = named(new QCheckBox(QStringLiteral("Log web server events"), TabLog), "chkLogWWW");
    chkWornBeforeDelete
        = named(new QCheckBox(QStringLiteral("Warn me before erasing"), TabLog), "chkWornBeforeDelete");
    lblLogFor = named(new QLabel(QStringLiteral("Keep logs for:"), TabLog), "lblLogFor");
    cmbLogFor = named(new QComboBox(TabLog), "cmbLogFor");
    cmdDisplayLog = named(new QPushButton(QStringLiteral("Open Journal"), TabLog), "cmdDisplayLog");

    auto* period = new QHBoxLayout;
    period->addWidget(lblLogFor);
    period->addWidget(cmbLogFor);
    period->addStretch(1);
    auto* layout = new QVBoxLayout(TabLog);
    layout->addWidget(Label1);
    for (QCheckBox* box : {chkLogSys, chkLogCalls, chkLogWWW, chkWornBeforeDelete})
        layout->addWidget(box);
    layout->addLayout(period);
    layout->addWidget(cmdDisplayLog, 0, Qt::AlignLeft);
    layout->addStretch(1);

    connect(cmdDisplayLog, &QPushButton::clicked, this, &frmProperties::cmdDisplayLog_Click);
}

void frmProperties::Form_Load()
{
    vbalTreeView1 = named(new QTreeWidget(this), "vbalTreeView1");
    vbalTreeView1->setHeaderHidden(true);
    vbalTreeView1->setRootIsDecorated(false);
    vbalTreeView1->setFixedWidth(150);
    buildGeneralPage();
    buildDevicesPage();
    buildLineStatePage();
    buildSpeechPage();
    buildJournalPage();
    lblPleaseWait = named(new QLabel(QStringLiteral("Please Wait ..."), this), "lblPleaseWait");
    lblPleaseWait->setVisible(false);
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // Enter in a box presses OK, as in any dialog.
    cmdOK->setDefault(true);
    // Keeps Cancel from becoming the default button when it takes focus, so Enter stays on OK.
    cmdCancel->setAutoDefault(false);

    // All five pages stand in one place; one shows at a time.
    auto* pages = new QGridLayout;
    // Each page sits in cell (0, 0); which one shows depends only on visibility.
    for (QWidget* page : {TabGeneral, TabDevices, TabAuto, TabTTS, TabLog})
        pages->addWidget(page, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(vbalTreeView1);
    top->addLayout(pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblPleaseWait);
    buttons->addStretch(1);
    buttons->addWidget(DialogButtons(this, cmdOK, cmdCancel));
    auto* window = new QVBoxLayout(this);
    window->addLayout(top, 1);
    window->addLayout(buttons);
    resize(600, 380);

    connect(cmdOK, &QPushButton::clicked, this, &frmProperties::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProperties::cmdCancel_Click);
    connect(vbalTreeView1, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* node) { vbalTreeView1_NodeClick(node); });

    // 1, 2
    m_cTextBoxXP.setTextBox(txtlNumOfItemsInLast);
    mirrorForRightToLeft();
    // 3
    ChkRunAsProc->setVisible(m_state.services.Service().CanRunAsService());
    // 4
    setCaptions();
    // 5
    cmbLogFor->clear();
    // Four period entries from consecutive translation entries, in that order; under right-to-left
    // each is wrapped to keep its own direction.
    for (int entry = 606; entry <= 609; ++entry)
        cmbLogFor->addItem(g_bRTL() ? WithOwnDirection(g_sTrans(entry)) : g_sTrans(entry));
    // 6: the times as the service reads them.
    for (QComboBox* hours : {txtTimeOn, txtTimeOff}) {
        hours->clear();
        // 24 entries whose index equals the hour, e.g. index 13 is 13:00 as DateTimeText formats
        // it.
        for (int hour = 0; hour < 24; ++hour)
            hours->addItem(DateTimeText::formatTime(QTime(hour, 0)));
        // No hour is selected until LoadProperties chooses one.
        hours->setCurrentIndex(-1);
    }
    // 7: the settings are named through the table.
    m_okSteps = new TimedSteps(this);
    connect(m_okSteps, &TimedSteps::finished, this, &frmProperties::okFinished);
    // 8
    for (QWidget* page : {TabDevices, TabAuto, TabTTS, TabLog})
        page->setVisible(false);
    TabGeneral->setVisible(true);
    // 9
    const QStringList voices = RegistryRoutines::EnumRegistryValues(
        RegistryRoutines::HKEY_LOCAL_MACHINE, RegistryRoutines::productKey() + u'\\' + Setting::TTS51);
    TTSVoices->addItems(voices);
    // No voice stored means the speech engine's own default, not the first
    // voice of the list.
    TTSVoices->setCurrentIndex(-1);
    TTSVoices->setPlaceholderText(g_sTrans(585));
    // 10
    BuildPageTree();
    // 11, 12
    FillModemLineCombo(m_state.services.Devices().Tapi1(), cmbModemDev, false);
    FillSoundDeviceCombo(m_state.services.Devices().Wave1(), cmbSoundDev);
    // 13
    m_modemLine = new StoredListChoice(cmbModemDev);
    m_soundDevice = new StoredListChoice(cmbSoundDev);
    m_timeOn = new StoredListChoice(txtTimeOn);
    m_timeOff = new StoredListChoice(txtTimeOff);
    m_voice = new StoredListChoice(TTSVoices);
    m_logFor = new StoredListChoice(cmbLogFor);
    LoadProperties();
}

void frmProperties::mirrorForRightToLeft()
{
    // Reset first, so the window stays left-to-right when the language is not mirrored.
    setLayoutDirection(Qt::LeftToRight);
    if (!g_bRTL())
        return;
    // The window mirrors as a whole, the page tree and the count box's row
    // with it; device and voice names, the count, the text to say and the
    // rate slider keep their own order.
    setLayoutDirection(Qt::RightToLeft);
    for (QWidget* kept : std::initializer_list<QWidget*>{
             txtlNumOfItemsInLast, cmbModemDev, cmbSoundDev, TTSVoices, txtTTS, sldrTTS})
        kept->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps labels at the physical right edge inside the mirrored window.
    const Qt::Alignment right = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    for (QLabel* label :
        {lblGeberal, lblNumOfItemsInLast, lblDevices, lblModemDevice, lblSoundDevice, lblAuto, lblAutoOn,
            lblAutoOff, lblTTS, lblVoice, lblTTSFaster, lblTTSTest, lblLogFor, lblPleaseWait}) {
        label->setLayoutDirection(Qt::RightToLeft);
        label->setAlignment(right);
    }
    for (QAbstractButton* box :
        std::initializer_list<QAbstractButton*>{chkDoEventsWhenGUI, ChkRunAsProc, chkRunOnStart, chkReloadDev,
            chkModemSoundControl, chkDelFromDiaryWhenDelLast, chkDisplayRecomendedDevices, ptnOn, ptnOff,
            ptnAuto, chkLogSys, chkLogCalls, chkLogWWW, chkWornBeforeDelete, cmdCallerIDfeature})
        box->setLayoutDirection(Qt::RightToLeft);
    for (QComboBox* list : {cmbLogFor, txtTimeOn, txtTimeOff})
        list->setLayoutDirection(Qt::RightToLeft);
}

void frmProperties::setCaptions()
{
    // The window title comes from the translation table like the captions below.
    SetTranslatedCaption(this, 108);
    const std::pair<QWidget*, int> captions[] = {{lblGeberal, 541}, {chkDoEventsWhenGUI, 596},
        {ChkRunAsProc, 593}, {chkRunOnStart, 594}, {chkReloadDev, 592}, {chkModemSoundControl, 591},
        {lblNumOfItemsInLast, 550}, {chkDelFromDiaryWhenDelLast, 544}, {lblDevices, 561},
        {lblModemDevice, 562}, {chkDisplayRecomendedDevices, 567}, {lblSoundDevice, 564},
        {cmdCallerIDfeature, 616}, {lblAuto, 571}, {ptnOn, 575}, {ptnOff, 576}, {ptnAuto, 574},
        {lblAutoOn, 572}, {lblAutoOff, 573}, {lblTTS, 581}, {lblVoice, 582}, {lblTTSFaster, 583},
        {lblTTSTest, 584}, {chkLogSys, 601}, {chkLogCalls, 602}, {chkLogWWW, 603}, {chkWornBeforeDelete, 604},
        {lblLogFor, 605}, {cmdDisplayLog, 610}, {cmdOK, 11}, {cmdCancel, 12}};
    for (const auto& [widget, entry] : captions)
        SetTranslatedCaption(widget, entry);
}

void frmProperties::BuildPageTree()
{
    // Icons and captions are listed in page order; node i gets key i + 1, the keys
    // vbalTreeView1_NodeClick matches. The third node, for example, gets key "3" and opens the
    // line-state page.
    const QStyle::StandardPixmap images[] = {QStyle::SP_ComputerIcon, QStyle::SP_DriveNetIcon,
        QStyle::SP_MediaPlay, QStyle::SP_MediaVolume, QStyle::SP_FileDialogDetailedView};
    const int texts[] = {541, 560, 570, 580, 600};
    for (int i = 0; i < 5; ++i) {
        auto* node = new QTreeWidgetItem(vbalTreeView1, QStringList{g_sTrans(texts[i])});
        node->setData(0, Qt::UserRole, QString::number(i + 1));
        node->setIcon(0, style()->standardIcon(images[i]));
    }
}

// position is zero-based. An out-of-range position gives a null item, which leaves every page
// hidden.
void frmProperties::OpenPage(int position)
{
    vbalTreeView1_NodeClick(vbalTreeView1->topLevelItem(position));
}

void frmProperties::vbalTreeView1_NodeClick(QTreeWidgetItem* node)
{
    // All pages are hidden first, so a null node or an unknown key leaves none showing.
    for (QWidget* page : {TabGeneral, TabDevices, TabAuto, TabTTS, TabLog})
        page->setVisible(false);
    if (!node)
        return;
    const QString key = node->data(0, Qt::UserRole).toString();
    if (key == u"1") {
        TabGeneral->setVisible(true);
    } else if (key == u"2") {
        TabDevices->setVisible(true);
    } else if (key == u"3") {
        // Opening the line-state page marks it touched even if nothing is changed there.
        bModemStateClicked = true;
        TabAuto->setVisible(true);
    } else if (key == u"4") {
        TabTTS->setVisible(true);
    } else if (key == u"5") {
        TabLog->setVisible(true);
    }
    // Signals from the tree are blocked while the current item is set, so this does not trigger
    // tree handlers again.
    const QSignalBlocker quiet(vbalTreeView1);
    vbalTreeView1->setCurrentItem(node);
}

void frmProperties::EnableAutoModeTimes()
{
    // The hour lists and their labels are usable only while Auto mode is checked.
    const bool on = ptnAuto->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{lblAutoOn, lblAutoOff, txtTimeOn, txtTimeOff})
        control->setEnabled(on);
}

void frmProperties::chkDisplayRecomendedDevices_Click()
{
    // Ticked lists only recommended line devices; unticked lists all of them.
    FillModemLineCombo(m_state.services.Devices().Tapi1(), cmbModemDev,
        chkDisplayRecomendedDevices->checkState() == Qt::Checked);
}

// The index is looked up from the name, and the capabilities come from GetDeviceCaps, whose return
// value is ignored. The result has one "Label:value" pair per line, each ending in CR LF, with
// flags written as Yes or No.
QString ModemDeviceDetails(TelephonyControl& tapi, const QString& name)
{
    const qint32 index = FindModemLineIndex(tapi, name);
    DeviceCaps caps;
    (void)tapi.GetDeviceCaps(caps);
    const auto yesNo = [](bool flag) { return flag ? QStringLiteral("Yes") : QStringLiteral("No"); };
    const QString crLf = QStringLiteral("\r\n");
    return QStringLiteral("Line Index:") + QString::number(index) + crLf + QStringLiteral("Device Name:")
        + caps.DeviceName + crLf + QStringLiteral("Tapi Capability:") + yesNo(caps.TapiCapability) + crLf
        + QStringLiteral("Voice Modem:") + yesNo(caps.VoiceCapability) + crLf
        + QStringLiteral("Monitor Digits:") + yesNo(caps.MonitorDigits) + crLf
        + QStringLiteral("Generate Digits:") + yesNo(caps.GenerateDigits) + crLf;
}

void frmProperties::lblModemDeviceDetails_Click()
{
    const QString details
        = ModemDeviceDetails(m_state.services.Devices().Tapi1(), cmbModemDev->currentText());
    // Shown in an info window titled with the device name; sReg stays empty, so OK stores nothing
    // and the box stays hidden.
    frmInfo info(m_state.services, this);
    ShowPlainText(info.lblTitle, cmbModemDev->currentText());
    info.txtDetails->setPlainText(details);
    info.exec();
}

void frmProperties::cmdSay_DC_Click()
{
    // Nothing is sent without a client, or when the process channel call returns false.
    if (!m_client || !m_client->udiProc.Channel(ChannelNumber::ProcChannel))
        return;
    // The answer on 305 stands for the speech channel too.
    (void)m_client->uDiTTS.Channel(ChannelNumber::TtsChannel);
    // Sends the text, the voice index (-1 when no voice is chosen) and the slider's rate.
    m_client->uDiTTS.Send(
        ChannelMessages::testTtsSay(txtTTS->text(), TTSVoices->currentIndex(), sldrTTS->value()));
}

void frmProperties::cmdStopSay_DC_Click()
{
    if (!m_client || !m_client->udiProc.Channel(ChannelNumber::ProcChannel))
        return;
    (void)m_client->uDiTTS.Channel(ChannelNumber::TtsChannel);
    m_client->uDiTTS.Send(ChannelMessages::command(MessageName::StopSay));
}

void frmProperties::cmdDisplayLog_Click()
{
    // The journal window opens through the window registry, owned by this window.
    WindowRequest request;
    request.owner = this;
    m_windows.open(QStringLiteral("frmLog"), request);
}

void frmProperties::cmdCallerIDfeature_Click()
{
    WindowRequest request;
    request.owner = this;
    m_windows.open(QStringLiteral("frmCallerID"), request);
}

void frmProperties::ChkRunAsProc_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Only a right-button release with Shift alone, no other modifier, opens the service manager.
    if (button == Qt::RightButton && modifiers == Qt::ShiftModifier)
        m_state.services.Service().ShowServiceManager(this);
}

bool frmProperties::eventFilter(QObject* watched, QEvent* event)
{
    // The event always goes on to QDialog, so the box still handles the click normally.
    if (watched == ChkRunAsProc && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        ChkRunAsProc_MouseUp(mouse->button(), mouse->modifiers());
    }
    return QDialog::eventFilter(watched, event);
}

// While lblPleaseWait shows, Escape does nothing.
void frmProperties::reject()
{
    // Escape is Cancel, but not while OK is at work.
    if (lblPleaseWait->isHidden())
        cmdCancel_Click();
}

void frmProperties::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on each showing, after the base class has shown the window.
    askServiceManager();
}

void frmProperties::closeEvent(QCloseEvent* event)
{
    // While the desktop exits, the close goes through and the window really closes.
    if (m_state.bExiting) {
        event->accept();
        return;
    }
    // Otherwise the window is hidden rather than closed, and LoadProperties drops unsaved edits so
    // the next showing starts from the stored values.
    event->ignore();
    // OK is waiting between its commands: a reload now would undo what it stores.
    if (!lblPleaseWait->isHidden())
        return;
    hide();
    LoadProperties();
}

#include "moc_frmProperties.cpp"

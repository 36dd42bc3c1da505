#pragma once

#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/settings/KeptValue.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
struct DesktopState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class cSlider;
class ServiceClient;
class SettingsTransaction;
class StoredListChoice;
class TimedSteps;
class WindowRegistry;

// The properties window: general options and the run-as-service switch, the
// line and the sound device, the line state, the speech voice and rate, and
// the journals, on five pages chosen in a tree. Loaded hidden once and kept:
// OK stores and applies, Cancel and the close box reload the stored values,
// until the program exits; each opening reloads them too (DesktopWindows).
class frmProperties : public QDialog {
    Q_OBJECT
public:
    // OK sets the line and sound options of state. client: the channels to
    // the service; none for a window run alone, which sends nothing. Its line
    // state buttons follow the line state the client hears. windows: what
    // the journal and caller-ID buttons open.
    explicit frmProperties(
        DesktopState& state, ServiceClient* client, WindowRegistry& windows, QWidget* parent = nullptr);
    ~frmProperties() override;

    // The line name the line list showed at the last load, or after the last
    // OK that applied a line change.
    QString sOriginalModemDeviceName;
    // The device name the sound-device list showed at the last load.
    QString sOriginalSoundDeviceName;
    // The line-state page was touched since the last load or OK.
    bool bModemStateClicked = false;

    void LoadProperties();
    // Stores at once, then applies step by step from the event loop (the
    // pauses between the commands to the service are timer steps);
    // okFinished() follows the last step.
    void cmdOK_Click();
    bool IsOkRunning() const;
    void cmdCancel_Click();
    // Opens the page whose key ("1" to "5") the node carries; "3" counts as
    // touching the line state.
    void vbalTreeView1_NodeClick(QTreeWidgetItem* node);
    // The same by the node's position in the tree, 0 to 4.
    void OpenPage(int position);
    void EnableAutoModeTimes();

    void chkDisplayRecomendedDevices_Click();
    void lblModemDeviceDetails_Click();
    void cmdSay_DC_Click();
    void cmdStopSay_DC_Click();
    void cmdDisplayLog_Click();
    void cmdCallerIDfeature_Click();
    // The service's line state: the button of the state it reports.
    void ShowLineState(qint32 lineState, bool autoMode);

    QTreeWidget* vbalTreeView1 = nullptr;
    // General
    QWidget* TabGeneral = nullptr;
    QLabel* lblGeberal = nullptr;
    QCheckBox* chkDoEventsWhenGUI = nullptr;
    QCheckBox* ChkRunAsProc = nullptr;
    QCheckBox* chkRunOnStart = nullptr;
    QCheckBox* chkReloadDev = nullptr;
    QCheckBox* chkModemSoundControl = nullptr;
    QLabel* lblNumOfItemsInLast = nullptr;
    QLineEdit* txtlNumOfItemsInLast = nullptr;
    QCheckBox* chkDelFromDiaryWhenDelLast = nullptr;
    // Devices
    QWidget* TabDevices = nullptr;
    QLabel* lblDevices = nullptr;
    QLabel* lblModemDevice = nullptr;
    QComboBox* cmbModemDev = nullptr;
    QCheckBox* chkDisplayRecomendedDevices = nullptr;
    QPushButton* lblModemDeviceDetails = nullptr;
    QLabel* lblSoundDevice = nullptr;
    QComboBox* cmbSoundDev = nullptr;
    QPushButton* cmdCallerIDfeature = nullptr;
    // Line state
    QWidget* TabAuto = nullptr;
    QLabel* lblAuto = nullptr;
    QRadioButton* ptnOn = nullptr;
    QRadioButton* ptnOff = nullptr;
    QRadioButton* ptnAuto = nullptr;
    QLabel* lblAutoOn = nullptr;
    QComboBox* txtTimeOn = nullptr;
    QLabel* lblAutoOff = nullptr;
    QComboBox* txtTimeOff = nullptr;
    // Speech
    QWidget* TabTTS = nullptr;
    QLabel* lblTTS = nullptr;
    QLabel* lblVoice = nullptr;
    QComboBox* TTSVoices = nullptr;
    QLabel* lblTTSFaster = nullptr;
    cSlider* sldrTTS = nullptr;
    QLabel* lblTTSTest = nullptr;
    QLineEdit* txtTTS = nullptr;
    QPushButton* cmdSay_DC = nullptr;
    QPushButton* cmdStopSay_DC = nullptr;
    // Journal
    QWidget* TabLog = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* chkLogSys = nullptr;
    QCheckBox* chkLogCalls = nullptr;
    QCheckBox* chkLogWWW = nullptr;
    QCheckBox* chkWornBeforeDelete = nullptr;
    QLabel* lblLogFor = nullptr;
    QComboBox* cmbLogFor = nullptr;
    QPushButton* cmdDisplayLog = nullptr;

    QLabel* lblPleaseWait = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

signals:
    void okFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopState& m_state;
    ServiceClient* const m_client;
    WindowRegistry& m_windows;

    void Form_Load();
    void buildGeneralPage();
    void buildDevicesPage();
    void buildLineStatePage();
    void buildSpeechPage();
    void buildJournalPage();
    void mirrorForRightToLeft();
    void setCaptions();
    void BuildPageTree();
    void linePicked();
    void selectStoredLine(const std::optional<QString>& name);
    void settleStored();
    // The hidden entry to the Service Manager: exactly Shift with the right
    // button released over "Run as a service".
    void ChkRunAsProc_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void collectSettings(SettingsTransaction& changes);
    void storeLineState(const QString& value);
    void changeLine();
    void applyLineState();
    void applyServiceSwitch();
    void restartPlainService();
    // "Run as a service" can be ticked only once the user's service manager
    // has answered; asked at each opening, the box says why it is off.
    void askServiceManager();
    // Lets the held OK steps go on when the service switch reports back.
    std::function<void()> resumeOk();
    void finishOk();
    // Hides and reloads, or closes for good once the program exits.
    void Unload();

    cTextBoxXP m_cTextBoxXP;
    // The lists' stored values, kept where a list cannot show them.
    StoredListChoice* m_modemLine = nullptr;
    StoredListChoice* m_soundDevice = nullptr;
    StoredListChoice* m_timeOn = nullptr;
    StoredListChoice* m_timeOff = nullptr;
    StoredListChoice* m_voice = nullptr;
    StoredListChoice* m_logFor = nullptr;
    // The speech rate as stored, while the slider cannot show it.
    KeptValue m_keptRate;
    TimedSteps* m_okSteps = nullptr;
    QObject* m_serviceManagerQuestion = nullptr; // a child
};

// The capability text of the line named name as the device details show it:
// six lines, each ended by CR LF, no blank after the colons. The index is -1
// when no line bears the name; the capabilities are then of the control's
// current line.
class TelephonyControl;
QString ModemDeviceDetails(TelephonyControl& tapi, const QString& name);

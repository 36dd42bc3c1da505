#pragma once

#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/settings/KeptValue.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
struct DesktopState;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class SettingsTransaction;
class QPushButton;
class QRadioButton;
class QToolBar;
class SoundFileBar;
class StoredListChoice;
class KeyedTabWidget;
class WaveControl;
class cSlider;
class ServiceClient;

// The incoming-call events window: how a call is shown, the sound or speech
// that announces it, and the caller pop-up's look and timing, on two tabs.
// Loaded hidden once and kept: OK stores both groups and applies them, Cancel
// and the close box reload the stored values, until the program exits; each
// opening reloads them too (DesktopWindows).
class frmEvents : public QDialog {
    Q_OBJECT
public:
    // OK sets the call-display options of state. client: the channels to the
    // service; none for a window run alone, which sends nothing.
    explicit frmEvents(DesktopState& state, ServiceClient* client, QWidget* parent = nullptr);
    ~frmEvents() override;

    void LoadEventSettings();
    // At each opening: the sound list afresh from the sound folder, then the
    // stored settings, so a file or a value added meanwhile shows.
    void ReloadStored();
    void cmdOK_Click();
    void cmdCancel_Click();
    // The help page of this window, Events.htm.
    void cmdHelp_Click();
    // tab: 1 the incoming-call page, 2 the advanced page.
    void TabControl1_TabClick(int tab);

    void chkViewCD_IC_Click();
    void chkPlayIn_IC_Click();
    void chkSayInCall_IC_Click();
    void chkAnimate_Click();
    void chkClosePersonalAfrter_Click();
    void EnableStyleColors();
    void picTitle_Click() { pickColour(m_title); }
    void picBG_Click() { pickColour(m_back); }
    void picFont_Click() { pickColour(m_font); }
    void sldAnimateVal_Changed();
    void cndTest_Click();
    void lblTry_IC_Click();
    void cmdSay_IC_Click();
    void cmdStopSay_IC_Click();

    // The colour a box shows.
    QColor BoxColour(const QPushButton* box) const;
    // Gives a box a colour as if it had been picked (the main window's pane
    // menu keeps the box in step with what it stores).
    void SetBoxColour(QPushButton* box, const QColor& colour);

    KeyedTabWidget* TabControl1 = nullptr;
    // Incoming call
    QWidget* TabInCommingCall = nullptr;
    QLabel* lblInCom = nullptr;
    QCheckBox* chkViewCD_IC = nullptr;
    QComboBox* cmbCallDisplayStyleIncomming = nullptr;
    QPushButton* lblTry_IC = nullptr;
    QCheckBox* chkPlayIn_IC = nullptr;
    QComboBox* CmbPlayWhen_IC = nullptr;
    SoundFileBar* tlbrCmbPlayerINC = nullptr;
    QCheckBox* chkSayInCall_IC = nullptr;
    QPlainTextEdit* txtTTS_IC = nullptr;
    QPushButton* cmdSay_IC = nullptr;
    QPushButton* cmdStopSay_IC = nullptr;
    QCheckBox* chkWhenCallerID = nullptr;
    QCheckBox* chkOpenAppOnCall = nullptr;
    // Advanced
    QWidget* TabAdvanced = nullptr;
    QCheckBox* chkAnimate = nullptr;
    cSlider* sldAnimateVal = nullptr;
    QLabel* lblAnimateVal = nullptr;
    QCheckBox* chkClosePersonalAfrter = nullptr;
    QLineEdit* txtCLosePersonalAfter = nullptr;
    QLabel* lblCLoseBallonAfter = nullptr;
    QLineEdit* txtCLoseBallonAfter = nullptr;
    QRadioButton* ptnDefault = nullptr;
    QRadioButton* ptnPersonal = nullptr;
    QLabel* lblTitle = nullptr;
    QPushButton* picTitle = nullptr;
    QLabel* lblBG = nullptr;
    QPushButton* picBG = nullptr;
    QLabel* lblFontColor = nullptr;
    QPushButton* picFont = nullptr;
    QPushButton* cndTest = nullptr;

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    WaveControl* Wave1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    DesktopState& m_state;
    ServiceClient* const m_client;

    // A colour box: the colour it shows and, while nobody picked one, the
    // stored value it was loaded from when OK would not write that colour so
    // (written back as it was, so its meaning stays).
    struct ColourBox {
        QPushButton* box = nullptr;
        QColor colour;
        KeptValue kept;
    };

    void Form_Load();
    void buildIncomingPage();
    void buildAdvancedPage();
    void mirrorForRightToLeft();
    void setCaptions();
    void loadColour(ColourBox& box, const std::optional<QString>& stored, const QColor& designed);
    void showColour(ColourBox& box, const QColor& colour);
    std::optional<QString> colourText(const ColourBox& box) const;
    // Style as the buttons show it.
    QString styleText() const;
    void settleAdvanced();
    void pickColour(ColourBox& box);
    void collectIncoming(SettingsTransaction& changes) const;
    void collectAdvanced(SettingsTransaction& changes) const;
    // The test's timing members from this window's controls.
    void setPopUpTiming();
    ColourBox* boxFor(const QPushButton* box);
    const ColourBox* boxFor(const QPushButton* box) const;

    QHBoxLayout* m_soundHost = nullptr;
    // The display style and the sound file as stored, kept where the lists
    // cannot show them.
    StoredListChoice* m_displayStyle = nullptr;
    StoredListChoice* m_soundFile = nullptr;
    // The speech text as stored (nullopt: missing), kept while it is unchanged.
    std::optional<QString> m_storedSpeech;
    ColourBox m_title;
    ColourBox m_back;
    ColourBox m_font;
    // The animation step and the style as stored, while the slider and the
    // buttons cannot show them so.
    KeptValue m_keptAnimateStep;
    KeptValue m_keptStyle;
    cTextBoxXP m_cTextBoxXP;
};

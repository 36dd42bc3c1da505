// Loading the stored settings into frmEvents and OK's steps.
#include "desktop/settings/frmEvents.h"

#include "common/SettingsTransaction.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/HelpPages.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/SoundFileBar.h"
#include "desktop/foundation/StoredColour.h"
#include "desktop/foundation/TypingLimit.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/settings/SettingsControls.h"
#include "desktop/settings/StoredCheck.h"
#include "desktop/settings/StoredListChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace {

bool notUnchecked(const QCheckBox* box)
{
    return box->checkState() != Qt::Unchecked;
}

} // namespace

void frmEvents::loadColour(ColourBox& box, const std::optional<QString>& stored, const QColor& designed)
{
    // What the pop-up cannot show as a colour it shows as designed. A value
    // written otherwise than OK would write its colour stays for OK, unless
    // a colour is picked.
    const std::optional<QColor> colour = ParseStoredColour(stored.value_or(QString()));
    showColour(box, colour.value_or(designed));
    box.kept.release();
    if (!colour || stored != StoredColourText(*colour))
        box.kept.keep(stored);
}

std::optional<QString> frmEvents::colourText(const ColourBox& box) const
{
    return box.kept.orShown(StoredColourText(box.colour));
}

void frmEvents::LoadEventSettings()
{
    // 1, 2
    LoadStoredCheck(chkViewCD_IC, Setting::chkICViewCD);
    // 0 is the pop-up; the readers take any other whole number for the
    // balloon, and nothing stored for the pop-up.
    const std::optional<QString> style = StoredSettingText(Setting::cmbCallDisplayStyleIncomming);
    const std::optional<int> number = StoredNumber(style.value_or(QString()));
    m_displayStyle->showPosition(style, number && *number != 0 ? 1 : 0);
    LoadStoredCheck(chkPlayIn_IC, Setting::chkPlayInCall);
    // No file stored: the list's first; a file no longer in Sound/ is kept.
    const std::optional<QString> sound = StoredSettingText(Setting::CmbPlayWhenCall);
    m_soundFile->showText(sound, sound.value_or(QString()).isEmpty() && CmbPlayWhen_IC->count() > 0 ? 0 : -1);
    LoadStoredCheck(chkSayInCall_IC, Setting::chkSayInCommingCall);
    m_storedSpeech = StoredSettingText(Setting::IC_txtTTS);
    ShowStoredLines(txtTTS_IC, m_storedSpeech.value_or(QString()));
    LoadStoredCheck(chkOpenAppOnCall, Setting::chkOpenAppOnCall);
    LoadStoredCheck(chkWhenCallerID, Setting::chkWhenCallerID);
    // 3
    const std::optional<int> openApp = StoredNumber(SettingText(Setting::chkOpenAppOnCall));
    if (openApp)
        m_state.bOpenAppOnCall = *openApp != 0;
    // 4, 5
    LoadStoredCheck(chkAnimate, Setting::chkAnimate);
    const std::optional<QString> step = StoredSettingText(Setting::sldAnimateVal);
    if (const std::optional<int> number = StoredNumber(step.value_or(QString())))
        sldAnimateVal->setValue(*number);
    // A step the slider cannot show as stored stays while the slider does.
    m_keptAnimateStep.release();
    if (const QString shown = QString::number(sldAnimateVal->value()); step != shown)
        m_keptAnimateStep.keep(step, shown);
    LoadStoredCheck(chkClosePersonalAfrter, Setting::chkClosePersonalAfrter);
    ShowStoredText(txtCLosePersonalAfter, StoredSettingText(Setting::txtCLosePersonalAfter));
    ShowStoredText(txtCLoseBallonAfter, StoredSettingText(Setting::txtCLoseBallonAfter));
    // 6: as the pop-up reads it, so both show the same look; a value other
    // than the two stays while the buttons do.
    const std::optional<QString> look = StoredSettingText(Setting::Style);
    if (look == u"Personal")
        ptnPersonal->setChecked(true);
    else
        ptnDefault->setChecked(true);
    m_keptStyle.release();
    if (look != u"Personal" && look != u"Default")
        m_keptStyle.keep(look, styleText());
    // 7
    loadColour(m_title, StoredSettingText(Setting::picTitle), kPopUpTitleColour);
    loadColour(m_back, StoredSettingText(Setting::picBG), kPopUpBackColour);
    loadColour(m_font, StoredSettingText(Setting::picFont), kPopUpTextColour);
    // 8
    sldAnimateVal_Changed();
}

void frmEvents::ReloadStored()
{
    SoundFileBar::fillList(CmbPlayWhen_IC, QString());
    LoadEventSettings();
}

void frmEvents::collectIncoming(SettingsTransaction& changes) const
{
    StoreCheck(changes, Setting::chkICViewCD, chkViewCD_IC);
    StoreValue(changes, Setting::cmbCallDisplayStyleIncomming, m_displayStyle->storedPosition());
    StoreCheck(changes, Setting::chkPlayInCall, chkPlayIn_IC);
    StoreValue(changes, Setting::CmbPlayWhenCall, m_soundFile->storedText());
    StoreCheck(changes, Setting::chkSayInCommingCall, chkSayInCall_IC);
    StoreValue(changes, Setting::IC_txtTTS, StoredLines(txtTTS_IC, m_storedSpeech));
    StoreCheck(changes, Setting::chkOpenAppOnCall, chkOpenAppOnCall);
    StoreCheck(changes, Setting::chkWhenCallerID, chkWhenCallerID);
}

void frmEvents::settleAdvanced()
{
    // The window stays open after Test: what it stored is what it stands
    // for now.
    SettleStoredCheck(chkAnimate);
    SettleStoredCheck(chkClosePersonalAfrter);
    SettleStoredText(txtCLosePersonalAfter);
    SettleStoredText(txtCLoseBallonAfter);
    m_keptAnimateStep.settle(QString::number(sldAnimateVal->value()));
    m_keptStyle.settle(styleText());
}

QString frmEvents::styleText() const
{
    return ptnDefault->isChecked() ? QStringLiteral("Default") : QStringLiteral("Personal");
}

void frmEvents::collectAdvanced(SettingsTransaction& changes) const
{
    StoreCheck(changes, Setting::chkAnimate, chkAnimate);
    StoreValue(
        changes, Setting::sldAnimateVal, m_keptAnimateStep.orShown(QString::number(sldAnimateVal->value())));
    StoreCheck(changes, Setting::chkClosePersonalAfrter, chkClosePersonalAfrter);
    StoreValue(changes, Setting::txtCLosePersonalAfter, StoredLineText(txtCLosePersonalAfter));
    StoreValue(changes, Setting::txtCLoseBallonAfter, StoredLineText(txtCLoseBallonAfter));
    StoreValue(changes, Setting::Style, m_keptStyle.orShown(styleText()));
    StoreValue(changes, Setting::picTitle, colourText(m_title));
    StoreValue(changes, Setting::picBG, colourText(m_back));
    StoreValue(changes, Setting::picFont, colourText(m_font));
}

void frmEvents::cmdOK_Click()
{
    // 1 to 4: both pages in one write.
    SettingsTransaction changes;
    collectIncoming(changes);
    collectAdvanced(changes);
    // Not stored: the window stays with what was chosen, and nothing acts on it.
    if (!StoreSettings(m_state.services.Dialogs(), changes))
        return;
    m_state.bOpenAppOnCall = notUnchecked(chkOpenAppOnCall);
    m_state.sCallDisplay = cmbCallDisplayStyleIncomming->currentIndex();
    m_state.bDisplayIC = notUnchecked(chkViewCD_IC);
    m_state.bWhenCallerID = notUnchecked(chkWhenCallerID);
    m_state.lAnimateFaster = sldAnimateVal->value();
    m_state.bAnimate = notUnchecked(chkAnimate);
    m_state.bClosePersonal = notUnchecked(chkClosePersonalAfrter);
    bool ok = false;
    const qint32 seconds = txtCLosePersonalAfter->text().toInt(&ok);
    if (ok)
        m_state.lClosePersonalAfter = seconds;
    // 5
    m_state.services.MainWindow().SetPaneColours(m_back.colour, m_font.colour);
    // 6
    emit m_state.stores.eventDefaultsSaved();
    // 7
    hide();
    LoadEventSettings();
}

void frmEvents::cmdCancel_Click()
{
    hide();
    LoadEventSettings();
}

void frmEvents::cmdHelp_Click()
{
    (void)ShowHelpPage(m_state.services.Addresses(), QStringLiteral("Events"));
}

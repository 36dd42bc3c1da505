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

void frmEvents::loadColour(ColourBox& box, const QString& stored, const QColor& designed)
{
    // What the pop-up cannot show as a colour it shows as designed; the
    // stored text stays for OK unless a colour is picked.
    const std::optional<QColor> colour = ParseStoredColour(stored);
    box.kept = colour || stored.trimmed().isEmpty() ? QString() : stored;
    showColour(box, colour.value_or(designed));
}

QString frmEvents::colourText(const ColourBox& box) const
{
    return box.kept.isEmpty() ? StoredColourText(box.colour) : box.kept;
}

void frmEvents::LoadEventSettings()
{
    // 1, 2
    LoadStoredCheck(chkViewCD_IC, SettingText(Setting::chkICViewCD));
    // 0 is the pop-up; the readers take any other whole number for the
    // balloon.
    const QString style = SettingText(Setting::cmbCallDisplayStyleIncomming);
    const std::optional<int> number = StoredNumber(style);
    m_displayStyle->showPosition(style, number && *number != 0 ? 1 : 0);
    LoadStoredCheck(chkPlayIn_IC, SettingText(Setting::chkPlayInCall));
    // No file stored: the list's first; a file no longer in Sound/ is kept.
    const QString sound = SettingText(Setting::CmbPlayWhenCall);
    m_soundFile->showText(sound, sound.isEmpty() && CmbPlayWhen_IC->count() > 0 ? 0 : -1);
    LoadStoredCheck(chkSayInCall_IC, SettingText(Setting::chkSayInCommingCall));
    QString speech = SettingText(Setting::IC_txtTTS);
    speech.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtTTS_IC->setPlainText(speech);
    LoadStoredCheck(chkOpenAppOnCall, SettingText(Setting::chkOpenAppOnCall));
    LoadStoredCheck(chkWhenCallerID, SettingText(Setting::chkWhenCallerID));
    // 3
    const std::optional<int> openApp = StoredNumber(SettingText(Setting::chkOpenAppOnCall));
    if (openApp)
        m_state.bOpenAppOnCall = *openApp != 0;
    // 4, 5
    LoadStoredCheck(chkAnimate, SettingText(Setting::chkAnimate));
    if (const std::optional<int> step = StoredNumber(SettingText(Setting::sldAnimateVal)))
        sldAnimateVal->setValue(*step);
    LoadStoredCheck(chkClosePersonalAfrter, SettingText(Setting::chkClosePersonalAfrter));
    txtCLosePersonalAfter->setText(SettingText(Setting::txtCLosePersonalAfter));
    txtCLoseBallonAfter->setText(SettingText(Setting::txtCLoseBallonAfter));
    // 6: as the pop-up reads it, so both show the same look.
    if (SettingText(Setting::Style) == u"Personal")
        ptnPersonal->setChecked(true);
    else
        ptnDefault->setChecked(true);
    // 7
    loadColour(m_title, SettingText(Setting::picTitle), kPopUpTitleColour);
    loadColour(m_back, SettingText(Setting::picBG), kPopUpBackColour);
    loadColour(m_font, SettingText(Setting::picFont), kPopUpTextColour);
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
    changes.set(Setting::chkICViewCD, StoredCheckState(chkViewCD_IC));
    changes.set(Setting::cmbCallDisplayStyleIncomming, m_displayStyle->position());
    changes.set(Setting::chkPlayInCall, StoredCheckState(chkPlayIn_IC));
    changes.set(Setting::CmbPlayWhenCall, m_soundFile->text());
    changes.set(Setting::chkSayInCommingCall, StoredCheckState(chkSayInCall_IC));
    changes.set(Setting::IC_txtTTS, TypingLimit::storedText(txtTTS_IC));
    changes.set(Setting::chkOpenAppOnCall, StoredCheckState(chkOpenAppOnCall));
    changes.set(Setting::chkWhenCallerID, StoredCheckState(chkWhenCallerID));
}

void frmEvents::collectAdvanced(SettingsTransaction& changes) const
{
    changes.set(Setting::chkAnimate, StoredCheckState(chkAnimate));
    changes.set(Setting::sldAnimateVal, QString::number(sldAnimateVal->value()));
    changes.set(Setting::chkClosePersonalAfrter, StoredCheckState(chkClosePersonalAfrter));
    changes.set(Setting::txtCLosePersonalAfter, txtCLosePersonalAfter->text());
    changes.set(Setting::txtCLoseBallonAfter, txtCLoseBallonAfter->text());
    changes.set(
        Setting::Style, ptnDefault->isChecked() ? QStringLiteral("Default") : QStringLiteral("Personal"));
    changes.set(Setting::picTitle, colourText(m_title));
    changes.set(Setting::picBG, colourText(m_back));
    changes.set(Setting::picFont, colourText(m_font));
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

// Loading the stored settings into frmProperties and OK's steps.
#include "desktop/settings/frmProperties.h"

#include "common/ChannelMessages.h"
#include "common/SettingsTransaction.h"
#include "common/TimedSteps.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/mdlModemState.h"
#include "desktop/settings/AutostartEntry.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/settings/ServiceSwitch.h"
#include "desktop/settings/SettingsControls.h"
#include "desktop/settings/StoredListChoice.h"
#include "platform/DeviceLookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace {

// A check box's stored value: 0 clear, 1 ticked, 2 grey.
int checkValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

// The journals' list: positions 0 to 2 keep one to three months; the
// journal viewer keeps everything for any other value, as "Forever!" does.
constexpr int kKeepsEveryJournal = 3;

QString checkText(const QCheckBox* box)
{
    return QString::number(checkValue(box));
}

MessageControl* procEndpoint(ServiceClient* client)
{
    if (!client || !client->udiProc.Channel(ChannelNumber::ProcChannel))
        return nullptr;
    return &client->udiProc;
}

} // namespace

void frmProperties::selectStoredLine(const QString& name)
{
    const auto listed = [this, &name] {
        return cmbModemDev->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    };
    // A stored line the filter hides is still the line in use: show them all.
    if (!name.isEmpty() && !listed() && IsTicked(chkDisplayRecomendedDevices))
        FillModemLineCombo(m_state.services.Devices().Tapi1(), cmbModemDev, false);
    m_modemLine->showText(name);
}

void frmProperties::LoadProperties()
{
    // 1: the filter first, as its refill keeps only a position.
    LoadStoredCheck(chkDisplayRecomendedDevices, SettingText(Setting::chkDisplayRecomendedDevices));
    selectStoredLine(SettingText(Setting::cmbModemDev));
    sOriginalModemDeviceName = cmbModemDev->currentText();
    const QString sound = SettingText(Setting::cmbSoundDev);
    const int firstDevice = cmbSoundDev->count() > 0 ? 0 : -1;
    // "0" is the first device, named by the service at its next start.
    if (sound == u"0" && cmbSoundDev->findText(sound) < 0)
        m_soundDevice->keep(sound, firstDevice);
    else
        m_soundDevice->showText(sound, sound.isEmpty() ? firstDevice : -1);
    sOriginalSoundDeviceName = cmbSoundDev->currentText();
    // 2
    LoadStoredCheck(chkDelFromDiaryWhenDelLast, SettingText(Setting::chkDelFromDiaryWhenDelLast));
    LoadStoredCheck(chkModemSoundControl, SettingText(Setting::chkModemSoundControl));
    LoadStoredCheck(chkReloadDev, SettingText(Setting::chkReloadDev));
    LoadStoredCheck(chkRunOnStart, SettingText(Setting::chkRunOnStart));
    txtlNumOfItemsInLast->setText(SettingText(Setting::txtlNumOfItemsInLast));
    LoadStoredCheck(ChkRunAsProc, SettingText(Setting::ChkRunAsProc));
    LoadStoredCheck(chkDoEventsWhenGUI, SettingText(Setting::chkDoEventsWhenGUI));
    // 3
    LoadStoredCheck(chkLogSys, SettingText(Setting::chkLogSys));
    LoadStoredCheck(chkLogCalls, SettingText(Setting::chkLogCalls));
    LoadStoredCheck(chkLogWWW, SettingText(Setting::chkLogWWW));
    LoadStoredCheck(chkWornBeforeDelete, SettingText(Setting::chkWornBeforeDelete));
    m_logFor->showPosition(SettingText(Setting::cmbLogFor), kKeepsEveryJournal);
    // 4
    const QString lineStat = SettingText(Setting::cmbLineStat);
    if (lineStat == u"0")
        ptnOn->setChecked(true);
    if (lineStat == u"1")
        ptnOff->setChecked(true);
    if (lineStat == u"2")
        ptnAuto->setChecked(true);
    EnableAutoModeTimes();
    m_timeOn->showText(SettingText(Setting::txtTimeOn));
    m_timeOff->showText(SettingText(Setting::txtTimeOff));
    // 5: no voice stored (missing or empty) shows the engine's default.
    m_voice->showPosition(SettingText(Setting::TTSVoices));
    if (const std::optional<int> rate = StoredNumber(SettingText(Setting::sldrTTS)))
        sldrTTS->setValue(*rate);
    // 6: the entry, not the stored value, says whether the desktop starts at login.
    chkRunOnStart->setCheckState(AutostartEntry::isOurs() ? Qt::Checked : Qt::Unchecked);
    // 7
    bModemStateClicked = false;
}

void frmProperties::collectSettings(SettingsTransaction& changes)
{
    // 3
    changes.set(Setting::cmbModemDev, m_modemLine->text());
    changes.set(Setting::cmbSoundDev, m_soundDevice->text());
    changes.set(Setting::chkDisplayRecomendedDevices, checkText(chkDisplayRecomendedDevices));
    // 4
    changes.set(Setting::chkDelFromDiaryWhenDelLast, checkText(chkDelFromDiaryWhenDelLast));
    changes.set(Setting::chkModemSoundControl, checkText(chkModemSoundControl));
    changes.set(Setting::chkReloadDev, checkText(chkReloadDev));
    changes.set(Setting::chkRunOnStart, checkText(chkRunOnStart));
    changes.set(Setting::txtlNumOfItemsInLast, txtlNumOfItemsInLast->text());
    m_state.bDelFromDiaryWhenDelLast = chkDelFromDiaryWhenDelLast->checkState() != Qt::Unchecked;
    changes.set(Setting::chkDoEventsWhenGUI, checkText(chkDoEventsWhenGUI));
    // Stored before the service switch installs the service, which reads it.
    changes.set(Setting::ChkRunAsProc, checkText(ChkRunAsProc));
    // 6
    changes.set(Setting::chkLogSys, checkText(chkLogSys));
    changes.set(Setting::chkLogCalls, checkText(chkLogCalls));
    changes.set(Setting::chkLogWWW, checkText(chkLogWWW));
    changes.set(Setting::chkWornBeforeDelete, checkText(chkWornBeforeDelete));
    changes.set(Setting::cmbLogFor, m_logFor->position());
    // 7
    if (m_voice->keepsStored() || TTSVoices->currentIndex() >= 0)
        changes.set(Setting::TTSVoices, m_voice->position());
    else
        changes.remove(Setting::TTSVoices);
    changes.set(Setting::sldrTTS, QString::number(sldrTTS->value()));
    // 8
    changes.set(Setting::txtTimeOn, m_timeOn->text());
    changes.set(Setting::txtTimeOff, m_timeOff->text());
    m_state.sTimeOn = m_timeOn->text();
    m_state.sTimeOff = m_timeOff->text();
}

void frmProperties::storeLineState(const QString& value)
{
    // Its own write: the service's line reports, which arrive between the
    // commands, store the line state too, and the user's choice comes last.
    SettingsTransaction change;
    change.set(Setting::cmbLineStat, value);
    StoreSettings(m_state.services.Dialogs(), change);
}

void frmProperties::changeLine()
{
    if (cmbModemDev->currentText() == sOriginalModemDeviceName)
        return;
    m_okSteps->prepend({
        {[this] { SendModemState(m_client, m_state, 1, QString(), QString()); }, 10},
        {[this] { SendModemState(m_client, m_state, 0, QString(), QString()); }, 10},
        {[this] { sOriginalModemDeviceName = cmbModemDev->currentText(); }},
    });
}

void frmProperties::applyLineState()
{
    if (!bModemStateClicked)
        return;
    // Each choice is looked at when its turn comes, after the line reports
    // the pauses before it let in.
    m_okSteps->prepend({
        {[this] {
            // The line reported open inside the daily window is not on for
            // good: "On" must leave the window too.
            if (ptnOn->isChecked() && (m_state.bLineOff || m_state.bAutoMode))
                m_okSteps->prepend({{[this] {
                                         storeLineState(QStringLiteral("0"));
                                         SendModemState(m_client, m_state, 0, QString(), QString());
                                     },
                    5}});
        }},
        {[this] {
            if (ptnOff->isChecked())
                m_okSteps->prepend({{nullptr, 5},
                    {[this] {
                         storeLineState(QStringLiteral("1"));
                         SendModemState(m_client, m_state, 1, QString(), QString());
                     },
                        5}});
        }},
        {[this] {
            if (ptnAuto->isChecked())
                m_okSteps->prepend({{[this] { storeLineState(QStringLiteral("2")); }, 5},
                    {[this] { SendModemState(m_client, m_state, 2, m_state.sTimeOn, m_state.sTimeOff); },
                        5}});
        }},
        {[this] { bModemStateClicked = false; }},
    });
}

void frmProperties::restartPlainService()
{
    m_okSteps->prepend({{[this] { m_state.services.Service().StartServiceProcess(); }, 10}});
}

void frmProperties::applyServiceSwitch()
{
    ServiceSwitch& service = m_state.services.Service();
    const int runAsService = checkValue(ChkRunAsProc);
    // 12: only where the service can run under the service manager at all.
    if (runAsService == 1 && !ChkRunAsProc->isHidden() && ChkRunAsProc->isEnabled()
        && !service.ServiceMode()) {
        if (MessageControl* proc = procEndpoint(m_client)) {
            proc->Send(ChannelMessages::command(MessageName::Unload));
            m_okSteps->hold();
            service.InstallRunServ(resumeOk());
            m_okSteps->prepend(
                {{nullptr, 10}, {[this] {
                     // The plain process has ended: without a running
                     // service nothing would watch the line. An install
                     // that failed stored "0" again.
                     if (!m_state.services.Service().ServiceMode())
                         ChkRunAsProc->setCheckState(Qt::Unchecked);
                     m_okSteps->hold();
                     m_state.services.Service().ReadServiceRunning(
                         [this, window = QPointer<frmProperties>(this), resume = resumeOk()](bool running) {
                             if (window && !running)
                                 restartPlainService();
                             resume();
                         });
                 }}});
        }
    }
    // 13
    if (runAsService == 0 && service.ServiceMode()) {
        m_okSteps->hold();
        service.UnInstallRunServ(resumeOk());
        m_okSteps->prepend({{nullptr, 30}, {[this] { restartPlainService(); }}});
    }
}

void frmProperties::askServiceManager()
{
    if (ChkRunAsProc->isHidden() || m_okSteps->isRunning())
        return;
    ChkRunAsProc->setEnabled(false);
    ChkRunAsProc->setToolTip(QStringLiteral("Asking the user's service manager (systemctl --user)..."));
    // Only the last question's answer counts.
    delete m_serviceManagerQuestion;
    m_serviceManagerQuestion = new QObject(this);
    m_state.services.Service().AskServiceManager(m_serviceManagerQuestion, [this](const QString& whyNot) {
        ChkRunAsProc->setEnabled(whyNot.isEmpty());
        ChkRunAsProc->setToolTip(whyNot.isEmpty() ? QString() : NoServiceManagerText(whyNot));
    });
}

std::function<void()> frmProperties::resumeOk()
{
    // The link may report after the window has gone.
    return [steps = QPointer<TimedSteps>(m_okSteps)] {
        if (steps)
            steps->resume();
    };
}

bool frmProperties::IsOkRunning() const
{
    return m_okSteps->isRunning();
}

void frmProperties::cmdOK_Click()
{
    if (m_okSteps->isRunning())
        return;
    // 1
    if (txtlNumOfItemsInLast->text().isEmpty())
        txtlNumOfItemsInLast->setText(QStringLiteral("30"));
    // 2
    lblPleaseWait->setVisible(true);
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
    // 3 to 8: every setting in one write, then the autostart entry.
    SettingsTransaction changes;
    collectSettings(changes);
    // Not stored: the window stays with what was chosen, and nothing acts on it.
    if (!StoreSettings(m_state.services.Dialogs(), changes)) {
        lblPleaseWait->setVisible(false);
        cmdOK->setEnabled(true);
        cmdCancel->setEnabled(true);
        return;
    }
    if (IsTicked(chkRunOnStart))
        AutostartEntry::write();
    else
        AutostartEntry::remove();
    // 9 to 15, each after the pauses of the one before.
    m_okSteps->append({
        {[this] { changeLine(); }},
        {[this] {
            // 10
            if (cmbSoundDev->currentText() == sOriginalSoundDeviceName)
                return;
            m_state.lSoundDeviceIndex
                = FindSoundDeviceIndex(m_state.services.Devices().Wave1(), cmbSoundDev->currentText());
            if (MessageControl* proc = procEndpoint(m_client))
                proc->Send(ChannelMessages::command(MessageName::GetSoundIndex));
        }},
        {[this] { applyLineState(); }},
        {[this] { applyServiceSwitch(); }},
        {[this] { finishOk(); }},
    });
    m_okSteps->start();
}

void frmProperties::finishOk()
{
    // 14
    if (m_client && m_client->udiOut.Channel(ChannelNumber::CommandChannel))
        m_client->udiOut.Send(ChannelMessages::command(MessageName::GetTTSProp));
    // 15
    lblPleaseWait->setVisible(false);
    cmdOK->setEnabled(true);
    cmdCancel->setEnabled(true);
    hide();
}

void frmProperties::cmdCancel_Click()
{
    hide();
    LoadProperties();
}

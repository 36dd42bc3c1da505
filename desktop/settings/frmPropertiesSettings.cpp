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
#include "desktop/settings/StoredCheck.h"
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

// The boxes whose values the window stores as they are shown, in the order
// the window loads them (the filter first: its refill keeps only a position).
struct StoredBox {
    QCheckBox* frmProperties::*box;
    const StoredSetting& setting;
};
const StoredBox kStoredBoxes[] = {
    {&frmProperties::chkDisplayRecomendedDevices, Setting::chkDisplayRecomendedDevices},
    {&frmProperties::chkDelFromDiaryWhenDelLast, Setting::chkDelFromDiaryWhenDelLast},
    {&frmProperties::chkModemSoundControl, Setting::chkModemSoundControl},
    {&frmProperties::chkReloadDev, Setting::chkReloadDev},
    {&frmProperties::ChkRunAsProc, Setting::ChkRunAsProc},
    {&frmProperties::chkDoEventsWhenGUI, Setting::chkDoEventsWhenGUI},
    {&frmProperties::chkLogSys, Setting::chkLogSys},
    {&frmProperties::chkLogCalls, Setting::chkLogCalls},
    {&frmProperties::chkLogWWW, Setting::chkLogWWW},
    {&frmProperties::chkWornBeforeDelete, Setting::chkWornBeforeDelete},
};

MessageControl* procEndpoint(ServiceClient* client)
{
    if (!client || !client->udiProc.Channel(ChannelNumber::ProcChannel))
        return nullptr;
    return &client->udiProc;
}

} // namespace

void frmProperties::selectStoredLine(const std::optional<QString>& name)
{
    const auto listed = [this, &name] {
        return cmbModemDev->findText(*name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    };
    // A stored line the filter hides is still the line in use: show them all.
    if (name && !name->isEmpty() && !listed() && IsTicked(chkDisplayRecomendedDevices))
        FillModemLineCombo(m_state.services.Devices().Tapi1(), cmbModemDev, false);
    m_modemLine->showText(name);
}

void frmProperties::LoadProperties()
{
    // 1 to 3: the check boxes first, the filter first among them.
    for (const StoredBox& stored : kStoredBoxes)
        LoadStoredCheck(this->*stored.box, stored.setting);
    selectStoredLine(StoredSettingText(Setting::cmbModemDev));
    sOriginalModemDeviceName = cmbModemDev->currentText();
    const std::optional<QString> sound = StoredSettingText(Setting::cmbSoundDev);
    const int firstDevice = cmbSoundDev->count() > 0 ? 0 : -1;
    // "0" is the first device, named by the service at its next start; so
    // is nothing stored.
    if (sound == u"0" && cmbSoundDev->findText(*sound) < 0)
        m_soundDevice->keep(sound, firstDevice);
    else
        m_soundDevice->showText(sound, sound.value_or(QString()).isEmpty() ? firstDevice : -1);
    sOriginalSoundDeviceName = cmbSoundDev->currentText();
    // 2: the autostart entry shows the run-on-start box (6).
    ShowStoredText(txtlNumOfItemsInLast, StoredSettingText(Setting::txtlNumOfItemsInLast));
    // 3
    m_logFor->showPosition(StoredSettingText(Setting::cmbLogFor), kKeepsEveryJournal);
    // 4
    const QString lineStat = SettingText(Setting::cmbLineStat);
    if (lineStat == u"0")
        ptnOn->setChecked(true);
    if (lineStat == u"1")
        ptnOff->setChecked(true);
    if (lineStat == u"2")
        ptnAuto->setChecked(true);
    EnableAutoModeTimes();
    m_timeOn->showText(StoredSettingText(Setting::txtTimeOn));
    m_timeOff->showText(StoredSettingText(Setting::txtTimeOff));
    // 5: no voice stored (missing or empty) shows the engine's default.
    m_voice->showPosition(StoredSettingText(Setting::TTSVoices));
    const std::optional<QString> rate = StoredSettingText(Setting::sldrTTS);
    if (const std::optional<int> number = StoredNumber(rate.value_or(QString())))
        sldrTTS->setValue(*number);
    // The slider goes from -5 to 5 and the speech engine from -10 to 10: a
    // rate it cannot show as stored is kept while the slider stays where it
    // showed it.
    m_keptRate.release();
    if (const QString shown = QString::number(sldrTTS->value()); rate != shown)
        m_keptRate.keep(rate, shown);
    // 6: the entry, not the stored value, says whether the desktop starts at
    // login; the stored value stays while the box shows the entry.
    chkRunOnStart->setCheckState(AutostartEntry::isOurs() ? Qt::Checked : Qt::Unchecked);
    StoredCheck::made(chkRunOnStart, StoredCheck::States::ClearTicked)
        ->keepBeside(StoredSettingText(Setting::chkRunOnStart));
    // 7
    bModemStateClicked = false;
}

void frmProperties::collectSettings(SettingsTransaction& changes)
{
    // 3
    StoreValue(changes, Setting::cmbModemDev, m_modemLine->storedText());
    StoreValue(changes, Setting::cmbSoundDev, m_soundDevice->storedText());
    // 4, 6: ChkRunAsProc stored before the service switch installs the
    // service, which reads it.
    for (const StoredBox& stored : kStoredBoxes)
        StoreCheck(changes, stored.setting, this->*stored.box);
    StoreCheck(changes, Setting::chkRunOnStart, chkRunOnStart);
    StoreValue(changes, Setting::txtlNumOfItemsInLast, StoredLineText(txtlNumOfItemsInLast));
    m_state.bDelFromDiaryWhenDelLast = chkDelFromDiaryWhenDelLast->checkState() != Qt::Unchecked;
    StoreValue(changes, Setting::cmbLogFor, m_logFor->storedPosition());
    // 7
    if (m_voice->keepsStored() || TTSVoices->currentIndex() >= 0)
        StoreValue(changes, Setting::TTSVoices, m_voice->storedPosition());
    else
        changes.remove(Setting::TTSVoices);
    StoreValue(changes, Setting::sldrTTS, m_keptRate.orShown(QString::number(sldrTTS->value())));
    // 8
    StoreValue(changes, Setting::txtTimeOn, m_timeOn->storedText());
    StoreValue(changes, Setting::txtTimeOff, m_timeOff->storedText());
    m_state.sTimeOn = m_timeOn->text();
    m_state.sTimeOff = m_timeOff->text();
}

void frmProperties::settleStored()
{
    // The window stays loaded: what it stored is what it stands for now.
    for (const StoredBox& stored : kStoredBoxes)
        SettleStoredCheck(this->*stored.box);
    SettleStoredCheck(chkRunOnStart);
    SettleStoredText(txtlNumOfItemsInLast);
    m_keptRate.settle(QString::number(sldrTTS->value()));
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
    // A value the box cannot show, kept as it was, is nobody's choice now.
    if (const StoredCheck* kept = StoredCheck::of(ChkRunAsProc); kept && kept->keepsStored())
        return;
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
    // 1: an untouched box keeps what is stored (the readers take 30 for
    // nothing stored).
    if (txtlNumOfItemsInLast->text().isEmpty()) {
        if (ShowsStoredText(txtlNumOfItemsInLast))
            ShowStoredText(txtlNumOfItemsInLast, StoredLineText(txtlNumOfItemsInLast), QStringLiteral("30"));
        else
            txtlNumOfItemsInLast->setText(QStringLiteral("30"));
    }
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
    settleStored();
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

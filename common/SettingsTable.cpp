/*
 * Reads and writes each StoredSetting as a string below the product key. The key() method names
 * where it lives: the product key itself, or the product key with the group as a subkey. The text
 * readers differ only in what a missing value gives: SettingText gives empty text,
 * StoredSettingText gives nullopt, and SettingOrDefault gives the setting's missing text.
 */
#include "common/SettingsTable.h"

#include "common/RegistryRoutines.h"

QString StoredSetting::key() const
{
    if (group.isEmpty())
        return RegistryRoutines::productKey();
    return RegistryRoutines::productKey() + u'\\' + group;
}

namespace Setting {

const QList<StoredSetting>& all()
{
    // Built once, on the first call, as a function-local static holding copies of the named
    // settings in this fixed order.
    static const QList<StoredSetting> entries
        = {bRun, First, ServiceMSG, lCol, g_sColOrder, lLeft, lTop, lWidth, lHeight, lState, Select,
            DaterLeft, DaterTop, chkDelFromDiaryWhenDelLast, chkModemSoundControl, chkReloadDev,
            chkRunOnStart, txtlNumOfItemsInLast, ChkRunAsProc, chkDoEventsWhenGUI, chkMarkAsReadInPlay,
            cmbModemDev, cmbSoundDev, chkDisplayRecomendedDevices, Tapi, cmbATCommands, chkLogSys,
            chkLogCalls, chkLogWWW, chkWornBeforeDelete, cmbLogFor, cmbLineStat, txtTimeOn, txtTimeOff,
            TTSVoices, sldrTTS, chkViewLineControl_IC, chkICViewCD, cmbCallDisplayStyleIncomming,
            chkPlayInCall, CmbPlayWhenCall, chkSayInCommingCall, IC_txtTTS, chkOpenAppOnCall, chkWhenCallerID,
            chkAnimate, sldAnimateVal, chkClosePersonalAfrter, txtCLosePersonalAfter, txtCLoseBallonAfter,
            Style, picTitle, picBG, picFont, chkSendToMail, cmbActMail, txtMailTo, chkApp, cmbActApp,
            txtAppTo, chkBGAPP, txtFromMail, txtSubject, txtMessage, txtSMTP, txtSMTPUserName, txtSMTPPass,
            MAPI, chkAllowWWWRemoteAccess, txtWWWPort, chkWWWProtect, txtWWWUserName, txtWWWPass};
    return entries;
}

} // namespace Setting

namespace {

RegistryRoutines keyOf(const StoredSetting& setting)
{
    // A new object on each call, so every read goes to the store afresh and sees its latest write.
    return RegistryRoutines::forProduct(setting.group.toString());
}

} // namespace

QString SettingText(const StoredSetting& setting)
{
    return keyOf(setting).getString(setting.valueName());
}

std::optional<QString> StoredSettingText(const StoredSetting& setting)
{
    const QVariant value = keyOf(setting).GetRegistryValue(setting.valueName());
    // Only an invalid QVariant means absent, so a stored empty string (a lone NUL byte) still
    // counts as present.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

QString SettingOrDefault(const StoredSetting& setting)
{
    return StoredSettingText(setting).value_or(setting.missing.toString());
}

bool WriteSetting(const StoredSetting& setting, const QString& value)
{
    // Always written as REG_SZ; false when no store is installed or the write fails.
    return keyOf(setting).setString(setting.valueName(), value);
}

#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// Every setting the two programs store, described once: its group (the
// subkey below HKLM\SOFTWARE\Brask\Ringvale 1.1), its value name, its type
// and what readers take a missing value for. Group and name are spelt as the
// stored files have them, misspellings included. Every value is stored as
// text; the type says what the text holds.
enum class SettingType {
    Text,
    Flag, // "0" or "1"; a check box also stores "2" (grey)
    Number, // a whole number
    Position, // a list's position, "-1" for none
    Colour, // as StoredColour writes it
    Time, // "HH:mm:ss"
};

struct StoredSetting {
    QStringView group; // empty: the product key itself
    QStringView name;
    SettingType type;
    // What a reader takes a missing value for; where readers differ, the
    // entry says how.
    QStringView missing;

    // The full key path below the root key.
    QString key() const;
    QString valueName() const { return name.toString(); }
};

namespace Setting {

// Groups. TTS51 holds the voice names themselves as value names, no data.
inline constexpr QStringView Product = u"";
inline constexpr QStringView Language = u"Language";
inline constexpr QStringView Dater = u"Dater";
inline constexpr QStringView TabGeneral = u"Properties\\TabGeneral";
inline constexpr QStringView TabDevices = u"Properties\\TabDevices";
inline constexpr QStringView CallerId = u"Properties\\TabDevices\\CallerID";
inline constexpr QStringView TabLog = u"Properties\\TabLog";
inline constexpr QStringView TabLineStat = u"Properties\\TabLineStat";
inline constexpr QStringView TabTTS = u"Properties\\TabTTS";
inline constexpr QStringView TTS51 = u"TTS51";
inline constexpr QStringView Incoming = u"Events\\TabInCommingCall";
inline constexpr QStringView Advanced = u"Events\\Advanced";
inline constexpr QStringView ForwardMail = u"Forward\\Mail";
inline constexpr QStringView ForwardApp = u"Forward\\App";
inline constexpr QStringView MailDetails = u"MailForward\\Details";
inline constexpr QStringView Smtp = u"MailForward\\SMTP";
inline constexpr QStringView RemoteAccess = u"RemoteAccess\\TabInternetAccess";

using T = SettingType;

// Written "1" by the desktop at its start.
inline constexpr StoredSetting bRun{Product, u"bRun", T::Flag, u"0"};
// "1", empty or missing: the next start is a first run; "0" once it is done.
inline constexpr StoredSetting First{Product, u"First", T::Flag, u"1"};
// Missing or "0": the exit note shows.
inline constexpr StoredSetting ServiceMSG{Product, u"ServiceMSG", T::Flag, u"0"};
// The main window's sort and place, written when it closes. lCol missing, 0
// or no number: column 4.
inline constexpr StoredSetting lCol{Product, u"lCol", T::Number, u"4"};
// "DESC" or empty.
inline constexpr StoredSetting g_sColOrder{Product, u"g_sColOrder", T::Text, u""};
// lWidth missing or empty: the window's first place and size, centred.
inline constexpr StoredSetting lLeft{Product, u"lLeft", T::Number, u"0"};
inline constexpr StoredSetting lTop{Product, u"lTop", T::Number, u"0"};
inline constexpr StoredSetting lWidth{Product, u"lWidth", T::Number, u""};
inline constexpr StoredSetting lHeight{Product, u"lHeight", T::Number, u"0"};
inline constexpr StoredSetting lState{Product, u"lState", T::Number, u"0"};

// The translation file of Trans/; missing: no translation is loaded.
inline constexpr StoredSetting Select{Language, u"Select", T::Text, u""};

// The date picker's place in twips; either missing: centred.
inline constexpr StoredSetting DaterLeft{Dater, u"Left", T::Number, u""};
inline constexpr StoredSetting DaterTop{Dater, u"Top", T::Number, u""};

inline constexpr StoredSetting chkDelFromDiaryWhenDelLast{
    TabGeneral, u"chkDelFromDiaryWhenDelLast", T::Flag, u"0"};
// The service turns the modem's sound on only for exactly "1".
inline constexpr StoredSetting chkModemSoundControl{TabGeneral, u"chkModemSoundControl", T::Flag, u"0"};
inline constexpr StoredSetting chkReloadDev{TabGeneral, u"chkReloadDev", T::Flag, u"0"};
// The window shows the autostart entry instead of the stored value.
inline constexpr StoredSetting chkRunOnStart{TabGeneral, u"chkRunOnStart", T::Flag, u"0"};
// Missing, empty or below 1: 30 lines (the service; the window shows it empty
// and stores 30 at OK).
inline constexpr StoredSetting txtlNumOfItemsInLast{TabGeneral, u"txtlNumOfItemsInLast", T::Number, u"30"};
// The window shows missing as cleared; the service refuses a start other than
// "-gc" only for exactly "0", so missing lets it run.
inline constexpr StoredSetting ChkRunAsProc{TabGeneral, u"ChkRunAsProc", T::Flag, u"0"};
inline constexpr StoredSetting chkDoEventsWhenGUI{TabGeneral, u"chkDoEventsWhenGUI", T::Flag, u"0"};
inline constexpr StoredSetting chkMarkAsReadInPlay{TabGeneral, u"chkMarkAsReadInPlay", T::Flag, u"0"};

// Missing or empty: the service opens the first line and stores its name.
inline constexpr StoredSetting cmbModemDev{TabDevices, u"cmbModemDev", T::Text, u""};
// "0": the service stores the first sound device's name at its start.
inline constexpr StoredSetting cmbSoundDev{TabDevices, u"cmbSoundDev", T::Text, u""};
inline constexpr StoredSetting chkDisplayRecomendedDevices{
    TabDevices, u"chkDisplayRecomendedDevices", T::Flag, u"0"};

// Exactly "1": caller ID from the line device's events, else from a modem.
inline constexpr StoredSetting Tapi{CallerId, u"Tapi", T::Flag, u"0"};
inline constexpr StoredSetting cmbATCommands{CallerId, u"cmbATCommands", T::Text, u""};

inline constexpr StoredSetting chkLogSys{TabLog, u"chkLogSys", T::Flag, u"0"};
inline constexpr StoredSetting chkLogCalls{TabLog, u"chkLogCalls", T::Flag, u"0"};
inline constexpr StoredSetting chkLogWWW{TabLog, u"chkLogWWW", T::Flag, u"0"};
// The spelling is the stored one.
inline constexpr StoredSetting chkWornBeforeDelete{TabLog, u"chkWornBeforeDelete", T::Flag, u"0"};
// "0", "1", "2": 1, 2, 3 months; anything else keeps every journal.
inline constexpr StoredSetting cmbLogFor{TabLog, u"cmbLogFor", T::Position, u""};

// "0" on, "1" off, "2" by the daily window. Missing: the service keeps the
// line off; the window selects none of its three buttons.
inline constexpr StoredSetting cmbLineStat{TabLineStat, u"cmbLineStat", T::Position, u"1"};
inline constexpr StoredSetting txtTimeOn{TabLineStat, u"txtTimeOn", T::Time, u""};
inline constexpr StoredSetting txtTimeOff{TabLineStat, u"txtTimeOff", T::Time, u""};

// A position in TTS51. Missing (or empty, in the window): the speech engine's
// own default voice.
inline constexpr StoredSetting TTSVoices{TabTTS, u"TTSVoices", T::Position, u""};
inline constexpr StoredSetting sldrTTS{TabTTS, u"sldrTTS", T::Number, u"0"};

inline constexpr StoredSetting chkViewLineControl_IC{Incoming, u"chkViewLineControl_IC", T::Flag, u"0"};
inline constexpr StoredSetting chkICViewCD{Incoming, u"chkICViewCD", T::Flag, u"0"};
inline constexpr StoredSetting cmbCallDisplayStyleIncomming{
    Incoming, u"cmbCallDisplayStyleIncomming", T::Position, u"0"};
inline constexpr StoredSetting chkPlayInCall{Incoming, u"chkPlayInCall", T::Flag, u"0"};
inline constexpr StoredSetting CmbPlayWhenCall{Incoming, u"CmbPlayWhenCall", T::Text, u""};
inline constexpr StoredSetting chkSayInCommingCall{Incoming, u"chkSayInCommingCall", T::Flag, u"0"};
inline constexpr StoredSetting IC_txtTTS{Incoming, u"IC_txtTTS", T::Text, u""};
inline constexpr StoredSetting chkOpenAppOnCall{Incoming, u"chkOpenAppOnCall", T::Flag, u"0"};
inline constexpr StoredSetting chkWhenCallerID{Incoming, u"chkWhenCallerID", T::Flag, u"0"};

inline constexpr StoredSetting chkAnimate{Advanced, u"chkAnimate", T::Flag, u"0"};
inline constexpr StoredSetting sldAnimateVal{Advanced, u"sldAnimateVal", T::Number, u"0"};
inline constexpr StoredSetting chkClosePersonalAfrter{Advanced, u"chkClosePersonalAfrter", T::Flag, u"0"};
inline constexpr StoredSetting txtCLosePersonalAfter{Advanced, u"txtCLosePersonalAfter", T::Number, u"0"};
inline constexpr StoredSetting txtCLoseBallonAfter{Advanced, u"txtCLoseBallonAfter", T::Number, u""};
// Anything but "Personal" is the default look.
inline constexpr StoredSetting Style{Advanced, u"Style", T::Text, u"Default"};
// Missing or unreadable: the colours as designed.
inline constexpr StoredSetting picTitle{Advanced, u"picTitle", T::Colour, u""};
inline constexpr StoredSetting picBG{Advanced, u"picBG", T::Colour, u""};
inline constexpr StoredSetting picFont{Advanced, u"picFont", T::Colour, u""};

inline constexpr StoredSetting chkSendToMail{ForwardMail, u"chkSendToMail", T::Flag, u"0"};
inline constexpr StoredSetting cmbActMail{ForwardMail, u"cmbActMail", T::Number, u"0"};
inline constexpr StoredSetting txtMailTo{ForwardMail, u"txtMailTo", T::Text, u""};
inline constexpr StoredSetting chkApp{ForwardApp, u"chkApp", T::Flag, u"0"};
inline constexpr StoredSetting cmbActApp{ForwardApp, u"cmbActApp", T::Number, u"0"};
inline constexpr StoredSetting txtAppTo{ForwardApp, u"txtAppTo", T::Text, u""};
inline constexpr StoredSetting chkBGAPP{ForwardApp, u"chkBGAPP", T::Flag, u"0"};

inline constexpr StoredSetting txtFromMail{MailDetails, u"txtFromMail", T::Text, u""};
inline constexpr StoredSetting txtSubject{MailDetails, u"txtSubject", T::Text, u""};
inline constexpr StoredSetting txtMessage{MailDetails, u"txtMessage", T::Text, u""};

inline constexpr StoredSetting txtSMTP{Smtp, u"txtSMTP", T::Text, u""};
inline constexpr StoredSetting txtSMTPUserName{Smtp, u"txtSMTPUserName", T::Text, u""};
inline constexpr StoredSetting txtSMTPPass{Smtp, u"txtSMTPPass", T::Text, u""};
// Exactly "1": mail through Postrun, else through the SMTP server.
inline constexpr StoredSetting MAPI{Smtp, u"MAPI", T::Flag, u"0"};

inline constexpr StoredSetting chkAllowWWWRemoteAccess{
    RemoteAccess, u"chkAllowWWWRemoteAccess", T::Flag, u"0"};
// Missing or no number: the web server takes any free port.
inline constexpr StoredSetting txtWWWPort{RemoteAccess, u"txtWWWPort", T::Number, u"0"};
// Only a stored "0" opens the pages to everyone: missing, empty or anything
// else (a line a damaged disk block took along) asks for the password.
inline constexpr StoredSetting chkWWWProtect{RemoteAccess, u"chkWWWProtect", T::Flag, u"1"};
inline constexpr StoredSetting txtWWWUserName{RemoteAccess, u"txtWWWUserName", T::Text, u""};
inline constexpr StoredSetting txtWWWPass{RemoteAccess, u"txtWWWPass", T::Text, u""};

// Every entry above, in this order.
const QList<StoredSetting>& all();

} // namespace Setting

// The stored text; empty when missing (RegistryRoutines::getString).
QString SettingText(const StoredSetting& setting);
// The stored text, or the entry's `missing` when there is none.
QString SettingOrDefault(const StoredSetting& setting);
// nullopt when missing.
std::optional<QString> StoredSettingText(const StoredSetting& setting);
// One setting written alone (a missing key is created); for writers outside
// a window's OK, which write through SettingsTransaction.
[[nodiscard]] bool WriteSetting(const StoredSetting& setting, const QString& value);

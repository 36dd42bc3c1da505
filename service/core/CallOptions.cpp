/*
 * Reads the settings that govern an incoming call into CallOptions and CallSettings through
 * SettingsReader. The reader turns each text into a flag, a bounded integer or a string, and
 * journals failed conversions when it has a journal. SetDefaultCallOption clears the call before
 * reading, while ReadIncomingCallSettings and ReadItemsInLast read without a journal. SetCallInfo
 * stamps a fresh unknown caller with a time and makes its day folder.
 */
#include "service/core/CallOptions.h"

#include "common/Clock.h"
#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/SettingsTable.h"
#include "common/SharedFile.h"
#include "service/core/Journal.h"

#include <QDir>

#include <limits>

namespace {

// Reads settings of the product key into members. Missing values read as
// False, 0 or an empty text (the table's defaults); a value that does not
// convert leaves the member as it was.
class SettingsReader {
public:
    // Conversions that fail are journaled under journalSource when a journal
    // is given.
    explicit SettingsReader(const Journal* journal = nullptr, const QString& journalSource = {})
        : m_journal(journal)
        , m_source(journalSource)
    {
    }

    // A missing setting clears the flag, and so does "0". Any other whole number, such as "-3",
    // sets it, while text like "yes" is reported and leaves the member untouched.
    void flag(const StoredSetting& setting, bool& member)
    {
        const std::optional<QString> value = StoredSettingText(setting);
        if (!value) {
            member = false;
        } else if (const std::optional<bool> flag = readFlag(*value)) {
            member = *flag;
        } else {
            fail(setting);
        }
    }

    template<class Int>
    void number(const StoredSetting& setting, Int& member)
    {
        const std::optional<QString> value = StoredSettingText(setting);
        if (!value) {
            member = 0;
            return;
        }
        const std::optional<qint64> n = readWholeNumber(*value);
        // The value must fit Int as well as qint64. For a qint16 member, "40000" parses but is out
        // of range, so it is reported and the member keeps its old value.
        if (n && *n >= std::numeric_limits<Int>::min() && *n <= std::numeric_limits<Int>::max())
            member = Int(*n);
        else
            fail(setting);
    }

    void text(const StoredSetting& setting, QString& member) { member = SettingText(setting); }

private:
    void fail(const StoredSetting& setting)
    {
        if (m_journal)
            m_journal->WriteSysJournal(
                QStringLiteral("Type mismatch (") + setting.valueName() + u')', kTypeMismatchError, m_source);
    }

    const Journal* m_journal;
    QString m_source;
};

void readIncomingCallSettingsWith(SettingsReader& reader, CallOptions& options)
{
    reader.flag(Setting::chkViewLineControl_IC, options.ShowLineControl);
    reader.number(Setting::cmbCallDisplayStyleIncomming, options.DisplayStyle);
    reader.flag(Setting::chkICViewCD, options.ShowCallDetails);
    reader.flag(Setting::chkPlayInCall, options.bPlaySound_IC);
    reader.text(Setting::CmbPlayWhenCall, options.SoundFile);
    reader.flag(Setting::chkSayInCommingCall, options.SayText);
    reader.text(Setting::IC_txtTTS, options.SpeechText);
}

} // namespace

std::optional<qint64> readWholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    // At most one leading sign is allowed, and at least one digit must follow it, so "-" and an
    // empty or blank text give nullopt.
    if (i < trimmed.size() && (trimmed.at(i) == u'+' || trimmed.at(i) == u'-'))
        ++i;
    if (i == trimmed.size())
        return std::nullopt;
    // Only ASCII digits pass, so "1.0" or "1 2" give nullopt. Blanks at the ends were already
    // trimmed, so " +12 " gives 12.
    for (; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = trimmed.toLongLong(&ok);
    // A run of digits too long for qint64, such as twenty nines, passes the digit check but fails
    // here.
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<bool> readFlag(const QString& text)
{
    const std::optional<qint64> n = readWholeNumber(text);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

qint32 ReadItemsInLast()
{
    qint32 items = 0;
    SettingsReader reader;
    // The reader has no journal and items starts at 0. A missing, malformed or too-large value
    // therefore ends at 0 and is raised to kFewestItemsInLast, as is any stored value below it.
    reader.number(Setting::txtlNumOfItemsInLast, items);
    return items < kFewestItemsInLast ? kFewestItemsInLast : items;
}

void ReadIncomingCallSettings(CallOptions& options)
{
    SettingsReader reader;
    readIncomingCallSettingsWith(reader, options);
}

void SetDefaultCallOption(const Journal& journal, CurrentCall& call, const QString& description)
{
    // Everything is cleared before reading, so a setting that fails to convert leaves its member
    // at the struct default instead of the previous call's value.
    call.bRejectCall = false;
    call.RecordCallFlag = false;
    call.bRecordDialledCall = false;
    call.Description = description;
    call.options = CallOptions();
    call.settings = CallSettings();

    CallOptions& options = call.options;
    CallSettings& settings = call.settings;
    SettingsReader reader(&journal, QStringLiteral("ErrSetDefaultCallOption"));

    reader.flag(Setting::bRun, settings.bRun);
    reader.flag(Setting::chkDoEventsWhenGUI, settings.bDoEventsWhenGUI);
    reader.flag(Setting::chkWhenCallerID, settings.bActOnCallerId);
    readIncomingCallSettingsWith(reader, options);

    reader.flag(Setting::chkSendToMail, options.ForwardToMail);
    reader.number(Setting::cmbActMail, options.MailAction);
    reader.text(Setting::txtMailTo, options.MailTo);

    reader.text(Setting::txtFromMail, settings.FromMail);
    reader.text(Setting::txtSubject, settings.MailSubject);
    reader.text(Setting::txtMessage, settings.MailMessage);

    reader.text(Setting::txtSMTP, settings.SmtpServer);
    reader.text(Setting::txtSMTPUserName, settings.SmtpUserName);
    reader.text(Setting::txtSMTPPass, settings.SmtpPassword);
    // This is compared as raw text instead of going through the reader, so only exactly "1"
    // selects MAPI; " 1" or "2" do not.
    settings.bMapi = SettingText(Setting::MAPI) == u"1";

    reader.flag(Setting::chkApp, options.ForwardToApp);
    reader.number(Setting::cmbActApp, options.AppAction);
    reader.text(Setting::txtAppTo, options.AppCommand);
    reader.flag(Setting::chkBGAPP, settings.bAppInBackground);

    reader.number(Setting::txtlNumOfItemsInLast, settings.ItemsInLast);
    if (settings.ItemsInLast < kFewestItemsInLast)
        settings.ItemsInLast = kFewestItemsInLast;
}

void SetCallInfo(const Journal& journal, CurrentCall& call, const QDateTime& now)
{
    const QString dayFolder = DataPaths::dayFolderOf(now.date());
    const QString nativeFolder = DataPaths::native(dayFolder);
    // An empty native path counts as a failure. The failure is only journaled, and the call's
    // information is still filled in.
    if (nativeFolder.isEmpty() || !SharedFile::makeFolder(nativeFolder))
        journal.WriteSysJournal(QStringLiteral("Cannot create the day folder ") + dayFolder, -1,
            QStringLiteral("ErrSetCallInfo"));

    CallInfo& info = call.info;
    info = CallInfo();
    info.CallerName = QStringLiteral("UNKNOWN");
    info.CallerNumber = QStringLiteral("UNKNOWN");
    info.CallDate = DateTimeText::formatDate(now.date());
    info.CallTime = DateTimeText::formatTime(now.time());
    info.ContactName = QString();
    info.Length = QStringLiteral("0:00:00");
    info.MessagePath = QString();
    info.CallType = QStringLiteral("0");
    call.EmergencyMark = 0;
    call.DayFolder = dayFolder;
}

void SetCallInfo(const Journal& journal, CurrentCall& call)
{
    SetCallInfo(journal, call, Clock::instance().now());
}

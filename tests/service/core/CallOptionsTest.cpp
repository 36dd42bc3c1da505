/*
 * Checks how a CurrentCall is filled from the product's registry settings and from a call time,
 * and how readFlag turns text into a flag. Each table case runs in a fresh TestEnvironment: the
 * section keys are created, one value is written, SetDefaultCallOption reads everything back, and
 * a getter lambda turns the member under test into text to compare. Further tests show that
 * earlier call state is cleared, that SetCallInfo resets the call's info and creates the day's log
 * folder, and which texts readFlag accepts or refuses.
 */
#include "service/core/CallOptions.h"
#include "common/RegistryRoutines.h"
#include "service/core/Journal.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The first, empty entry names the product key itself, which is where bRun is read from; the
// others are the sub-keys the settings live under.
const char* const kSections[] = {"", "Properties\\TabGeneral", "Events\\TabInCommingCall", "Forward\\Mail",
    "Forward\\App", "MailForward\\Details", "MailForward\\SMTP"};

// Creates every section in the current environment before any value is written, so each case
// starts from the same set of empty keys and unset values read as missing.
void createSections()
{
    // Opened at the root with no sub-key, so each CreateKey below gets the full path built from
    // productKey().
    const RegistryRoutines root(RegistryRoutines::HKEY_LOCAL_MACHINE, QString(), QString());
    for (const char* section : kSections)
        root.CreateKey(RegistryRoutines::productKey() + u'\\' + QString::fromLatin1(section));
}

// ASSERT_TRUE in a void helper only returns from the helper, not from the test, so a failed write
// still lets the loop go on to its next case.
void set(const char* section, const char* name, const QString& value)
{
    ASSERT_TRUE(RegistryRoutines::forProduct(QString::fromLatin1(section))
                    .setString(QString::fromLatin1(name), value));
}

// Conversion failures are journaled elsewhere (the line engine's tests).
const Journal kSwitchedOff;

// Booleans become text so every getter in the table returns a QString and a failure prints a
// readable value.
QString text(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The table shows the conversion rules at work: flags accept any nonzero whole number with blanks
// around it ("5", "-1" and " 1 " give true), while MAPI only takes the exact text "1". ItemsInLast
// keeps " 45 " as 45 but turns "0", "-1" and "thirty" into 1. Text values are copied as they are.
TEST(CallOptions_SetDefaultCallOption, ReadsEachSettingIntoItsMember)
{
    using Get = std::function<QString(const CurrentCall&)>;
    // One row: where the value is written, what is written, how to read the result back, and the
    // text that result must equal.
    struct Case {
        const char* section;
        const char* name;
        QString value;
        Get get;
        QString expected;
    };
    const Case cases[] = {
        {"", "bRun", QStringLiteral("1"), [](auto& c) { return text(c.settings.bRun); },
            QStringLiteral("true")},
        {"Properties\\TabGeneral", "chkDoEventsWhenGUI", QStringLiteral("1"),
            [](auto& c) { return text(c.settings.bDoEventsWhenGUI); }, QStringLiteral("true")},
        {"Events\\TabInCommingCall", "chkWhenCallerID", QStringLiteral("1"),
            [](auto& c) { return text(c.settings.bActOnCallerId); }, QStringLiteral("true")},
        {"Events\\TabInCommingCall", "chkViewLineControl_IC", QStringLiteral("5"),
            [](auto& c) { return text(c.options.ShowLineControl); }, QStringLiteral("true")},
        {"Events\\TabInCommingCall", "cmbCallDisplayStyleIncomming", QStringLiteral("1"),
            [](auto& c) { return QString::number(c.options.DisplayStyle); }, QStringLiteral("1")},
        {"Events\\TabInCommingCall", "chkICViewCD", QStringLiteral("1"),
            [](auto& c) { return text(c.options.ShowCallDetails); }, QStringLiteral("true")},
        {"Events\\TabInCommingCall", "chkICViewCD", QStringLiteral("0"),
            [](auto& c) { return text(c.options.ShowCallDetails); }, QStringLiteral("false")},
        {"Events\\TabInCommingCall", "chkPlayInCall", QStringLiteral(" 1 "),
            [](auto& c) { return text(c.options.bPlaySound_IC); }, QStringLiteral("true")},
        {"Events\\TabInCommingCall", "CmbPlayWhenCall", QStringLiteral("Ring 1.wav"),
            [](auto& c) { return c.options.SoundFile; }, QStringLiteral("Ring 1.wav")},
        {"Events\\TabInCommingCall", "chkSayInCommingCall", QStringLiteral("-1"),
            [](auto& c) { return text(c.options.SayText); }, QStringLiteral("true")},
        {"Events\\TabInCommingCall", "IC_txtTTS", QStringLiteral("Call from <CALLER_NAME>"),
            [](auto& c) { return c.options.SpeechText; }, QStringLiteral("Call from <CALLER_NAME>")},
        {"Forward\\Mail", "chkSendToMail", QStringLiteral("1"),
            [](auto& c) { return text(c.options.ForwardToMail); }, QStringLiteral("true")},
        {"Forward\\Mail", "cmbActMail", QStringLiteral("2"),
            [](auto& c) { return QString::number(c.options.MailAction); }, QStringLiteral("2")},
        {"Forward\\Mail", "txtMailTo", QStringLiteral("me@example.org"),
            [](auto& c) { return c.options.MailTo; }, QStringLiteral("me@example.org")},
        {"MailForward\\Details", "txtFromMail", QStringLiteral("svc@example.org"),
            [](auto& c) { return c.settings.FromMail; }, QStringLiteral("svc@example.org")},
        {"MailForward\\Details", "txtSubject", QStringLiteral("Call <DATE>"),
            [](auto& c) { return c.settings.MailSubject; }, QStringLiteral("Call <DATE>")},
        {"MailForward\\Details", "txtMessage", QStringLiteral("From <CALLER_NUMBER>"),
            [](auto& c) { return c.settings.MailMessage; }, QStringLiteral("From <CALLER_NUMBER>")},
        {"MailForward\\SMTP", "txtSMTP", QStringLiteral("smtp.example.org"),
            [](auto& c) { return c.settings.SmtpServer; }, QStringLiteral("smtp.example.org")},
        {"MailForward\\SMTP", "txtSMTPUserName", QStringLiteral("user"),
            [](auto& c) { return c.settings.SmtpUserName; }, QStringLiteral("user")},
        {"MailForward\\SMTP", "txtSMTPPass", QStringLiteral("p4ss"),
            [](auto& c) { return c.settings.SmtpPassword; }, QStringLiteral("p4ss")},
        {"MailForward\\SMTP", "MAPI", QStringLiteral("1"), [](auto& c) { return text(c.settings.bMapi); },
            QStringLiteral("true")},
        // Only the exact text "1" selects MAPI.
        {"MailForward\\SMTP", "MAPI", QStringLiteral("True"), [](auto& c) { return text(c.settings.bMapi); },
            QStringLiteral("false")},
        {"MailForward\\SMTP", "MAPI", QStringLiteral(" 1"), [](auto& c) { return text(c.settings.bMapi); },
            QStringLiteral("false")},
        {"Forward\\App", "chkApp", QStringLiteral("1"), [](auto& c) { return text(c.options.ForwardToApp); },
            QStringLiteral("true")},
        {"Forward\\App", "cmbActApp", QStringLiteral("1"),
            [](auto& c) { return QString::number(c.options.AppAction); }, QStringLiteral("1")},
        {"Forward\\App", "txtAppTo", QStringLiteral("notify <CALLER_NUMBER>"),
            [](auto& c) { return c.options.AppCommand; }, QStringLiteral("notify <CALLER_NUMBER>")},
        {"Forward\\App", "chkBGAPP", QStringLiteral("1"),
            [](auto& c) { return text(c.settings.bAppInBackground); }, QStringLiteral("true")},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", QStringLiteral("30"),
            [](auto& c) { return QString::number(c.settings.ItemsInLast); }, QStringLiteral("30")},
        // Values that do not convert keep the cleared member.
        {"Events\\TabInCommingCall", "chkICViewCD", QStringLiteral("yes"),
            [](auto& c) { return text(c.options.ShowCallDetails); }, QStringLiteral("false")},
        {"Events\\TabInCommingCall", "chkPlayInCall", QStringLiteral("1.5"),
            [](auto& c) { return text(c.options.bPlaySound_IC); }, QStringLiteral("false")},
        {"Forward\\Mail", "cmbActMail", QStringLiteral("70000"), // beyond 16 bits
            [](auto& c) { return QString::number(c.options.MailAction); }, QStringLiteral("0")},
        // Anything but a whole number of at least 1 keeps one line.
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", QStringLiteral("thirty"),
            [](auto& c) { return QString::number(c.settings.ItemsInLast); }, QStringLiteral("1")},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", QStringLiteral("0"),
            [](auto& c) { return QString::number(c.settings.ItemsInLast); }, QStringLiteral("1")},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", QStringLiteral("-1"),
            [](auto& c) { return QString::number(c.settings.ItemsInLast); }, QStringLiteral("1")},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", QStringLiteral("1"),
            [](auto& c) { return QString::number(c.settings.ItemsInLast); }, QStringLiteral("1")},
        {"Properties\\TabGeneral", "txtlNumOfItemsInLast", QStringLiteral(" 45 "),
            [](auto& c) { return QString::number(c.settings.ItemsInLast); }, QStringLiteral("45")},
    };
    // Several rows write the same name, such as chkICViewCD and MAPI, so each row gets its own
    // environment; otherwise a value from an earlier row would still be there.
    for (const Case& c : cases) {
        TestEnvironment env;
        createSections();
        set(c.section, c.name, c.value);
        CurrentCall call;
        // The switched-off journal keeps conversion failures from being written while the rows
        // that do not convert run.
        SetDefaultCallOption(kSwitchedOff, call, QStringLiteral("Incoming call"));
        // The message names the setting and the value written, so a failure inside the loop can be
        // traced to its row.
        EXPECT_EQ(c.get(call), c.expected) << c.name << " = " << c.value.toStdString();
    }
}

// Every member that is set beforehand must be cleared by the call, not merely left alone when its
// setting is missing.
TEST(CallOptions_SetDefaultCallOption, ClearsThePreviousCallAndReadsMissingValuesAsEmpty)
{
    TestEnvironment env;
    createSections();
    CurrentCall call;
    // Chained assignment sets all three flags to true in one statement.
    call.bRejectCall = call.RecordCallFlag = call.bRecordDialledCall = true;
    call.options.BlockCall = call.options.ForwardToMail = call.options.AnswerEnabled = true;
    call.options.SoundFile = QStringLiteral("old.wav");
    call.options.DisplayStyle = 1;
    call.settings.ItemsInLast = 12;

    // Only the sections are created and no value is written, so every setting is read as missing.
    SetDefaultCallOption(kSwitchedOff, call, QStringLiteral("Incoming call"));

    EXPECT_FALSE(call.bRejectCall);
    EXPECT_FALSE(call.RecordCallFlag);
    EXPECT_FALSE(call.bRecordDialledCall);
    EXPECT_FALSE(call.options.BlockCall);
    EXPECT_FALSE(call.options.ForwardToMail);
    EXPECT_FALSE(call.options.AnswerEnabled);
    EXPECT_EQ(call.options.SoundFile, QString());
    EXPECT_EQ(call.options.DisplayStyle, 0);
    EXPECT_EQ(call.settings.ItemsInLast, 1); // missing keeps one line
    // The description argument is stored in the call as it is.
    EXPECT_EQ(call.Description, u"Incoming call");
}

// The date and the folder follow the time that is passed in: 4 March 2026 23:59:58 gives CallDate
// 03/04/2026 (month first), CallTime 23:59:58 and DayFolder \Data\Log\2026\03\04\.
TEST(CallOptions_SetCallInfo, StartsAnUnknownCallInTodaysCreatedDayFolder)
{
    TestEnvironment env;
    CurrentCall call;
    call.info.CallerName = QStringLiteral("old");
    call.info.MessagePath = QStringLiteral("old.wav");
    call.info.ContactName = QStringLiteral("old");
    call.EmergencyMark = 1;

    // Every info field set to "old" above must be replaced or emptied, and EmergencyMark must go
    // back to 0.
    SetCallInfo(kSwitchedOff, call, QDateTime(QDate(2026, 3, 4), QTime(23, 59, 58)));

    EXPECT_EQ(call.info.CallerName, u"UNKNOWN");
    EXPECT_EQ(call.info.CallerNumber, u"UNKNOWN");
    EXPECT_EQ(call.info.CallDate, u"03/04/2026");
    EXPECT_EQ(call.info.CallTime, u"23:59:58");
    EXPECT_EQ(call.info.Length, u"0:00:00");
    EXPECT_EQ(call.info.CallType, u"0");
    EXPECT_EQ(call.info.ReadMark, 0);
    EXPECT_TRUE(call.info.MessagePath.isEmpty());
    EXPECT_TRUE(call.info.ContactName.isEmpty());
    EXPECT_EQ(call.EmergencyMark, 0);
    // DayFolder is relative and uses backslashes, while the folder that is checked on disk is
    // built under the program folder with forward slashes.
    EXPECT_EQ(call.DayFolder, u"\\Data\\Log\\2026\\03\\04\\");
    EXPECT_TRUE(QDir(env.programFolder() + QStringLiteral("/Data/Log/2026/03/04")).exists());
}

// readFlag returns no value for text that is not a whole number: empty, a lone sign, a word,
// trailing letters, or a number too large to convert. Any nonzero whole number gives true, "+0"
// gives false, and blanks around the number are ignored.
TEST(CallOptions_Numbers, FlagsAndWholeNumbersConvertOrRefuse)
{
    const std::pair<const char*, std::optional<bool>> flags[] = {{"0", false}, {"1", true}, {"2", true},
        {"-1", true}, {" 1 ", true}, {"+0", false}, {"", std::nullopt}, {"-", std::nullopt},
        {"True", std::nullopt}, {"1a", std::nullopt}, {"99999999999999999999", std::nullopt}};
    // The text is printed with each failure so the row that failed can be seen.
    for (const auto& [textValue, flag] : flags)
        EXPECT_EQ(readFlag(QString::fromLatin1(textValue)), flag) << textValue;
    // A one-character string holding NUL is built directly, because fromLatin1 of a C string would
    // stop at the NUL and give an empty string instead.
    EXPECT_EQ(readFlag(QString(1, QChar(0))), std::nullopt);
}

} // namespace

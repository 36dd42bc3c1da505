/*
 * These tests check that the settings table reads and writes the same registry group and value
 * name as a hand-kept list of literal spellings. They also check that each table entry is unique
 * and that its key is created by the shipped Defaults.reg. A further test confirms that a missing
 * value falls back to the table's default while an empty stored value stays empty. Each test runs
 * in a fresh TestEnvironment whose defaults are installed in SetUp.
 */
#include "common/SettingsTable.h"
#include "common/RegistryRoutines.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every setting as the code spelt it before the table, misspellings
// included: stored files rely on each letter.
struct Spelling {
    // Points at the table entry under test; the row only refers to it.
    const StoredSetting* setting;
    // Subkey below the product key, with backslash separators as in registry paths; an empty group
    // means the product key itself.
    const char16_t* group;
    // Value name exactly as stored, letter case included.
    const char16_t* name;
};
// The first test checks this list only by its count against Setting::all(), then checks each row's
// own reads, writes and key.
const Spelling kSpellings[] = {
    {&Setting::bRun, u"", u"bRun"},
    {&Setting::First, u"", u"First"},
    {&Setting::ServiceMSG, u"", u"ServiceMSG"},
    {&Setting::lCol, u"", u"lCol"},
    {&Setting::g_sColOrder, u"", u"g_sColOrder"},
    {&Setting::lLeft, u"", u"lLeft"},
    {&Setting::lTop, u"", u"lTop"},
    {&Setting::lWidth, u"", u"lWidth"},
    {&Setting::lHeight, u"", u"lHeight"},
    {&Setting::lState, u"", u"lState"},
    {&Setting::Select, u"Language", u"Select"},
    {&Setting::DaterLeft, u"Dater", u"Left"},
    {&Setting::DaterTop, u"Dater", u"Top"},
    {&Setting::chkDelFromDiaryWhenDelLast, u"Properties\\TabGeneral", u"chkDelFromDiaryWhenDelLast"},
    {&Setting::chkModemSoundControl, u"Properties\\TabGeneral", u"chkModemSoundControl"},
    {&Setting::chkReloadDev, u"Properties\\TabGeneral", u"chkReloadDev"},
    {&Setting::chkRunOnStart, u"Properties\\TabGeneral", u"chkRunOnStart"},
    {&Setting::txtlNumOfItemsInLast, u"Properties\\TabGeneral", u"txtlNumOfItemsInLast"},
    {&Setting::ChkRunAsProc, u"Properties\\TabGeneral", u"ChkRunAsProc"},
    {&Setting::chkDoEventsWhenGUI, u"Properties\\TabGeneral", u"chkDoEventsWhenGUI"},
    {&Setting::chkMarkAsReadInPlay, u"Properties\\TabGeneral", u"chkMarkAsReadInPlay"},
    {&Setting::cmbModemDev, u"Properties\\TabDevices", u"cmbModemDev"},
    {&Setting::cmbSoundDev, u"Properties\\TabDevices", u"cmbSoundDev"},
    {&Setting::chkDisplayRecomendedDevices, u"Properties\\TabDevices", u"chkDisplayRecomendedDevices"},
    {&Setting::Tapi, u"Properties\\TabDevices\\CallerID", u"Tapi"},
    {&Setting::cmbATCommands, u"Properties\\TabDevices\\CallerID", u"cmbATCommands"},
    {&Setting::chkLogSys, u"Properties\\TabLog", u"chkLogSys"},
    {&Setting::chkLogCalls, u"Properties\\TabLog", u"chkLogCalls"},
    {&Setting::chkLogWWW, u"Properties\\TabLog", u"chkLogWWW"},
    {&Setting::chkWornBeforeDelete, u"Properties\\TabLog", u"chkWornBeforeDelete"},
    {&Setting::cmbLogFor, u"Properties\\TabLog", u"cmbLogFor"},
    {&Setting::cmbLineStat, u"Properties\\TabLineStat", u"cmbLineStat"},
    {&Setting::txtTimeOn, u"Properties\\TabLineStat", u"txtTimeOn"},
    {&Setting::txtTimeOff, u"Properties\\TabLineStat", u"txtTimeOff"},
    {&Setting::TTSVoices, u"Properties\\TabTTS", u"TTSVoices"},
    {&Setting::sldrTTS, u"Properties\\TabTTS", u"sldrTTS"},
    {&Setting::chkViewLineControl_IC, u"Events\\TabInCommingCall", u"chkViewLineControl_IC"},
    {&Setting::chkICViewCD, u"Events\\TabInCommingCall", u"chkICViewCD"},
    {&Setting::cmbCallDisplayStyleIncomming, u"Events\\TabInCommingCall", u"cmbCallDisplayStyleIncomming"},
    {&Setting::chkPlayInCall, u"Events\\TabInCommingCall", u"chkPlayInCall"},
    {&Setting::CmbPlayWhenCall, u"Events\\TabInCommingCall", u"CmbPlayWhenCall"},
    {&Setting::chkSayInCommingCall, u"Events\\TabInCommingCall", u"chkSayInCommingCall"},
    {&Setting::IC_txtTTS, u"Events\\TabInCommingCall", u"IC_txtTTS"},
    {&Setting::chkOpenAppOnCall, u"Events\\TabInCommingCall", u"chkOpenAppOnCall"},
    {&Setting::chkWhenCallerID, u"Events\\TabInCommingCall", u"chkWhenCallerID"},
    {&Setting::chkAnimate, u"Events\\Advanced", u"chkAnimate"},
    {&Setting::sldAnimateVal, u"Events\\Advanced", u"sldAnimateVal"},
    {&Setting::chkClosePersonalAfrter, u"Events\\Advanced", u"chkClosePersonalAfrter"},
    {&Setting::txtCLosePersonalAfter, u"Events\\Advanced", u"txtCLosePersonalAfter"},
    {&Setting::txtCLoseBallonAfter, u"Events\\Advanced", u"txtCLoseBallonAfter"},
    {&Setting::Style, u"Events\\Advanced", u"Style"},
    {&Setting::picTitle, u"Events\\Advanced", u"picTitle"},
    {&Setting::picBG, u"Events\\Advanced", u"picBG"},
    {&Setting::picFont, u"Events\\Advanced", u"picFont"},
    {&Setting::chkSendToMail, u"Forward\\Mail", u"chkSendToMail"},
    {&Setting::cmbActMail, u"Forward\\Mail", u"cmbActMail"},
    {&Setting::txtMailTo, u"Forward\\Mail", u"txtMailTo"},
    {&Setting::chkApp, u"Forward\\App", u"chkApp"},
    {&Setting::cmbActApp, u"Forward\\App", u"cmbActApp"},
    {&Setting::txtAppTo, u"Forward\\App", u"txtAppTo"},
    {&Setting::chkBGAPP, u"Forward\\App", u"chkBGAPP"},
    {&Setting::txtFromMail, u"MailForward\\Details", u"txtFromMail"},
    {&Setting::txtSubject, u"MailForward\\Details", u"txtSubject"},
    {&Setting::txtMessage, u"MailForward\\Details", u"txtMessage"},
    {&Setting::txtSMTP, u"MailForward\\SMTP", u"txtSMTP"},
    {&Setting::txtSMTPUserName, u"MailForward\\SMTP", u"txtSMTPUserName"},
    {&Setting::txtSMTPPass, u"MailForward\\SMTP", u"txtSMTPPass"},
    {&Setting::MAPI, u"MailForward\\SMTP", u"MAPI"},
    {&Setting::chkAllowWWWRemoteAccess, u"RemoteAccess\\TabInternetAccess", u"chkAllowWWWRemoteAccess"},
    {&Setting::txtWWWPort, u"RemoteAccess\\TabInternetAccess", u"txtWWWPort"},
    {&Setting::chkWWWProtect, u"RemoteAccess\\TabInternetAccess", u"chkWWWProtect"},
    {&Setting::txtWWWUserName, u"RemoteAccess\\TabInternetAccess", u"txtWWWUserName"},
    {&Setting::txtWWWPass, u"RemoteAccess\\TabInternetAccess", u"txtWWWPass"},
};

// Gives each test its own environment, so values written by one test are not seen by the next.
class SettingsTableTest : public ::testing::Test {
protected:
    // Defaults are installed before each test body runs.
    void SetUp() override { env.installDefaults(); }
    TestEnvironment env;
};

// Each direction is checked: a value written through a literal handle must be read back by
// SettingText, and one written by WriteSetting must be read back through the literal handle.
TEST_F(SettingsTableTest, EveryEntryReadsAndWritesWhatTheOldSpellingDid)
{
    // A setting added to the table without a row here makes the counts differ and stops the test
    // before any row is checked.
    ASSERT_EQ(std::size(kSpellings), size_t(Setting::all().size())) << "a setting without its spelling here";
    int n = 0;
    for (const Spelling& row : kSpellings) {
        const QString group = QString::fromUtf16(row.group);
        const QString name = QString::fromUtf16(row.name);
        SCOPED_TRACE(name.toStdString());
        const RegistryRoutines literal = RegistryRoutines::forProduct(group);
        // Gives each row its own value, for example "v3 é" for the third row; the non-ASCII letter
        // makes a lossy text conversion fail the comparison.
        const QString value = u"v%1 é"_s.arg(++n);
        ASSERT_TRUE(literal.setString(name, value));
        EXPECT_EQ(SettingText(*row.setting), value);
        // The appended '!' makes this value differ from the one already stored, so a write that
        // did nothing fails the next check.
        ASSERT_TRUE(WriteSetting(*row.setting, value + u'!'));
        EXPECT_EQ(literal.getString(name), value + u'!');
        // An empty group gives the product key alone; "Language" gives the product key, a
        // backslash, then "Language".
        EXPECT_EQ(row.setting->key(),
            group.isEmpty() ? RegistryRoutines::productKey()
                            : RegistryRoutines::productKey() + u'\\' + group);
    }
}

// For each table entry, the test checks that no other entry shares its group and name, and that
// Defaults.reg holds a section header for its key.
TEST_F(SettingsTableTest, EachEntryIsListedOnceAndEveryGroupIsMadeByTheInstallation)
{
    QFile defaults(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Defaults.reg"));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QString shipped = QString::fromUtf8(defaults.readAll());
    QSet<QString> seen;
    for (const StoredSetting& setting : Setting::all()) {
        // Lowercased so that two entries differing only in letter case count as a duplicate.
        const QString id = (setting.group + u'\\' + setting.name).toLower();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        // A plain substring search in the file text, so the header must match the key letter for
        // letter, including case.
        EXPECT_TRUE(shipped.contains(u"[HKLM\\"_s + setting.key() + u']'))
            << setting.key().toStdString() << " is not made by data/Defaults.reg";
    }
}

// Missing and empty are told apart: a reader that takes the table's default
// for a missing value keeps an empty one empty.
TEST_F(SettingsTableTest, MissingReadsAsTheDefaultEmptyStaysEmpty)
{
    // Pairs a setting with the text SettingOrDefault must give when the value is absent; an empty
    // default is included too.
    const struct {
        const StoredSetting* setting;
        const char16_t* missing;
    } rows[] = {
        {&Setting::txtlNumOfItemsInLast, u"30"},
        {&Setting::lCol, u"4"},
        {&Setting::chkICViewCD, u"0"},
        {&Setting::cmbLineStat, u"1"},
        {&Setting::Style, u"Default"},
        {&Setting::TTSVoices, u""},
        {&Setting::IC_txtTTS, u""},
    };
    // Each row first deletes the value, checks the three readers, then stores an empty string and
    // checks them again.
    for (const auto& row : rows) {
        const StoredSetting& setting = *row.setting;
        SCOPED_TRACE(setting.valueName().toStdString());
        (void)RegistryRoutines::forProduct(setting.group.toString()).DeleteValue(setting.valueName());
        // Absent shows as no value at all, not as an empty string.
        EXPECT_FALSE(StoredSettingText(setting).has_value());
        // SettingText gives an empty string for an absent value, not the default.
        EXPECT_EQ(SettingText(setting), QString());
        EXPECT_EQ(SettingOrDefault(setting), QString::fromUtf16(row.missing));
        // An empty string is stored as a value that exists.
        ASSERT_TRUE(WriteSetting(setting, QString()));
        // Now present and empty, where before it was absent.
        EXPECT_TRUE(StoredSettingText(setting) == QString());
        // The stored empty value wins over the default, for example over "30" in the first row.
        EXPECT_EQ(SettingOrDefault(setting), QString());
    }
}

} // namespace

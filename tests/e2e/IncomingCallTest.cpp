#include "common/ContactRecord.h"
#include "tests/e2e/LiveLine.h"
#include "tests/support/DataFiles.h"
#include "tests/support/FileOpens.h"
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/LineEventTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

using IncomingCall = LiveLine;
using LineCommandChannel = LiveLine;

const QString kIncomming = u"Tapi_Incomming\r\n0\r\nFalse"_s;

QStringList fastCall(const QString& number, const QString& name, int rings)
{
    return {u"call"_s, u"--number"_s, number, u"--name"_s, name, u"--rings"_s, QString::number(rings),
        u"--fast"_s};
}

TEST_F(IncomingCall, UnknownCallerReachesTheChannelsTheDayFileAndTheList)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const ToolRun call = line(fastCall(u"5551234"_s, u"Ann Lee"_s, 4));
    ASSERT_EQ(call.exitCode, 0) << call.err.toStdString();
    ASSERT_TRUE(waitForIdles());

    EXPECT_EQ(events,
        (QStringList{kIncomming, ring(1), ring(2), ring(3), ring(4), u"Tapi_Disconnected\r\n0"_s,
            u"Tapi_Idle\r\n0\r\n0"_s}));
    EXPECT_EQ(
        callerIds, QStringList{u"Tapi_CID\r\n0\r\nAnn Lee\r\n5551234\r\n\r\n\r\nFalse\r\n0\r\nFalse"_s});
    EXPECT_EQ(idles, QStringList{u"Tapi_Idle\r\n0\r\n0"_s});

    ASSERT_EQ(recordCount(), 1);
    const CallRecord stored = *record(1);
    EXPECT_EQ(stored.EmergencyMark, u"0"_s);
    EXPECT_EQ(stored.FlagMark, QString(1, QChar(0)));
    EXPECT_EQ(trimmed(stored.CallType), u"0"_s);
    EXPECT_EQ(trimmed(stored.CallerName), u"Ann Lee"_s);
    EXPECT_EQ(trimmed(stored.CallerNumber), u"5551234"_s);
    EXPECT_EQ(trimmed(stored.CallDate), today());
    EXPECT_TRUE(QTime::fromString(trimmed(stored.CallTime), u"HH:mm:ss"_s).isValid())
        << stored.CallTime.toStdString();
    EXPECT_EQ(trimmed(stored.Length), u"0:00:00"_s);
    EXPECT_EQ(trimmed(stored.LineIndex), u"0"_s);
    EXPECT_EQ(stored.ReadMark, u"1"_s);
    EXPECT_EQ(trimmed(stored.Description), u"Default"_s);
    EXPECT_EQ(stored.Notes, QString(256, QChar(0)));
    EXPECT_EQ(last(), QStringList{u"1:"_s + todaysFolder()});
    EXPECT_EQ(callsJournal(), QStringList{u"Caller Name : Ann Lee     Caller Number : 5551234"_s});
}

// Data/ on another disk, by the user's link: the call is stored where it
// leads and listed by the desktop's model, here through ringvale-calls.
TEST_F(IncomingCall, ACallIsStoredWhereTheDataLinkLeadsAndListed)
{
    QTemporaryDir otherDisk;
    ASSERT_TRUE(otherDisk.isValid());
    ASSERT_TRUE(QDir(env.programFolder() + u"/Data"_s).removeRecursively());
    ASSERT_TRUE(QFile::link(otherDisk.path(), env.programFolder() + u"/Data"_s));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(line(fastCall(u"5551234"_s, u"Ann Lee"_s, 1)).exitCode, 0);
    ASSERT_TRUE(waitForIdles());
    ASSERT_TRUE(waitUntil([&] { return last().size() == 1; }));

    const QString below = todaysFolder().mid(u"\\Data"_s.size()).replace(u'\\', u'/');
    EXPECT_EQ(QFileInfo(otherDisk.path() + below + u"Data"_s).size(), CallRecord::Size);
    EXPECT_TRUE(QFileInfo::exists(otherDisk.path() + u"/Last"_s));
    const ToolRun listed = tool(u"ringvale-calls"_s, {u"last"_s});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.startsWith(u"1\tAnn Lee - 5551234\t"_s)) << listed.out.toStdString();
    EXPECT_TRUE(listed.out.contains(u"\n1 Calls\n"_s)) << listed.out.toStdString();
    const QString said = QString::fromUtf8(svc->userStderr());
    EXPECT_FALSE(said.contains(u"cannot be stored"_s)) << said.toStdString();
}

TEST_F(IncomingCall, ContactFromTheContactFileGivesNameAndPicture)
{
    ContactRecord ann = contactAsEditorWrites(u"Ann Lee (work)"_s, u"5551234"_s);
    ann.PictureFile = u"ann.jpg"_s;
    ann.EventsMode = u"3"_s;
    ann.ShowCallDetails = u"1"_s;
    ann.DisplayStyle = u"1"_s;
    ASSERT_NO_FATAL_FAILURE(writeContactFile({contactAsEditorWrites(u"Bob"_s, u"5550002"_s), ann}));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(line(fastCall(u"5551234"_s, u"ANN LEE"_s, 2)).exitCode, 0);
    ASSERT_TRUE(waitForIdles());
    EXPECT_EQ(callerIds,
        QStringList{
            u"Tapi_CID\r\n0\r\nANN LEE\r\n5551234\r\nAnn Lee (work)\r\nann.jpg\r\nTrue\r\n1\r\nFalse"_s});
}

// A known caller with events of their own makes the service read about thirty
// settings; a settings file nobody changed is opened at most once for them.
TEST_F(IncomingCall, AnUnchangedSettingsFileIsOpenedAtMostOncePerCall)
{
    ContactRecord ann = contactAsEditorWrites(u"Ann Lee (work)"_s, u"5551234"_s);
    ann.EventsMode = u"3"_s;
    ASSERT_NO_FATAL_FAILURE(writeContactFile({ann}));
    ASSERT_NO_FATAL_FAILURE(start());
    // The first call comes after whatever the service writes as it starts.
    ASSERT_EQ(line(fastCall(u"5551234"_s, u"ANN LEE"_s, 2)).exitCode, 0);
    ASSERT_TRUE(waitForIdles(1));
    const QString store = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    ASSERT_TRUE(ageFile(store));
    const QDateTime aged = QFileInfo(store).lastModified();
    FileOpens opens(env.registryFolder(), "HKEY_LOCAL_MACHINE.ini");
    ASSERT_TRUE(opens.isWatching());
    for (int n = 2; n <= 4; ++n) {
        ASSERT_EQ(line(fastCall(u"5551234"_s, u"ANN LEE"_s, 2)).exitCode, 0);
        ASSERT_TRUE(waitForIdles(n));
        EXPECT_LE(opens.take(), 1) << "call " << n;
    }
    EXPECT_EQ(QFileInfo(store).lastModified(), aged) << "a call wrote the settings";
}

TEST_F(IncomingCall, BlockedContactIsAnsweredAndDroppedAtTheThirdRing)
{
    ContactRecord pest = contactAsEditorWrites(u"Pest"_s, u"5550666"_s);
    pest.CallHandling = u"2"_s;
    ASSERT_NO_FATAL_FAILURE(writeContactFile({pest}));
    ASSERT_NO_FATAL_FAILURE(start());
    // Ring by ring, each once the service has reported the one before, so
    // the answer is the service's reaction to the third ring and to nothing
    // later (a scripted call's rings would race its one-second wait).
    ASSERT_EQ(line({u"offer"_s, u"--number"_s, u"5550666"_s, u"--name"_s, u"P. Est"_s}).exitCode, 0);
    ASSERT_TRUE(waitForEvent(kIncomming));
    ASSERT_EQ(line({u"ring"_s}).exitCode, 0);
    ASSERT_TRUE(waitForEvent(ring(1)));
    ASSERT_EQ(line({u"cid"_s}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return callerIds.size() == 1; }, 5000));
    ASSERT_EQ(line({u"ring"_s}).exitCode, 0);
    ASSERT_TRUE(waitForEvent(ring(2)));
    const QStringList beforeThird = line({u"status"_s}).out.split(u'\n');
    EXPECT_FALSE(beforeThird.contains(u"    answer -> 0"_s)) << beforeThird.join(u'\n').toStdString();
    ASSERT_EQ(line({u"ring"_s}).exitCode, 0);
    ASSERT_TRUE(waitForIdles());
    EXPECT_NE(line({u"ring"_s}).exitCode, 0) << "the call is gone: no fourth ring";

    const ToolRun status = line({u"status"_s});
    ASSERT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.contains(u"    answer -> 0\n    drop -> 0\n"_s)) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(u"call: idle"_s));

    EXPECT_EQ(events,
        (QStringList{
            kIncomming, ring(1), ring(2), ring(3), u"Tapi_Connected\r\n0"_s, u"Tapi_Idle\r\n0\r\n0"_s}));
    EXPECT_EQ(callerIds.value(0).split(u"\r\n"_s).value(4), u"Pest"_s);
    ASSERT_EQ(recordCount(), 1);
    EXPECT_EQ(trimmed(record(1)->CallerNumber), u"5550666"_s);
    EXPECT_EQ(last(), QStringList{u"1:"_s + todaysFolder()});
}

TEST_F(IncomingCall, TheServiceInitialisesTelephonyOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const ToolRun status = line({u"status"_s});
    ASSERT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.startsWith(u"simulated lines: 1, initialized: 1,"_s)) << status.out.toStdString();
}

TEST_F(IncomingCall, CallerNameWithALineBreakShiftsNoField)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(line(fastCall(u"5551234"_s, u"Ann\r\nLee"_s, 1)).exitCode, 0);
    ASSERT_TRUE(waitForIdles());
    ASSERT_EQ(callerIds.size(), 1);
    EXPECT_EQ(callerIds.first().split(u"\r\n"_s),
        (QStringList{u"Tapi_CID"_s, u"0"_s, u"Ann  Lee"_s, u"5551234"_s, QString(), QString(), u"False"_s,
            u"0"_s, u"False"_s}));
    EXPECT_EQ(trimmed(record(1)->CallerName), u"Ann  Lee"_s);
    EXPECT_EQ(trimmed(record(1)->CallerNumber), u"5551234"_s);
    EXPECT_EQ(callsJournal(), QStringList{u"Caller Name : Ann  Lee     Caller Number : 5551234"_s});
}

TEST_F(LineCommandChannel, HelloOnOffAndAutoAnswerWithLineStatus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QTime now = QTime::currentTime();
    const auto time = [](const QTime& t) { return t.toString(u"HH:mm:ss"_s); };
    struct Row {
        const char* name;
        QString command;
        QStringList reported;
        int lineTool; // ringvale-line status: 0 the line is open, 3 nobody has it
    };
    const Row rows[] = {
        {"HELLO", u"HELLO"_s, {kOpen}, 0},
        {"OFF", u"OFF"_s, {kClosed}, 3},
        {"HELLO, closed", u"HELLO"_s, {kClosed}, 3},
        {"ON", u"ON"_s, {kOpen}, 0},
        {"AUTO around now", u"AUTO\r\n"_s + time(now.addSecs(-3600)) + u"\r\n"_s + time(now.addSecs(3600)),
            {u"LineStatus\r\n0\r\n0\r\nTrue"_s}, 0},
        // The next tick of auto mode closes the line, within a second.
        {"AUTO later today", u"AUTO\r\n"_s + time(now.addSecs(3600)) + u"\r\n"_s + time(now.addSecs(7200)),
            {u"LineStatus\r\n0\r\n0\r\nTrue"_s, u"LineStatus\r\n0\r\n1\r\nTrue"_s}, 3},
        {"ON ends auto mode", u"ON"_s, {kOpen}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        ASSERT_TRUE(command(row.command));
        EXPECT_TRUE(waitUntil([&] { return events.size() >= row.reported.size(); }, 3000));
        EXPECT_EQ(events, row.reported);
        EXPECT_EQ(line({u"status"_s}).exitCode, row.lineTool);
    }
}

struct DialRow {
    const char* command;
    const char* callType;
};

TEST_F(LineCommandChannel, CallOutDialsTheNumberAndStoresADialledCall)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const DialRow rows[] = {{"CallOut", "1"}, {"CallOutRec", "4"}};
    int calls = 0;
    for (const DialRow& row : rows) {
        SCOPED_TRACE(row.command);
        events.clear();
        ASSERT_TRUE(command(QString::fromLatin1(row.command) + u"\r\n5559876"_s));
        ASSERT_TRUE(waitForEvent(u"Tapi_Dialing\r\n0"_s));
        const ToolRun status = line({u"status"_s});
        EXPECT_TRUE(status.out.contains(u"call: dialling, dialled, number \"5559876\""_s))
            << status.out.toStdString();
        EXPECT_TRUE(status.out.contains(u"dial \"5559876\" -> 0"_s));
        ASSERT_EQ(line({u"answer"_s}).exitCode, 0);
        ASSERT_TRUE(waitForEvent(u"Tapi_Connected\r\n0"_s));
        ASSERT_EQ(line({u"hangup"_s, u"--fast"_s}).exitCode, 0);
        ASSERT_TRUE(waitForIdles(++calls));
        const QString idle = u"Tapi_Idle\r\n0\r\n"_s + QString::fromLatin1(row.callType);
        EXPECT_EQ(events,
            (QStringList{
                u"Tapi_Dialing\r\n0"_s, u"Tapi_Connected\r\n0"_s, u"Tapi_Disconnected\r\n0"_s, idle}));
        EXPECT_EQ(idles.last(), idle);
        const std::optional<CallRecord> stored = record(calls);
        ASSERT_TRUE(stored);
        EXPECT_EQ(trimmed(stored->CallType), QString::fromLatin1(row.callType));
        EXPECT_EQ(trimmed(stored->CallerName), u"UNKNOWN"_s);
        EXPECT_EQ(trimmed(stored->CallerNumber), u"5559876"_s);
        EXPECT_EQ(trimmed(stored->Description), u"Outgoing call"_s);
        EXPECT_EQ(last().value(0), lastEntryOf(calls));
        EXPECT_EQ(last().size(), calls) << "the newest call on top of the older";
    }
}

TEST_F(LineCommandChannel, MalformedCommandsDoNothingAndTheServiceGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString texts[] = {
        QString(),
        u"\r\n"_s,
        u"on"_s,
        u"CallOut"_s,
        u"CallOut\r\n555\r1234"_s,
        u"CallOut\r\n555;reboot"_s,
        u"AUTO"_s,
        u"AUTO\r\n08:00:00"_s,
        u"RecCall\r\nperhaps"_s,
        QString(1, QChar(0)) + u"ON"_s,
        QString(200000, u'X'),
        u"\x14\x14\x14"_s,
    };
    for (const QString& text : texts)
        ASSERT_TRUE(command(text));
    ASSERT_TRUE(command(u"HELLO"_s));
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{kOpen}) << "only the greeting was answered";
    EXPECT_TRUE(svc->isRunning());
    const ToolRun status = line({u"status"_s});
    EXPECT_FALSE(status.out.contains(u"dial"_s)) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(u"call: idle"_s));
}

TEST_F(IncomingCall, BrowserShowsTheCallOnTheServicesOwnPage)
{
    const std::optional<QString> chromium = HeadlessBrowser::chromium();
    if (!chromium)
        GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it)";
    // The web server's diagnostics say when it listens, and on which port.
    set(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    set(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWUserName"_s, u"ada"_s);
    set(u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPass"_s, u"s3cret"_s);
    extra.insert(u"QT_LOGGING_RULES"_s, u"ringvale.web.debug=true"_s);
    ASSERT_NO_FATAL_FAILURE(start());
    const std::optional<QByteArray> listening = svc->waitForLine("ringvale.web: listening on port ");
    ASSERT_TRUE(listening);
    const quint16 port = listening->trimmed().toUShort();
    ASSERT_EQ(port, env.waitForWebPort()) << listening->toStdString();
    ASSERT_EQ(line(fastCall(u"5550142"_s, u"Ada Browser"_s, 1)).exitCode, 0);
    ASSERT_TRUE(waitForIdles());

    const QString shot = HeadlessBrowser::screenshotFolder() + u"/service-calls-page.png"_s;
    const HeadlessBrowser::Page page
        = HeadlessBrowser::load(*chromium, u"http://ada:s3cret@127.0.0.1:%1/"_s.arg(port), shot);
    ASSERT_TRUE(page.finished) << "chromium did not finish";
    EXPECT_TRUE(page.dom.contains(u"5550142"_s)) << page.dom.toStdString() << page.errors.toStdString();
    EXPECT_TRUE(page.dom.contains(u"Ada Browser"_s));
    EXPECT_GT(QFileInfo(shot).size(), 1000) << "screenshot " << shot.toStdString();
}

} // namespace

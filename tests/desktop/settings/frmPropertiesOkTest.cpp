/*
 * Tests the properties window's OK, its speech test and its run-as-a-service switch against a real
 * ChannelListener on channels 305, 306 and 308. sentSinceLastLook sends a MARK on each channel and
 * waits for the lines, so each check sees only what the window sent since the last look.
 * m_expectedHint must hold the number of new non-mark lines before each look. The rows of a table
 * run in order on one loaded window, so each row starts from what the one before it left. Other
 * tests use the service stub, the fake clock and a full disk to check OK's later steps and its
 * failure path.
 */
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/desktop/settings/SettingsGroups.h"

#include "desktop/foundation/cSlider.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/FullDisk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// OK's messages as ringvale-chan prints them, read by a real listener on the
// three channels the window sends on.
class frmPropertiesOkTest : public PropertiesFixture {
protected:
    // Marks every endpoint the window sends on and waits for the marks, so
    // what came before them is everything sent; per channel, in order.
    QList<QByteArray> sentSinceLastLook(ChannelListener& listener)
    {
        // Each endpoint is set to its channel before its MARK is sent, so one mark arrives on
        // every channel.
        client.udiOut.Channel(308);
        client.udiOut.Send(u"MARK"_s);
        client.udiProc.Channel(305);
        client.udiProc.Send(u"MARK"_s);
        client.uDiTTS.Channel(306);
        client.uDiTTS.Send(u"MARK"_s);
        // Waits until the listener holds every earlier line, the three marks and the expected new
        // lines. The first look with a hint of 1 waits for 4 lines; too low a hint could return
        // before the window's lines arrive.
        const QList<QByteArray> lines = listener.waitForLines(m_seen + 3 + m_expectedHint);
        QList<QByteArray> fresh;
        // Skips lines returned by earlier looks and drops the marks, which end in " MARK".
        for (const QByteArray& line : lines.mid(m_seen))
            if (!line.endsWith(" MARK"))
                fresh << line;
        // Counts the marks too, so the next look starts after them.
        m_seen = lines.size();
        return fresh;
    }
    // Keeps one channel's lines with the channel number and its space removed; "308 OFF" becomes
    // "OFF".
    static QList<QByteArray> on(const QList<QByteArray>& lines, const QByteArray& channel)
    {
        QList<QByteArray> picked;
        for (const QByteArray& line : lines)
            if (line.startsWith(QByteArray(channel + ' ')))
                picked << line.mid(channel.size() + 1);
        return picked;
    }

    // Lines already handed out by sentSinceLastLook, marks included.
    qsizetype m_seen = 0;
    // New non-mark lines expected at the next look; each test sets it before looking.
    qsizetype m_expectedHint = 0;
};

} // namespace

TEST_F(frmPropertiesOkTest, OkTellsTheServiceWhatChanged)
{
    // The line state starts stored as 1; rows that send no line command must leave it as it is.
    store(kLineStat, u"cmbLineStat"_s, u"1"_s);
    const struct {
        const char* what;
        bool lineOff;
        bool autoMode;
        CallSession::Phase phase;
        // edit changes the loaded window before OK. on305 and on308 list the lines expected on
        // each channel, in order.
        std::function<void(frmProperties&)> edit;
        QList<QByteArray> on305;
        QList<QByteArray> on308;
        QString lineStat; // cmbLineStat afterwards
    } rows[] = {
        {"nothing changed", false, false, CallSession::Phase::Nothing, [](frmProperties&) {}, {},
            {"GetTTSProp"}, u"1"_s},
        {"line renamed", false, false, CallSession::Phase::Nothing,
            [](frmProperties& f) { f.cmbModemDev->setCurrentText(u"Line B"_s); }, {},
            {"OFF", "ON", "GetTTSProp"}, u"1"_s},
        {"line page opened: Off again", true, false, CallSession::Phase::Nothing,
            [](frmProperties& f) { f.OpenPage(2); }, {}, {"OFF", "GetTTSProp"}, u"1"_s},
        {"Auto with the times", true, false, CallSession::Phase::Nothing,
            [](frmProperties& f) {
                f.ptnAuto->setChecked(true);
                f.txtTimeOn->setCurrentText(u"22:00:00"_s);
                f.txtTimeOff->setCurrentText(u"06:00:00"_s);
            },
            {}, {"AUTO\\r\\n22:00:00\\r\\n06:00:00", "GetTTSProp"}, u"2"_s},
        {"On from off", true, false, CallSession::Phase::Nothing,
            [](frmProperties& f) { f.ptnOn->setChecked(true); }, {}, {"ON", "GetTTSProp"}, u"0"_s},
        {"On from on does nothing", false, false, CallSession::Phase::Nothing,
            [](frmProperties& f) {
                f.ptnOff->setChecked(true);
                f.ptnOn->setChecked(true);
            },
            {}, {"GetTTSProp"}, u"0"_s},
        // Inside the daily window the line is open, but On must still end the window.
        {"On from auto", false, true, CallSession::Phase::Nothing,
            [](frmProperties& f) {
                f.ptnAuto->setChecked(true);
                pressOk(f);
                f.ptnOn->setChecked(true);
            },
            {}, {"AUTO\\r\\n22:00:00\\r\\n06:00:00", "GetTTSProp", "ON", "GetTTSProp"}, u"0"_s},
        {"no line command under a call", true, false, CallSession::Phase::Income,
            [](frmProperties& f) { f.ptnOff->setChecked(true); }, {}, {"GetTTSProp"}, u"1"_s},
        // Until the window is loaded again, every OK repeats it.
        {"sound device changed", false, false, CallSession::Phase::Nothing,
            [](frmProperties& f) { f.cmbSoundDev->setCurrentIndex(1); }, {"GETSOUNDINDEX"}, {"GetTTSProp"},
            u"1"_s},
        {"and at the next OK again", false, false, CallSession::Phase::Nothing, [](frmProperties&) {},
            {"GETSOUNDINDEX"}, {"GetTTSProp"}, u"1"_s},
    };
    ChannelListener listener(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmProperties& form = loaded();
    // All rows share one window, so "On from on" and "and at the next OK again" depend on the rows
    // before them.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The window's decisions depend on this shared state, so each row sets it before its OK.
        state.bLineOff = row.lineOff;
        state.bAutoMode = row.autoMode;
        client.call().setPhase(row.phase);
        row.edit(form);
        pressOk(form);
        // One new line per expected entry on 305 and 308.
        m_expectedHint = row.on305.size() + row.on308.size();
        const QList<QByteArray> sent = sentSinceLastLook(listener);
        EXPECT_EQ(on(sent, "305"), row.on305);
        // No OK in these rows sends anything on the speech channel.
        EXPECT_EQ(on(sent, "306"), QList<QByteArray>{});
        EXPECT_EQ(on(sent, "308"), row.on308);
        EXPECT_EQ(settings(kLineStat).getString(u"cmbLineStat"_s), row.lineStat);
        // The flag is false after every OK in the table.
        EXPECT_FALSE(form.bModemStateClicked);
    }
}

TEST_F(frmPropertiesOkTest, WithNoPeerOn305NothingGoesOutThere)
{
    // Only the speech and command channels listen: the service is taken as gone.
    ChannelListener listener(env, {u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmProperties& form = loaded();
    form.cmbSoundDev->setCurrentIndex(1);
    form.cmdSay_DC_Click();
    form.cmdStopSay_DC_Click();
    pressOk(form);
    client.uDiTTS.Channel(306);
    client.uDiTTS.Send(u"MARK"_s);
    client.udiOut.Channel(308);
    client.udiOut.Send(u"MARK"_s);
    // Three lines: the two marks and the GetTTSProp sent by OK.
    const QList<QByteArray> lines = listener.waitForLines(3);
    // Say and StopSay reach the speech channel with nothing, and no sound-device line goes out
    // either.
    EXPECT_EQ(on(lines, "306"), QList<QByteArray>{"MARK"});
    EXPECT_EQ(on(lines, "308"), (QList<QByteArray>{"GetTTSProp", "MARK"}));
}

TEST_F(frmPropertiesOkTest, SayUsesThePagesUnsavedVoiceAndRate)
{
    ChannelListener listener(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmProperties& form = loaded();
    // With no voices listed, the voice index sent is -1.
    ASSERT_EQ(form.TTSVoices->count(), 0) << "no voice key entries";
    form.txtTTS->setText(u"Hello there"_s);
    form.sldrTTS->setValue(-3);
    form.cmdSay_DC_Click();
    form.cmdStopSay_DC_Click();
    // The test line and StopSay on 306.
    m_expectedHint = 2;
    const QList<QByteArray> sent = sentSinceLastLook(listener);
    // The listener prints breaks as a literal \r\n. The fields are the command, the typed text,
    // the voice index -1 and the slider's -3.
    EXPECT_EQ(on(sent, "306"), (QList<QByteArray>{"TestTTSSay\\r\\nHello there\\r\\n-1\\r\\n-3", "StopSay"}));
    EXPECT_EQ(on(sent, "305"), QList<QByteArray>{});
    EXPECT_EQ(on(sent, "308"), QList<QByteArray>{});
}

TEST_F(frmPropertiesOkTest, TheCloseBoxWaitsWhileOkIsAtWork)
{
    ChannelListener listener(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmProperties& form = loaded();
    form.show();
    form.ptnOff->setChecked(true);
    form.cmbModemDev->setCurrentText(u"Line B"_s);
    // Pressed during the first pause of the line change.
    bool pleaseWaitShown = false;
    // Runs at the first event-loop turn inside OK, while OK waits between its line commands.
    QTimer::singleShot(0, &form, [&] {
        pleaseWaitShown = form.lblPleaseWait->isVisible();
        form.close();
    });
    pressOk(form);
    EXPECT_TRUE(pleaseWaitShown);
    EXPECT_TRUE(form.isHidden());
    // Closing mid-OK still leaves OK enabled once the steps end.
    EXPECT_TRUE(form.cmdOK->isEnabled());
    m_expectedHint = 4;
    const QList<QByteArray> sent = sentSinceLastLook(listener);
    // Closing did not cut the steps short: OFF, ON, OFF and GetTTSProp all went out.
    EXPECT_EQ(on(sent, "308"), (QList<QByteArray>{"OFF", "ON", "OFF", "GetTTSProp"}));
    // The Off choice was still stored as line state 1.
    EXPECT_EQ(settings(kLineStat).getString(u"cmbLineStat"_s), u"1");
}

TEST_F(frmPropertiesOkTest, RunAsAServiceSwitchesTheServiceProgram)
{
    ChannelListener listener(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    const struct {
        const char* what;
        bool runsAfterInstall;
        Qt::CheckState box;
        QStringList calls;
        QList<QByteArray> on305;
        QString stored;
    } rows[] = {
        {"ticked", true, Qt::Checked, {u"install"_s}, {"UNLOAD"}, u"1"_s},
        {"ticked again: in service mode already", true, Qt::Checked, {}, {}, u"1"_s},
        {"cleared", true, Qt::Unchecked, {u"uninstall"_s, u"start -gc"_s}, {}, u"0"_s},
        // Nothing would watch the line: the plain process comes back, and the
        // stored "1" retries at the next start.
        {"ticked, the service does not run", false, Qt::Checked, {u"install"_s, u"start -gc"_s}, {"UNLOAD"},
            u"1"_s},
    };
    frmProperties& form = loaded();
    // The box must be on show for its check state to matter to the user.
    ASSERT_FALSE(form.ChkRunAsProc->isHidden());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        service.calls.clear();
        service.runsAfterInstall = row.runsAfterInstall;
        // When the service will not run after install, service mode is cleared to match.
        if (!row.runsAfterInstall)
            service.mode = false;
        form.ChkRunAsProc->setCheckState(row.box);
        pressOk(form);
        EXPECT_EQ(service.calls, row.calls);
        // One more line for the GetTTSProp that each OK sends on 308.
        m_expectedHint = row.on305.size() + 1;
        EXPECT_EQ(on(sentSinceLastLook(listener), "305"), row.on305);
        EXPECT_EQ(stored(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s), row.stored);
    }
}

// The switch reports back when systemd is done: what follows it (the check
// whether the service runs, the plain process's restart) waits for that,
// however long it takes, and the window stays free meanwhile.
TEST_F(frmPropertiesOkTest, RunAsAServiceWaitsForTheSwitchToReportBack)
{
    // The link's endpoint: install first unloads the plain process there.
    ChannelListener listener(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    const struct {
        const char* what;
        bool modeBefore;
        Qt::CheckState box;
        QStringList calls;
    } rows[] = {
        {"ticked, the service does not run", false, Qt::Checked, {u"install"_s, u"start -gc"_s}},
        {"cleared", true, Qt::Unchecked, {u"uninstall"_s, u"start -gc"_s}},
    };
    frmProperties& form = loaded();
    service.runsAfterInstall = false;
    // holdAnswers keeps the switch's reply back until answer(), so the test can check what waits
    // for it.
    service.holdAnswers = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        service.calls.clear();
        service.mode = row.modeBefore;
        form.ChkRunAsProc->setCheckState(row.box);
        // Calls the click handler directly; it returns while the switch is still pending.
        form.cmdOK_Click();
        ASSERT_TRUE(waitUntil([&] { return bool(service.pending); }));
        // Far past every pause of the steps after it.
        for (int turn = 0; turn < 5; ++turn) {
            // Each turn moves the fake clock 10 s and lets timers run, 50 s in all.
            clock.advance(10000);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(form.IsOkRunning());
        // Only the first call, install or uninstall, has run; the restart is held back until the
        // reply.
        EXPECT_EQ(service.calls, QStringList{row.calls.first()});
        // Releasing the reply lets the remaining steps run to the end.
        service.answer();
        ASSERT_TRUE(waitUntil([&] { return !form.IsOkRunning(); }));
        EXPECT_EQ(service.calls, row.calls);
    }
}

TEST_F(frmPropertiesOkTest, RunAsAServiceWithoutTheServiceOnlyStoresTheChoice)
{
    frmProperties& form = loaded();
    form.ChkRunAsProc->setCheckState(Qt::Checked);
    // This test has no listener and makes no service calls; OK only stores the choice as "1".
    pressOk(form);
    EXPECT_EQ(service.calls, QStringList{});
    EXPECT_EQ(stored(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s), u"1");
}

// OK returns at once; each command waits for the pause before it on the
// clock, from the event loop, in the order the window always kept.
TEST_F(frmPropertiesOkTest, OkStepsThroughItsPausesOnTheClockWithoutWaitingInside)
{
    // Line state 0 stored, so choosing Off must change it to 1 later in the steps.
    store(kLineStat, u"cmbLineStat"_s, u"0"_s);
    ChannelListener listener(env, {u"305"_s, u"306"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmProperties& form = loaded();
    form.show();
    form.OpenPage(2);
    form.ptnOff->setChecked(true);
    // Chosen as a person does: the stored line is none of the two listed.
    QTest::keyClick(form.cmbModemDev, Qt::Key_End);
    ASSERT_EQ(form.cmbModemDev->currentText(), u"Line B"_s);
    // With auto-advance off, the clock only moves when the test advances it.
    clock.setAutoAdvance(false);
    form.cmdOK_Click();
    EXPECT_TRUE(form.IsOkRunning());
    EXPECT_TRUE(form.lblPleaseWait->isVisible());
    EXPECT_FALSE(form.cmdOK->isEnabled());
    // OK returned without the clock moving, so it waited on nothing inside.
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(stored(kLineStat, u"cmbLineStat"_s), u"0") << "the line state waits for its turn";
    EXPECT_EQ(stored(u"Properties\\TabDevices"_s, u"cmbModemDev"_s), u"Line B") << "the settings are not";
    // 1 s after OFF comes ON, 1 s later the half-second before the line state.
    for (const qint64 step : {1000, 1000, 499}) {
        clock.advance(step);
        QCoreApplication::processEvents();
        // After 2499 ms in all, the line state still waits.
        EXPECT_EQ(stored(kLineStat, u"cmbLineStat"_s), u"0") << "at " << clock.elapsedMs();
    }
    // The last millisecond brings the total to 2500 ms, when the line state is stored.
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return stored(kLineStat, u"cmbLineStat"_s) == u"1"; }));
    EXPECT_TRUE(form.IsOkRunning());
    EXPECT_TRUE(form.isVisible());
    // Another 500 ms ends OK, which hides the window and enables OK again.
    clock.advance(500);
    ASSERT_TRUE(waitUntil([&] { return !form.IsOkRunning(); }));
    EXPECT_TRUE(form.isHidden());
    EXPECT_TRUE(form.cmdOK->isEnabled());
    EXPECT_FALSE(form.lblPleaseWait->isVisible());
    m_expectedHint = 4;
    EXPECT_EQ(on(sentSinceLastLook(listener), "308"), (QList<QByteArray>{"OFF", "ON", "OFF", "GetTTSProp"}));
}

// OK with the settings store on a full disk: said once, with the reason;
// nothing of it stored, and the window's steps still end.
TEST_F(frmPropertiesOkTest, OkOnAFullDiskStoresNothingAndSaysWhy)
{
    ScriptedDialogs& dialogs = services.dialogs;
    const QString folder = env.registryFolder();
    QMap<QString, QByteArray> before;
    // Snapshots every file of the settings store, hidden ones included, before the disk is filled.
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile in(file.filePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        before.insert(file.fileName(), in.readAll());
    }
    FullDisk disk(folder, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    // Rereads the snapshot's files. A file that can no longer be opened reads as "missing", so a
    // deleted file also fails the comparison.
    const auto current = [&] {
        QMap<QString, QByteArray> now;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QFile in(folder + u'/' + it.key());
            now.insert(it.key(), in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("missing"));
        }
        return now;
    };
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile out(folder + u'/' + it.key());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(it.value()), it.value().size());
    }
    frmProperties& form = reload();
    form.show();
    // The box is flipped from whatever it loaded, so the change is a real edit whatever the stored
    // value.
    const bool logSys = !form.chkLogSys->isChecked();
    form.chkLogSys->setChecked(logSys);
    form.txtlNumOfItemsInLast->setText(u"12"_s);
    form.OpenPage(2);
    form.ptnAuto->setChecked(true);
    // The disk is filled only after the edits, so only OK's writes meet the full disk.
    ASSERT_TRUE(disk.fill());
    pressOk(form);
    // Nothing after the store acts on settings that were not stored.
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    EXPECT_TRUE(dialogs.messageRequests.constFirst().text.contains(u"No space left on device"_s))
        << dialogs.messageRequests.constFirst().text.toStdString();
    // Every file holds the same bytes as before OK.
    EXPECT_TRUE(current() == before);
    // The window stays with what was chosen, ready for another OK.
    EXPECT_FALSE(form.isHidden());
    EXPECT_EQ(form.chkLogSys->isChecked(), logSys);
    EXPECT_EQ(form.txtlNumOfItemsInLast->text(), u"12");
    EXPECT_TRUE(form.ptnAuto->isChecked());
    EXPECT_TRUE(form.cmdOK->isEnabled());
    EXPECT_TRUE(form.cmdCancel->isEnabled());
    EXPECT_FALSE(form.lblPleaseWait->isVisible());
}

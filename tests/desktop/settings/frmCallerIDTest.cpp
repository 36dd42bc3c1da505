/*
 * Tests the caller ID settings window against a fake modem on a pseudo-terminal, reached through a
 * recording TelephonyControl. SetUp must start the modem before its link becomes the "Modem"
 * line's port. A second line, "No port", has an empty port, and the control is then installed as
 * the telephony device that each window looks lines up in. Tests open a window with open(), or
 * with tested(), which switches to AT mode, sets a scenario and presses Test; they then compare
 * the report, the commands the modem received, the recorded line actions, the scenario file and
 * the stored mode. The last tests check that the earlier line state goes out over channel 308,
 * exactly once, however the window ends.
 */
#include "desktop/settings/frmCallerID.h"

#include "platform/FakeModem.h"
#include "platform/SystemSerialPort.h"
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Named lines with the serial port each reports; records what was done to
// them, in order.
class PortLines final : public TelephonyControl {
public:
    // One line the window can find by name. An empty port stands for a line that reports no serial
    // port.
    struct Line {
        QString name;
        QString port;
    };
    // The index in this list is the value CurrentLine() returns, so a line's position decides the
    // number recorded in its "open" action.
    QList<Line> lines;
    // Only LineOpen, LineDrop and LineShutdown append here, so tests can compare the exact
    // sequence of line actions.
    QStringList actions;

    qint32 Initialize() override { return 0; }
    QString ErrorText(qint32) const override { return {}; }
    qint32 DeviceCount() const override { return qint32(lines.size()); }
    // caps is reset before the range check, so an index outside the list returns BadDevice with an
    // empty name rather than a stale one.
    qint32 GetDeviceCaps(DeviceCaps& caps) const override
    {
        caps = DeviceCaps();
        if (CurrentLine() < 0 || CurrentLine() >= lines.size())
            return LineResult::BadDevice;
        caps.DeviceName = lines.at(CurrentLine()).name;
        return LineResult::Ok;
    }
    bool IsLineOpen() const override { return false; }
    qint32 LineOpen(qint32 privileges, qint32 media) override
    {
        // Records the current line index with the privileges and media passed in; for the first
        // line the expected entry is "open 0 2 16".
        actions << u"open %1 %2 %3"_s.arg(CurrentLine()).arg(privileges).arg(media);
        return LineResult::Ok;
    }
    qint32 LineClose() override { return LineResult::Ok; }
    qint32 LineShutdown() override
    {
        actions << u"shutdown"_s;
        return LineResult::Ok;
    }
    QString GetDeviceID(qint32 deviceClass) const override
    {
        // Any device class other than SerialPort gets an empty string, as does a line whose port
        // is empty. The window then reports the device as one that may not support AT commands.
        if (deviceClass != LineDeviceClass::SerialPort || CurrentLine() >= lines.size())
            return {};
        return lines.at(CurrentLine()).port;
    }
    // Dialling and answering report NotOpen and record nothing, so they never show up in actions.
    qint32 LineDial(const QString&) override { return LineResult::NotOpen; }
    qint32 LineAnswer() override { return LineResult::NotOpen; }
    qint32 LineDrop() override
    {
        actions << u"drop"_s;
        return LineResult::Ok;
    }
    bool IsCallConnected() const override { return false; }
};

// The window over a fake modem on a pseudo-terminal, reached through the
// real serial port; the line "Modem" reports the modem's link as its port.
class frmCallerIDTest : public PropertiesFixture {
protected:
    // The base setup runs first; a fatal failure there stops this SetUp before the modem starts.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PropertiesFixture::SetUp());
        // The link sits under the runtime base, so each test gets its own path.
        m_link = env.runtimeBase() + u"/modem"_s;
        QString error;
        // If the fake modem fails to start, the test stops here and prints the reason the modem
        // gave.
        ASSERT_TRUE(fake.start(m_link, &error)) << error.toStdString();
        lines.lines = {{u"Modem"_s, m_link}, {u"No port"_s, QString()}};
        // Every window opened afterwards asks this object about lines. It is a fixture member, so
        // it lives as long as the windows a test makes.
        devices.tapi = &lines;
    }

    // Open(line) looks the line up by its exact name before the window is returned, so the port
    // and the report header already exist when a test inspects them.
    std::unique_ptr<frmCallerID> open(const QString& line = u"Modem"_s, QWidget* owner = nullptr)
    {
        auto window = std::make_unique<frmCallerID>(state, &client, owner);
        window->Open(line);
        return window;
    }

    // A window in AT mode whose Test played the scenario.
    std::unique_ptr<frmCallerID> tested(const QString& scenario)
    {
        auto window = open();
        // Index 1 of the mode list is AT mode, the mode that enables the scenario box and the Test
        // button.
        window->cmbCallerIDMode->setCurrentIndex(1);
        window->SetScenarioText(scenario);
        window->cmdTestATCommand->click();
        return window;
    }

    QByteArray header() const
    {
        // The report's opening for the "Modem" line: the device name, then the port path, each
        // ended by CR LF.
        return "Results for - Device Name: Modem\r\nPort: " + m_link.toUtf8() + "\r\n";
    }
    QString scenarioPath() const { return env.programFolder() + u"/AT_Commands_Scenario.txt"_s; }
    QByteArray scenarioFile() const
    {
        QFile file(scenarioPath());
        // "<missing>" lets a test tell a file that does not exist apart from one that exists and
        // is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void writeScenario(const QByteArray& bytes)
    {
        QFile file(scenarioPath());
        // ASSERT_TRUE only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString m_link;
    FakeModem fake;
    PortLines lines;
};

TEST_F(frmCallerIDTest, OpeningAsksEveryLineOfTheChosenNameForItsPort)
{
    const struct {
        const char* what;
        QString line;
        QString port;
        QByteArray report;
        QStringList actions;
    } rows[] = {
        {"a modem line", u"Modem"_s, u"<link>"_s, "<header>", {u"open 0 2 16"_s, u"drop"_s, u"shutdown"_s}},
        {"a line without a port", u"No port"_s, {},
            "Results for - Device Name: No port\r\nThis device may not support AT-Commands\r\n",
            {u"open 1 2 16"_s, u"drop"_s, u"shutdown"_s}},
        {"no line of that name", u"Nowhere"_s, {}, "", {}},
        // Names are compared exactly.
        {"another case", u"modem"_s, {}, "", {}},
    };
    // "<link>" and "<header>" are placeholders, because the real link path is only known after
    // SetUp. They are swapped for m_link and header() in the checks below.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The actions log persists across windows, so it is cleared for each row. A line that is
        // found is opened, dropped and shut down during Open. A name that matches nothing records
        // no action and leaves an empty report.
        lines.actions.clear();
        auto window = open(row.line);
        EXPECT_EQ(window->sPortPath, row.port == u"<link>" ? m_link : row.port);
        EXPECT_EQ(window->Report(), row.report == "<header>" ? header() : row.report);
        EXPECT_EQ(lines.actions, row.actions);
    }
}

TEST_F(frmCallerIDTest, TestSendsTheCommandLinesInOrderEachAfterTheLastAnswer)
{
    // The fake answers ERROR to this one command, so the test can show the queue moving past a
    // refusal.
    fake.setErrorCommands({u"AT+VCID=1"_s});
    // The comment line (starting with ') and the empty line produce no commands, so exactly three
    // are sent.
    auto window = tested(u"' caller ID on\r\n\r\nATZ\r\nAT+VCID=1\r\n AT&F "_s);
    ASSERT_TRUE(waitUntil([&] { return window->ATCommands().isEmpty(); })) << window->Report().toStdString();
    // A refused command is passed over; blanks around one are sent as written.
    EXPECT_EQ(fake.commands(), (QStringList{u"ATZ"_s, u"AT+VCID=1"_s, u" AT&F "_s}));
    // Each command's echo ends in CR, and the modem's answer follows as CR LF, then OK or ERROR,
    // then CR LF. The report appends both verbatim after the header.
    EXPECT_EQ(window->Report(), header() + "ATZ\r\r\nOK\r\nAT+VCID=1\r\r\nERROR\r\n AT&F \r\r\nOK\r\n");
    // After the last command, answers send nothing more.
    ASSERT_TRUE(fake.sendRaw("\r\nOK\r\n"));
    // staysFalse watches for 200 ms; a fourth command in that time would mean an answer after an
    // empty queue still sends something.
    EXPECT_TRUE(staysFalse([&] { return fake.commands().size() > 3; }, 200));
    // The finished test leaves the port open, so a later call's lines can still reach the report.
    EXPECT_TRUE(window->PortOpen());
}

TEST_F(frmCallerIDTest, OnlyAnOkOrErrorAfterOneCharacterSendsTheNextCommand)
{
    const struct {
        const char* what;
        QByteArray answer;
        bool next;
    } rows[] = {
        {"OK", "\r\nOK\r\n", true},
        {"ERROR", "\r\nERROR\r\n", true},
        {"OK with nothing in front", "OK\r\n", false},
        {"lower case", "\r\nok\r\n", false},
        {"DLE and the next character stay out of the line", "\r\n\x10XOK\r\n", true},
        {"RING", "\r\nRING\r\n", false},
        {"a caller-ID line", "\r\nNMBR = 5551234\r\n", false},
    };
    // Silent: the modem only echoes, so the answer is the one sent here.
    fake.setSilentCommands({u"ATZ"_s, u"ATI"_s});
    // The fake is not reset between rows, so its command count grows. Each row measures against
    // the count taken before its own window sends anything.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const qsizetype before = fake.commands().size();
        auto window = tested(u"ATZ\r\nATI"_s);
        // With ATZ silent, the report ending in its echo shows that ATZ went out and that nothing
        // has answered it yet.
        ASSERT_TRUE(waitUntil([&] { return window->Report().endsWith("ATZ\r"); }))
            << window->Report().toStdString();
        ASSERT_TRUE(fake.sendRaw(row.answer));
        const QByteArray echoAndAnswer = QByteArray("ATZ\r").append(row.answer);
        ASSERT_TRUE(waitUntil([&] { return window->Report().contains(echoAndAnswer); }))
            << window->Report().toStdString();
        // An accepted answer sends ATI, so the count rises by 2 from before. Otherwise only ATZ
        // was sent, and the count must stay at before + 1 for 200 ms.
        if (row.next)
            EXPECT_TRUE(waitUntil([&] { return fake.commands().size() == before + 2; }));
        else
            EXPECT_TRUE(staysFalse([&] { return fake.commands().size() != before + 1; }, 200));
        // The queue shrinks from 2 to 1 only when the answer to ATZ is accepted; with a rejected
        // answer both commands stay queued.
        EXPECT_EQ(window->ATCommands().size(), row.next ? 1 : 2);
    }
}

TEST_F(frmCallerIDTest, TheReportKeepsTheDialogueByteForByte)
{
    auto window = tested(u"ATZ"_s);
    ASSERT_TRUE(waitUntil([&] { return window->ATCommands().isEmpty(); }));
    const QByteArray call = "\r\nRING\r\n\r\nDATE = 1210\r\n\x10X\r\nNMBR = 5551234\r\n\r\nRING\r\n";
    ASSERT_TRUE(fake.sendRaw(call));
    // The 10 extra bytes are the first command's exchange: "ATZ\r" (4) + "\r\n" (2) + "OK" (2) +
    // "\r\n" (2).
    ASSERT_TRUE(waitUntil([&] { return window->Report().size() >= header().size() + 10 + call.size(); }));
    EXPECT_EQ(window->Report(), header() + "ATZ\r\r\nOK\r\n" + call);
    // The box shows it, line by line, the DLE as its picture.
    EXPECT_TRUE(window->txtReport->toPlainText().endsWith(u"\n\u2410X\nNMBR = 5551234\n\nRING\n"_s))
        << window->txtReport->toPlainText().toStdString();
    // The cursor sits at the end of the text, so the box follows the newest lines.
    EXPECT_EQ(window->txtReport->textCursor().position(), window->txtReport->toPlainText().size());
    // Clear empties both the stored report and the box showing it.
    window->cmdClearResults->click();
    EXPECT_TRUE(window->Report().isEmpty());
    EXPECT_TRUE(window->txtReport->toPlainText().isEmpty());
}

TEST_F(frmCallerIDTest, ASecondTestRebuildsTheQueueAndOpensThePortAgain)
{
    // With ATZ silent, the first Test stays waiting on its first command when the second Test
    // starts.
    fake.setSilentCommands({u"ATZ"_s});
    auto window = tested(u"ATZ\r\nATI"_s);
    ASSERT_TRUE(waitUntil([&] { return fake.commands().size() == 1; }));
    // The new scenario replaces the old queue: ATI from the first scenario is never sent.
    window->SetScenarioText(u"' only this\r\nAT+VCID=1"_s);
    window->cmdTestATCommand->click();
    ASSERT_TRUE(waitUntil([&] { return fake.commands().size() == 2; }));
    EXPECT_EQ(fake.commands().last(), u"AT+VCID=1"_s);
    ASSERT_TRUE(waitUntil([&] { return window->ATCommands().isEmpty(); }));
    EXPECT_TRUE(window->Report().endsWith("AT+VCID=1\r\r\nOK\r\n")) << window->Report().toStdString();
    // The report has no "port already open" message, so the second Test did not collide with the
    // port the first one had opened.
    EXPECT_FALSE(window->Report().contains("Unable to connect"));
}

TEST_F(frmCallerIDTest, AScenarioOfCommentsAndEmptyLinesOpensNothing)
{
    auto window = tested(u"' one\r\n\r\n'ATZ"_s);
    // With no command to send, the port is never opened and the report holds only the header.
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(window->Report(), header());
    // The port was left free: another opens it.
    SystemSerialPort other;
    EXPECT_TRUE(other.open(m_link).ok());
}

TEST_F(frmCallerIDTest, OpenFailuresAreReportedOnceBetweenLineEnds)
{
    // A helper process holds the device, as another program would.
    QProcess holder;
    // flock takes an exclusive lock on the device and keeps it while the shell sleeps for up to 60
    // seconds.
    holder.start(u"flock"_s, {u"-x"_s, u"-o"_s, fake.devicePath(), u"-c"_s, u"echo held; exec sleep 60"_s});
    ASSERT_TRUE(holder.waitForStarted());
    // The probe is polled until it sees Busy, so the window is only tested once the helper really
    // holds the device.
    ASSERT_TRUE(waitUntil([&] {
        SystemSerialPort probe;
        return probe.open(m_link).code == SerialPortResult::Busy;
    }));
    {
        auto window = tested(u"ATZ"_s);
        EXPECT_EQ(window->Report(),
            header()
                + "\r\nThe device already open - 8012\r\nMake sure other application doesn't use the "
                  "device.\r\n");
        // When the open fails, nothing is written to the modem.
        EXPECT_TRUE(fake.commands().isEmpty());
    }
    holder.kill();
    holder.waitForFinished();

    {
        // Open in this program already.
        SystemSerialPort first;
        // The killed holder's lock goes with its process, not with the wait.
        ASSERT_TRUE(waitUntil([&] { return first.open(m_link).ok(); }));
        auto window = tested(u"ATZ"_s);
        // A port already open in this program gives a different message from one held by another
        // process.
        EXPECT_EQ(window->Report(), header() + "\r\nUnable to connect to modem, port already open.\r\n");
    }

    const struct {
        const char* what;
        QString line;
        QByteArray report;
    } noPort[] = {
        {"a line without a port", u"No port"_s,
            "Results for - Device Name: No port\r\nThis device may not support AT-Commands\r\n"},
        // No line of the name: no port either, and no other device tried.
        {"no line of the name", u"Nowhere"_s, ""},
    };
    for (const auto& row : noPort) {
        SCOPED_TRACE(row.what);
        auto window = open(row.line);
        window->cmbCallerIDMode->setCurrentIndex(1);
        window->SetScenarioText(u"ATZ"_s);
        window->cmdTestATCommand->click();
        // Both rows append the same message, ending after the colon because the port path is
        // empty. The prefix shows whether a line was found.
        EXPECT_EQ(window->Report(), row.report + "\r\n8002 The port does not exist: \r\n");
        EXPECT_FALSE(window->PortOpen());
    }
    // Across every failure in this test, no command reached the modem.
    EXPECT_TRUE(fake.commands().isEmpty());
}

TEST_F(frmCallerIDTest, ScenarioFileReadsBackWhatOkWrote)
{
    const struct {
        const char* what;
        QString box;
        QByteArray file;
        QString readBack;
    } rows[] = {
        {"empty box", {}, "AT\r\n", {}},
        {"without a final line end", u"ATZ\r\nAT+VCID=1"_s, "ATZ\r\nAT+VCID=1\r\n", u"ATZ\r\nAT+VCID=1"_s},
        {"with a final line end", u"ATZ\r\nAT+VCID=1\r\n"_s, "ATZ\r\nAT+VCID=1\r\n\r\n",
            u"ATZ\r\nAT+VCID=1\r\n"_s},
        {"comments and blanks kept", u"' Zoë's modem\r\n\r\n ATZ "_s, "' Zo\xc3\xab's modem\r\n\r\n ATZ \r\n",
            u"' Zoë's modem\r\n\r\n ATZ "_s},
        // Two characters or fewer leave the box empty.
        {"two characters", u"AB"_s, "AB\r\n", {}},
    };
    // Each row writes with one window, then reads back with a fresh one. The inner scope destroys
    // the writer before the reader opens.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        {
            auto window = open();
            window->SetScenarioText(row.box);
            window->cmdOK->click();
        }
        EXPECT_EQ(scenarioFile(), row.file);
        auto again = open();
        EXPECT_EQ(again->ScenarioText(), row.readBack);
    }
}

TEST_F(frmCallerIDTest, ScenarioFileIsReadWithAnyLineEndAndMadeWhenMissing)
{
    // The file mixes LF, a lone CR and no final line end; the box shows each line ended by CR LF,
    // with no line end after the last line.
    ASSERT_NO_FATAL_FAILURE(writeScenario("ATZ\nATI\rAT&F"));
    EXPECT_EQ(open()->ScenarioText(), u"ATZ\r\nATI\r\nAT&F"_s);

    ASSERT_TRUE(QFile::remove(scenarioPath()));
    // A missing file opens as an empty box and is created empty: the read returns no bytes, not
    // "<missing>".
    EXPECT_TRUE(open()->ScenarioText().isEmpty());
    EXPECT_EQ(scenarioFile(), QByteArray());

    // Cancel writes nothing.
    ASSERT_NO_FATAL_FAILURE(writeScenario("ATZ\r\n"));
    // "0" stores AT mode, so the switch to index 0 below is a real change that Cancel must throw
    // away.
    store(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s, u"0"_s);
    auto window = open();
    window->SetScenarioText(u"ATI"_s);
    window->cmbCallerIDMode->setCurrentIndex(0);
    window->cmdCancel->click();
    EXPECT_EQ(scenarioFile(), "ATZ\r\n");
    EXPECT_EQ(stored(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s), u"0"_s);
}

TEST_F(frmCallerIDTest, TheStoredModeSelectsTheListAndEnablesTheTestArea)
{
    const struct {
        QString stored;
        int item;
    } rows[] = {{u"1"_s, 0}, {u"0"_s, 1}, {QString(), 1}, {u" 1"_s, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.toStdString());
        store(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s, row.stored);
        auto window = open();
        EXPECT_EQ(window->cmbCallerIDMode->currentIndex(), row.item);
        EXPECT_EQ(window->cmbCallerIDMode->count(), 2);
        EXPECT_EQ(window->cmbCallerIDMode->itemText(0), u"#617"_s);
        const bool atMode = row.item == 1;
        // These are the AT-mode controls. They are enabled only when item 1 is chosen.
        for (QWidget* widget : std::initializer_list<QWidget*>{window->lblExplain, window->lblATCommands,
                 window->txtScenario, window->cmdClearResults, window->cmdTestATCommand, window->txtReport})
            EXPECT_EQ(widget->isEnabled(), atMode) << widget->objectName().toStdString();
        // The tip is hidden and the frame shape is NoFrame exactly when the first item is chosen.
        EXPECT_EQ(window->lblTip->isHidden(), !atMode);
        EXPECT_EQ(window->Shape1->frameShape() == QFrame::NoFrame, !atMode);
        // Changing the mode applies it at once.
        window->cmbCallerIDMode->setCurrentIndex(atMode ? 0 : 1);
        EXPECT_EQ(window->txtScenario->isEnabled(), !atMode);
    }
}

// Only "1" is the line device's caller ID to the service. An untouched OK
// keeps the mode as it was stored (or missing); a mode chosen is stored.
TEST_F(frmCallerIDTest, AnUntouchedOkKeepsTheStoredMode)
{
    const QString group = u"Properties\\TabDevices\\CallerID"_s;
    const struct {
        std::optional<QString> stored; // nullopt: missing
        int item;
    } rows[] = {{u"1"_s, 0}, {u"0"_s, 1}, {std::nullopt, 1}, {QString(), 1}, {u" 1"_s, 1}, {u"01"_s, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored.value_or(u"(missing)"_s).toStdString());
        if (row.stored)
            store(group, u"Tapi"_s, *row.stored);
        else
            (void)settings(group).DeleteValue(u"Tapi"_s);
        const QByteArray before = env.storeBytes();
        auto window = open();
        EXPECT_EQ(window->cmbCallerIDMode->currentIndex(), row.item);
        window->cmdOK->click();
        // Comparing the whole store byte for byte shows that OK wrote nothing when nothing was
        // touched.
        EXPECT_EQ(env.storeBytes(), before);
        auto again = open();
        // Flipping the item and pressing OK does store a value. Item 0 stores "1" and item 1
        // stores "0".
        again->cmbCallerIDMode->setCurrentIndex(1 - row.item);
        again->cmdOK->click();
        EXPECT_EQ(stored(group, u"Tapi"_s), row.item == 0 ? u"0" : u"1");
    }
}

TEST_F(frmCallerIDTest, OkStoresTheModeAndTheScenarioInEitherMode)
{
    for (const int item : {0, 1}) {
        SCOPED_TRACE(item);
        auto window = open();
        window->cmbCallerIDMode->setCurrentIndex(item);
        window->SetScenarioText(item == 0 ? u"ATZ0"_s : u"ATZ1"_s);
        window->cmdOK->click();
        // The mode is stored inverted, as above. The scenario file gets the box's text plus CR LF
        // in both modes.
        EXPECT_EQ(stored(u"Properties\\TabDevices\\CallerID"_s, u"Tapi"_s), item == 0 ? u"1"_s : u"0"_s);
        EXPECT_EQ(scenarioFile(), item == 0 ? "ATZ0\r\n" : "ATZ1\r\n");
    }
}

TEST_F(frmCallerIDTest, ClosingSendsTheEarlierLineStateBackOnce)
{
    const struct {
        bool autoMode;
        bool lineOff;
        QByteArray sent;
    } rows[] = {
        {false, false, "308 ON"},
        {false, true, "308 OFF"},
        {true, false, "308 AUTO\\r\\n16:00\\r\\n08:00"},
    };
    // The listener collects every line on channel 308 for the whole test, so `seen` marks where
    // each row's lines begin.
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    state.sTimeOn = u"16:00"_s;
    state.sTimeOff = u"08:00"_s;
    RecordingWindows windows;
    frmProperties properties(state, &client, windows);
    qsizetype seen = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent.toStdString());
        state.bAutoMode = row.autoMode;
        state.bLineOff = row.lineOff;
        // Over the properties window, as its button opens it.
        auto window = open(u"Modem"_s, &properties);
        // The open-time actions are cleared, so only the ones recorded on closing are compared.
        lines.actions.clear();
        window->cmbCallerIDMode->setCurrentIndex(1);
        window->SetScenarioText(u"ATZ"_s);
        window->cmdTestATCommand->click();
        ASSERT_TRUE(waitUntil([&] { return window->ATCommands().isEmpty(); }));
        // Inside the first pause: the buttons are off, and the close box
        // or Escape pressed then does nothing more.
        QList<bool> enabledInPause;
        // A zero-delay timer runs inside the event processing of the closing's pause, which the
        // Cancel click below enters. That lets it capture the buttons and try a second close and a
        // second Escape in the middle of it.
        QTimer::singleShot(0, window.get(), [&] {
            enabledInPause = {properties.cmdOK->isEnabled(), properties.cmdCancel->isEnabled(),
                window->cmdOK->isEnabled(), window->cmdCancel->isEnabled()};
            window->close();
            window->reject();
        });
        window->cmdCancel->click();
        ASSERT_TRUE(waitUntil([&] { return window->Unloaded(); }));
        // All four buttons, in both windows, are off during the pause. The properties window's
        // buttons come back once the window has unloaded.
        EXPECT_EQ(enabledInPause, (QList<bool>{false, false, false, false}));
        EXPECT_TRUE(properties.cmdOK->isEnabled());
        EXPECT_TRUE(properties.cmdCancel->isEnabled());
        EXPECT_FALSE(window->PortOpen());
        EXPECT_EQ(lines.actions, (QStringList{u"drop"_s, u"shutdown"_s}));
        // MARK is sent after the window ends. Seeing it third shows the earlier state was sent
        // exactly once before it, with nothing extra.
        client.udiOut.Send(u"MARK"_s);
        const QList<QByteArray> expected{"308 OFF", row.sent, "308 MARK"};
        const QList<QByteArray> got = listener.waitForLines(seen + expected.size());
        EXPECT_EQ(got.mid(seen), expected);
        // The next row compares only the lines that arrive after this point.
        seen = got.size();
    }
    // The port is free for the service again.
    SystemSerialPort after;
    // After the last row the port can be opened by another opener, so every window released it.
    EXPECT_TRUE(after.open(m_link).ok());
}

// However the window ends, the line it switched off is given back, once: a
// window destroyed without its closing steps (a screenshot run, the
// program's end) still gives it back.
TEST_F(frmCallerIDTest, EveryEndOfTheWindowGivesTheLineBackOnce)
{
    const struct {
        const char* end;
        // Each row ends the window one way. The last two destroy it through reset(), which leaves
        // the pointer null.
        std::function<void(std::unique_ptr<frmCallerID>&)> close;
    } rows[] = {
        {"OK", [](auto& window) { window->cmdOK->click(); }},
        {"Cancel", [](auto& window) { window->cmdCancel->click(); }},
        {"the close box", [](auto& window) { window->close(); }},
        {"Escape", [](auto& window) { window->reject(); }},
        {"destroyed while open", [](auto& window) { window.reset(); }},
        {"destroyed inside the closing's pause",
            [](auto& window) {
                // Cancel starts the closing, and the reset destroys the window before that
                // closing's pause has finished.
                window->cmdCancel->click();
                window.reset();
            }},
    };
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    qsizetype seen = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.end);
        state.bAutoMode = false;
        state.bLineOff = false;
        auto window = open();
        window->show();
        row.close(window);
        // Rows that keep the window wait for it to unload; the rows that destroyed it skip the
        // wait.
        if (window) {
            ASSERT_TRUE(waitUntil([&] { return window->Unloaded(); }));
        }
        window.reset();
        client.udiOut.Send(u"MARK"_s);
        // Every ending yields OFF from opening, then ON, which was the state before opening
        // because bLineOff was false, then the test's MARK.
        const QList<QByteArray> expected{"308 OFF", "308 ON", "308 MARK"};
        const QList<QByteArray> got = listener.waitForLines(seen + expected.size());
        EXPECT_EQ(got.mid(seen), expected);
        seen = got.size();
    }
}

// For review: both modes in the shipped English texts, AT mode after a test
// and a call's caller ID.
TEST_F(frmCallerIDTest, Screenshots)
{
    // The shipped English texts replace the fixture's translation, so the screenshots show real
    // captions; a return of 0 means they loaded.
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    auto tapiMode = open();
    tapiMode->cmbCallerIDMode->setCurrentIndex(0);
    tapiMode->SetScenarioText(u"ATZ\r\nAT+VCID=1"_s);
    tapiMode->show();
    EXPECT_TRUE(WidgetShots::save(tapiMode.get(), u"frmCallerID-tapi.png"_s));
    // The first window is destroyed before the AT-mode window opens the same line.
    tapiMode.reset();

    auto atMode = tested(u"' caller ID on\r\nATZ\r\nAT+VCID=1"_s);
    ASSERT_TRUE(waitUntil([&] { return atMode->ATCommands().isEmpty(); }));
    const QByteArray call
        = "\r\nRING\r\n\r\nDATE = 1210\r\nTIME = 0930\r\nNMBR = 5551234\r\nNAME = Ann Lee\r\n";
    ASSERT_TRUE(fake.sendRaw(call));
    // Waiting for the report to end with the whole call makes sure the screenshot shows every
    // caller-ID line.
    ASSERT_TRUE(waitUntil([&] { return atMode->Report().endsWith(call); }));
    atMode->show();
    EXPECT_TRUE(WidgetShots::save(atMode.get(), u"frmCallerID-at-test.png"_s));
}

} // namespace

// A scenario that cannot be saved stays in the open window, ready for
// another OK; the message says why.
TEST_F(frmCallerIDTest, OkThatCannotSaveTheScenarioKeepsTheWindowAndItsText)
{
    auto window = open();
    window->show();
    window->SetScenarioText(u"ATZ\r\nAT+VCID=1"_s);
    // A folder where the file goes: its replace fails, as root too.
    QFile::remove(scenarioPath());
    ASSERT_TRUE(QDir().mkpath(scenarioPath()));
    window->cmdOK->click();
    // Exactly one message is shown, and it names the AT scenario.
    ASSERT_EQ(services.dialogs.messageRequests.size(), 1);
    EXPECT_TRUE(services.dialogs.messageRequests.constFirst().text.contains(u"AT scenario"_s));
    EXPECT_TRUE(window->isVisible());
    // OK staying enabled shows the window did not start closing after the failed save.
    EXPECT_TRUE(window->cmdOK->isEnabled()) << "not closing";
    EXPECT_EQ(window->ScenarioText(), u"ATZ\r\nAT+VCID=1");

    // With the folder gone, the same OK now saves the text with its final CR LF.
    ASSERT_TRUE(QDir(scenarioPath()).removeRecursively());
    window->cmdOK->click();
    EXPECT_EQ(scenarioFile(), "ATZ\r\nAT+VCID=1\r\n");
    // OK turns off once the window is closing.
    EXPECT_FALSE(window->cmdOK->isEnabled()) << "closing";
    // The successful save adds no second message.
    EXPECT_EQ(services.dialogs.messageRequests.size(), 1);
}

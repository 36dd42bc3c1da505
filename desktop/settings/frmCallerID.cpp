/*
 * Lets a person choose how caller ID is detected, edit the AT-command scenario kept in a file, and
 * test that scenario against the modem's serial port, with all the modem says shown in a report
 * box. Open remembers the service's line state, sends state 1 to switch the line off, then finds
 * the line device by name and reads its serial port path. A test splits the scenario into commands
 * and sends the first; each OK or ERROR answer parsed from the received bytes drops the answered
 * command and sends the next. OK stores the mode setting and the scenario file; OK, Cancel, Escape
 * and the close box all end in Unload, which drops the line and, after one-second pauses, sends
 * the remembered state back. The destructor sends it back when the window goes without those
 * steps.
 */
#include "desktop/settings/frmCallerID.h"
#include "desktop/foundation/DialogButtons.h"

#include "common/ATScenario.h"
#include "common/ProgramPath.h"
#include "common/SettingsTransaction.h"
#include "common/SharedFile.h"
#include "common/Waits.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlModemState.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/settings/SettingsControls.h"
#include "desktop/settings/frmProperties.h"
#include "platform/Backends.h"
#include "platform/SerialPort.h"
#include "platform/TelephonyControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// A DLE byte marks the next byte as not part of a modem line.
constexpr char kDLE = 16;
constexpr char kCR = 13;
// Tenths of a second per closing step: times 100 gives 1000 ms.
constexpr qint32 kClosingPauseTenths = 10;

// Writes to standard error only while the flag is false, then sets it, so repeated failures in one
// window print once.
void sayOnce(bool& said, const QString& what)
{
    if (said)
        return;
    said = true;
    std::fprintf(stderr, "Ringvale: %s\n", what.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The report as the box shows it: line ends as lines, and other control
// characters (a DLE and what follows it, say) as their visible pictures.
QString shownReport(const QByteArray& report)
{
    // Example: "OK\r\n" becomes "OK\n", a lone CR becomes a line end, and byte 16 becomes U+2410,
    // its Unicode control picture.
    QString shown = QString::fromUtf8(report);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            c = QChar(0x2400 + c.unicode());
    }
    return shown;
}

} // namespace

frmCallerID::frmCallerID(DesktopState& state, ServiceClient* client, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_client(client)
{
    setObjectName(QStringLiteral("frmCallerID"));
    setWindowTitle(QStringLiteral("Caller ID"));
    Label1 = named(
        new QLabel(QStringLiteral("Set how the caller ID is detected: line device or AT commands."), this),
        "Label1");
    cmbCallerIDMode = named(new QComboBox(this), "cmbCallerIDMode");
    Shape1 = named(new QFrame(this), "Shape1");
    lblATCommands = named(new QLabel(QStringLiteral("AT Commands"), Shape1), "lblATCommands");
    lblExplain = named(new QLabel(QStringLiteral("One AT command per line"), Shape1), "lblExplain");
    txtScenario = named(new QPlainTextEdit(Shape1), "txtScenario");
    txtScenario->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtScenario->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtScenario->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdTestATCommand = named(new QPushButton(QStringLiteral("Test"), Shape1), "cmdTestATCommand");
    txtReport = named(new QPlainTextEdit(Shape1), "txtReport");
    txtReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtReport->setReadOnly(true);
    cmdClearResults = named(new QPushButton(QStringLiteral("Clear Results"), Shape1), "cmdClearResults");
    lblTip = named(
        new QLabel(QStringLiteral("TIP: After you Test the scenario of the AT Commands, you can make a "
                                  "call to the line and see in the Results if the Caller ID "
                                  "information has been detected."),
            Shape1),
        "lblTip");
    lblTip->setWordWrap(true);
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    auto* area = new QVBoxLayout(Shape1);
    area->addWidget(lblATCommands);
    area->addWidget(lblExplain);
    area->addWidget(txtScenario, 1);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(cmdTestATCommand);
    testRow->addStretch(1);
    testRow->addWidget(cmdClearResults);
    area->addLayout(testRow);
    area->addWidget(txtReport, 2);
    area->addWidget(lblTip);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cmbCallerIDMode);
    layout->addWidget(Shape1, 1);
    layout->addWidget(buttons);
    resize(460, 520);

    // Received bytes feed both the report and the answer parser; a later port failure is reported
    // like a failed open.
    MSComm1 = m_state.services.Backends().NewSerialPort(this);
    connect(MSComm1, &SerialPort::Received, this, &frmCallerID::MSComm1_OnComm);
    connect(MSComm1, &SerialPort::Failed, this, &frmCallerID::reportOpenFailure);

    // The combo's signals are connected only after the load, so setting its index there triggers
    // nothing; the load calls EnableByDetectionMode itself.
    Form_Load();

    connect(cmbCallerIDMode, &QComboBox::currentIndexChanged, this, &frmCallerID::EnableByDetectionMode);
    // activated fires even when the same item is chosen again, unlike currentIndexChanged.
    connect(cmbCallerIDMode, &QComboBox::activated, this, &frmCallerID::EnableByDetectionMode);
    connect(cmdTestATCommand, &QPushButton::clicked, this, &frmCallerID::cmdTestATCommand_Click);
    connect(cmdClearResults, &QPushButton::clicked, this, &frmCallerID::cmdClearResults_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmCallerID::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCallerID::cmdCancel_Click);
}

frmCallerID::~frmCallerID()
{
    // A test may have left the port open.
    if (MSComm1 && MSComm1->isOpen())
        MSComm1->close();
    // Gone without its closing steps (a screenshot run, the program's end,
    // or the end inside the closing's pauses): the line must not stay off.
    if (m_lineTaken && !m_lineGivenBack) {
        TelephonyControl& tapi = m_state.services.Devices().Tapi1();
        (void)tapi.LineDrop();
        (void)tapi.LineShutdown();
        GiveLineBack();
    }
}

// The numbered steps run in this order: right-to-left layout, the scenario file, translated
// captions, the stored mode, then the enabled controls, which depend on the mode just set.
void frmCallerID::Form_Load()
{
    // 1
    if (g_bRTL()) {
        setLayoutDirection(Qt::RightToLeft);
        cmbCallerIDMode->setLayoutDirection(Qt::RightToLeft);
        for (QLabel* label : {lblExplain, lblATCommands}) {
            label->setLayoutDirection(Qt::RightToLeft);
            label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // 2
    LoadScenarioFile();
    // 3
    const QString title = g_sTrans(616);
    if (!title.isEmpty())
        setWindowTitle(title);
    cmbCallerIDMode->clear();
    cmbCallerIDMode->addItem(g_sTrans(617));
    cmbCallerIDMode->addItem(g_sTrans(618));
    SetTranslatedText(lblExplain, 619);
    SetTranslatedText(lblATCommands, 620);
    SetTranslatedText(cmdTestATCommand, 621);
    SetTranslatedText(cmdOK, 11);
    SetTranslatedText(cmdCancel, 12);
    // 4
    // Only "1" is the line device's caller ID to the service; a value other
    // than "1" and "0" is kept until the person chooses a mode.
    const std::optional<QString> tapi = StoredSettingText(Setting::Tapi);
    // Example: stored "1" selects index 0, the line device; "0", any other text or no stored value
    // selects index 1, the AT commands.
    cmbCallerIDMode->setCurrentIndex(tapi == u"1" ? 0 : 1);
    m_keptMode.release();
    // An absent value is neither "1" nor "0" and is kept as well.
    if (tapi != u"1" && tapi != u"0")
        m_keptMode.keep(tapi, modeText());
    // 5
    EnableByDetectionMode();
}

void frmCallerID::Open(const QString& modemDev)
{
    // Auto mode wins over line-off: auto gives 2, else off gives 1, else 0.
    nLineState = m_state.bAutoMode ? 2 : (m_state.bLineOff ? 1 : 0);
    // Set before the line is switched off, so the destructor gives it back even if the steps below
    // stop midway.
    m_lineTaken = true;
    SendModemState(m_client, m_state, 1, QString(), QString());
    TelephonyControl& tapi = m_state.services.Devices().Tapi1();
    const qint32 count = tapi.DeviceCount();
    // Every device is searched, not just the first match; each matching line overwrites the
    // report's header, so the last one found is shown.
    for (qint32 i = 0; i < count; ++i) {
        tapi.setCurrentLine(i);
        DeviceCaps caps;
        (void)tapi.GetDeviceCaps(caps);
        if (caps.DeviceName != modemDev)
            continue;
        (void)tapi.LineOpen(LinePrivilege::Monitor, 16);
        sDeviceName = caps.DeviceName;
        sPortPath = tapi.GetDeviceID(LineDeviceClass::SerialPort);
        m_report = "Results for - Device Name: " + sDeviceName.toUtf8();
        if (!sPortPath.isEmpty())
            m_report += "\r\nPort: " + sPortPath.toUtf8() + "\r\n";
        else
            m_report += "\r\nThis device may not support AT-Commands\r\n";
        // Empty bytes only redraw the box with the new header.
        appendReport({});
        (void)tapi.LineDrop();
        (void)tapi.LineShutdown();
    }
}

void frmCallerID::LoadScenarioFile()
{
    // Cleared first so a failed read leaves the box empty rather than stale.
    txtScenario->clear();
    QString why;
    const std::optional<QStringList> lines = ATScenario::read(why);
    if (!lines) {
        sayOnce(m_saidRead, why);
        return;
    }
    const QString text = lines->join(QStringLiteral("\r\n"));
    // Text of two characters or fewer is not shown: a file holding just "AT" leaves the box empty.
    if (text.size() > 2)
        SetScenarioText(text);
}

bool frmCallerID::SaveScenarioFile()
{
    const std::optional<QString> path = ProgramPath::toNative(ATScenario::storedPath());
    if (!path) {
        // Only a path that cannot be converted is said on standard error; a failed write below
        // gets a message box.
        sayOnce(m_saidWrite,
            QStringLiteral("the AT scenario file cannot be written: ") + ATScenario::storedPath());
        return false;
    }
    // The file ends with a final CR LF after the last command.
    if (SharedFile::writeAtomically(*path, ScenarioText().toUtf8() + "\r\n"))
        return true;
    ShowWriteFailure(m_state.services.Dialogs(), QStringLiteral("The AT scenario file was not saved"));
    return false;
}

QString frmCallerID::ScenarioText() const
{
    QString text = txtScenario->toPlainText();
    // The text box holds plain LF line ends; the file and the command splitter take CR LF.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void frmCallerID::SetScenarioText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtScenario->setPlainText(shown);
}

void frmCallerID::EnableByDetectionMode()
{
    // Index 0 is the line device's caller ID, which needs none of the AT controls.
    const bool atCommands = cmbCallerIDMode->currentIndex() != 0;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             lblExplain, lblATCommands, txtScenario, cmdClearResults, cmdTestATCommand, txtReport})
        widget->setEnabled(atCommands);
    Shape1->setFrameShape(atCommands ? QFrame::Box : QFrame::NoFrame);
    lblTip->setVisible(atCommands);
}

void frmCallerID::FillATCommands()
{
    // Rebuilt from the box at each test, so edits since the last test are used.
    colATCommands = ATScenario::commands(ATScenario::splitLines(ScenarioText().toUtf8()));
}

void frmCallerID::cmdTestATCommand_Click()
{
    FillATCommands();
    if (colATCommands.isEmpty())
        return;
    // sPortPath comes from Open; when it is empty the port's own open error is reported.
    CommConnect(sPortPath, colATCommands.first());
}

void frmCallerID::CommConnect(const QString& port, const QString& sCommand)
{
    // A port left open by an earlier test is closed so each test starts from a fresh open.
    if (MSComm1->isOpen())
        MSComm1->close();
    // An empty path opens nothing: the port's own error says so.
    const SerialPortStatus opened = MSComm1->open(port);
    if (!opened.ok()) {
        reportOpenFailure(opened);
        return;
    }
    if (!MSComm1->isOpen()) {
        appendReport("\r\nCannot open comm port " + port.toUtf8() + "\r\n");
        return;
    }
    sendCommand(sCommand);
}

void frmCallerID::sendCommand(const QString& command)
{
    // Each command is ended with a CR, the end a modem takes for a command line.
    const SerialPortStatus sent = MSComm1->write(command.toUtf8() + kCR);
    if (!sent.ok())
        reportOpenFailure(sent);
}

void frmCallerID::reportOpenFailure(const SerialPortStatus& status)
{
    QByteArray text;
    if (status.code == SerialPortResult::AlreadyOpen)
        text = "Unable to connect to modem, port already open.";
    else if (status.code == SerialPortResult::Busy)
        text = "The device already open - " + QByteArray::number(status.code)
            + "\r\nMake sure other application doesn't use the device.";
    else
        text = QByteArray::number(status.code) + ' ' + status.text.toUtf8();
    appendReport("\r\n" + text + "\r\n");
}

bool frmCallerID::PortOpen() const
{
    return MSComm1->isOpen();
}

void frmCallerID::MSComm1_OnComm(const QByteArray& bytes)
{
    for (const char c : bytes) {
        // Every byte goes to the report, including DLE and the byte after it; only line bytes are
        // collected below.
        appendReport(QByteArray(1, c));
        if (bSkipNext) {
            bSkipNext = false;
        } else if (c == kDLE) {
            bSkipNext = true;
        } else if (c == kCR) {
            const QByteArray line = sModemLine;
            sModemLine.clear();
            HandleModemResponse(line);
        } else {
            // sModemLine persists between calls, so a line split across several Received signals
            // is joined.
            sModemLine += c;
        }
    }
}

void frmCallerID::HandleModemResponse(const QByteArray& line)
{
    if (line.isEmpty())
        return;
    // The modem answers CR LF "OK" CR LF: the LF that followed the last CR
    // is the line's first character.
    const QByteArray answer = line.mid(1, 4);
    // "ERRO" is the start of ERROR, so a failing command also moves the test on; other lines, such
    // as caller ID data, leave the queue as it is.
    if (answer != "OK" && answer != "ERRO")
        return;
    if (colATCommands.isEmpty())
        return;
    // The answered command leaves the queue; when the queue empties, the test ends.
    colATCommands.removeFirst();
    if (!colATCommands.isEmpty())
        sendCommand(colATCommands.first());
}

void frmCallerID::appendReport(const QByteArray& bytes)
{
    m_report += bytes;
    // The whole report is redrawn for each byte and scrolled to its end.
    txtReport->setPlainText(shownReport(m_report));
    txtReport->moveCursor(QTextCursor::End);
    txtReport->verticalScrollBar()->setValue(txtReport->verticalScrollBar()->maximum());
}

void frmCallerID::cmdClearResults_Click()
{
    m_report.clear();
    appendReport({});
}

QString frmCallerID::modeText() const
{
    return cmbCallerIDMode->currentIndex() == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

void frmCallerID::cmdOK_Click()
{
    // No new save once the closing steps have started.
    if (m_closing)
        return;
    if (txtScenario->toPlainText().isEmpty())
        txtScenario->setPlainText(QStringLiteral("AT"));
    SettingsTransaction change;
    StoreValue(change, Setting::Tapi, m_keptMode.orShown(modeText()));
    const bool stored = StoreSettings(m_state.services.Dialogs(), change);
    // Not saved: the window stays with the scenario as typed.
    if (!SaveScenarioFile() || !stored)
        return;
    Unload(QDialog::Accepted);
}

void frmCallerID::cmdCancel_Click()
{
    Unload(QDialog::Rejected);
}

void frmCallerID::reject()
{
    Unload(QDialog::Rejected);
}

void frmCallerID::closeEvent(QCloseEvent* event)
{
    // Set by the last closing step, just before done closes the window.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The close box runs the closing steps itself, once.
    event->ignore();
    Unload(QDialog::Rejected);
}

void frmCallerID::enableClosingButtons(bool enabled)
{
    // Opened over the properties window, whose closing waits for this one.
    if (auto* properties = qobject_cast<frmProperties*>(parentWidget())) {
        properties->cmdOK->setEnabled(enabled);
        properties->cmdCancel->setEnabled(enabled);
    }
}

// Timeline: at 0 s all closing buttons are off, the port is closed and the line dropped; at 1 s
// the line state is sent back and the properties window's buttons return; at 2 s the dialog ends
// with result.
void frmCallerID::Unload(int result)
{
    // A second close during the pauses would send the line state twice.
    if (m_closing)
        return;
    m_closing = true;
    enableClosingButtons(false);
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
    if (MSComm1->isOpen())
        MSComm1->close();
    TelephonyControl& tapi = m_state.services.Devices().Tapi1();
    (void)tapi.LineDrop();
    (void)tapi.LineShutdown();
    // Steps a second apart; the window stays up, its buttons off, meanwhile.
    RunAfter(qint64(kClosingPauseTenths) * 100, this, [this, result] {
        GiveLineBack();
        enableClosingButtons(true);
        RunAfter(qint64(kClosingPauseTenths) * 100, this, [this, result] {
            m_unloaded = true;
            QDialog::done(result);
        });
    });
}

void frmCallerID::GiveLineBack()
{
    // Set first so the destructor does not send the state a second time.
    m_lineGivenBack = true;
    // Only the daily-window state carries the on and off times.
    if (nLineState == 2)
        SendModemState(m_client, m_state, 2, m_state.sTimeOn, m_state.sTimeOff);
    else
        SendModemState(m_client, m_state, nLineState, QString(), QString());
}

#include "moc_frmCallerID.cpp"

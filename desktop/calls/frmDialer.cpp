/*
 * The dialing window: a keypad and an editable number box whose list comes from Data/DialCalls,
 * with Send, End and the green lamp that dial, hang up, and dial and record through the service
 * client's command channel. Both dial commands go through prepareCall, which strips control
 * characters, checks that the number fits the call record's number field and that the channel
 * listens, moves the number to the top of the recent list, reloads the box and zeroes the state's
 * call seconds. The window registers itself as m_state.dialer when built and withdraws in done and
 * in its destructor. While registered it is driven through the DialerFeedback methods: CallReady's
 * message box, StartSecondsCounter's one-second timer, and CallEnded, which resets the buttons and
 * panel.
 */
#include "desktop/calls/frmDialer.h"

#include "common/SharedFile.h"

#include "common/CallRecord.h"
#include "common/ChannelMessages.h"
#include "common/DataPaths.h"
#include "common/SharedUtilities.h"
#include "desktop/calls/Twips.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialogProvider.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QValidator>

#include <cstdio>
#include <optional>

using Twips::px;

namespace {

// True when any UTF-16 unit is below 0x20, the C0 controls such as tab, CR and LF; DEL (0x7F) is
// not counted.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

// The number with every control character taken out (not blanked: a blank
// would make another number).
QString dialable(QString text)
{
    // For example "12\n34" becomes "1234".
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return text;
}

// The number box takes no control character: a CR, LF or the field
// separator would add lines to the dial command and to the number list.
class NumberValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // An edit that would bring in a control character is refused whole: a pasted "12\r\n" is
    // rejected, not trimmed. The cursor position is not used.
    State validate(QString& input, int&) const override
    {
        return hasControlCharacter(input) ? Invalid : Acceptable;
    }
};

// what is "made", "read" or "written". The flush makes the line appear at once, even when stderr
// is buffered.
void sayFileError(const char* what, const QString& detail)
{
    std::fprintf(stderr, "Ringvale: the recent numbers could not be %s: %s\n", what, qPrintable(detail));
    std::fflush(stderr);
}

// The lines of DialCalls; a missing file is made empty. nullopt when it
// could not be read or made.
std::optional<QStringList> readNumbers()
{
    const QString path = frmDialer::DialCallsPath();
    QFile file(path);
    // A missing file is first created empty, so the open below finds it. If it cannot be created,
    // the result is nullopt, which makes both callers leave the box or the file as they are.
    if (!file.exists()) {
        if (!SharedFile::writeAtomically(path, {})) {
            sayFileError("made", SharedFile::lastWriteFailure());
            return std::nullopt;
        }
    }
    if (!file.open(QIODevice::ReadOnly)) {
        sayFileError("read", file.errorString());
        return std::nullopt;
    }
    QString text = QString::fromUtf8(file.readAll());
    // Only one final newline is dropped, so "1\r\n2\r\n" splits into "1\r" and "2\r" with no empty
    // last line; the CRs go in the loop below.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // An empty file gives no lines instead of one empty line. A file holding only a newline has
    // size 1, so it passes on and yields one empty line.
    if (text.isEmpty() && file.size() == 0)
        return QStringList();
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A line someone edited into the file with control characters is no
    // number this window would dial.
    lines.removeIf([](const QString& line) { return hasControlCharacter(line); });
    return lines;
}

} // namespace

namespace {

// The lamp stands over the trailing end of its button, where it was drawn.
QLayout* withLamp(QPushButton* button, QWidget* lamp)
{
    // The button and the lamp row share cell (0, 0), so the row is drawn over the button. The
    // stretch pushes the lamp to the trailing end, and the 240-twip spacer keeps it that far
    // inside the edge. In a right-to-left window the trailing end is the left.
    auto* cell = new QGridLayout;
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(button, 0, 0);
    auto* lampRow = new QHBoxLayout;
    lampRow->addStretch(1);
    lampRow->addWidget(lamp, 0, Qt::AlignVCenter);
    // A spacer, not a margin, so that it mirrors with the row.
    lampRow->addSpacing(px(240));
    cell->addLayout(lampRow, 0, 0);
    return cell;
}

} // namespace

frmDialer::frmDialer(DesktopState& state, ServiceClient* client, QWidget* owner)
    : QDialog(owner)
    , m_state(state)
    , m_client(client)
{
    setObjectName(QStringLiteral("frmDialer"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    if (g_bRTL())
        setLayoutDirection(Qt::RightToLeft);

    cmbCallNumber = named(new QComboBox(this), "cmbCallNumber");
    cmbCallNumber->setEditable(true);
    // Enter on a typed number does not add it to the list; the list changes only through
    // Data/DialCalls.
    cmbCallNumber->setInsertPolicy(QComboBox::NoInsert);
    cmbCallNumber->lineEdit()->setValidator(new NumberValidator(cmbCallNumber));
    cmbCallNumber->setMinimumHeight(24);

    const char* names[] = {"cmd1", "cmd2", "cmd3", "cmd4", "cmd5", "cmd6", "cmd7", "cmd8", "cmd9",
        "cmdAsterisk", "cmd0", "cmdLadder"};
    const QString keys = QStringLiteral("123456789*0#");
    auto* keypad = new QGridLayout;
    keypad->setSpacing(px(105));
    // k / 3 and k % 3 lay the 12 keys out in four rows of three: '*' (k = 9) lands at row 3,
    // column 0 and '#' (k = 11) at row 3, column 2. The key is captured by value, so each button
    // appends its own character.
    for (int k = 0; k < 12; ++k) {
        const QChar key = keys.at(k);
        auto* button = named(new QPushButton(QString(key), this), names[k]);
        button->setMinimumSize(px(735), px(375));
        keypad->addWidget(button, k / 3, k % 3);
        // This keeps each button from becoming the dialog's default button, which Enter in the
        // number box would press.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, key] { Keypad_Click(key); });
    }
    cndSend = named(new QPushButton(this), "cndSend");
    cmdEnd = named(new QPushButton(this), "cmdEnd");
    cmdRecCall = named(new QPushButton(this), "cmdRecCall");
    cmdRecCall->hide();
    for (QPushButton* button : {cndSend, cmdEnd, cmdRecCall}) {
        button->setAutoDefault(false);
        button->setMinimumHeight(px(375));
    }
    Picture1 = named(new QWidget(this), "Picture1");
    Picture1->setFixedSize(px(135), px(135));
    Picture1->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
    Picture1->setAttribute(Qt::WA_StyledBackground);
    Picture1->setCursor(Qt::PointingHandCursor);
    // The filter turns a release on the green lamp into cmdRecCall_Click. Picture2 has no filter
    // and is only a lamp.
    Picture1->installEventFilter(this);
    Picture2 = named(new QWidget(this), "Picture2");
    Picture2->setFixedSize(px(135), px(135));
    Picture2->setStyleSheet(QStringLiteral("background-color: rgb(192, 64, 0);"));
    Picture2->setAttribute(Qt::WA_StyledBackground);
    // The lamps stack above the buttons they overlap in withLamp.
    Picture1->raise();
    Picture2->raise();
    connect(cndSend, &QPushButton::clicked, this, &frmDialer::cndSend_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &frmDialer::cmdEnd_Click);
    connect(cmdRecCall, &QPushButton::clicked, this, &frmDialer::cmdRecCall_Click);

    vbalStatusBar1 = named(new QStatusBar(this), "vbalStatusBar1");
    vbalStatusBar1->setSizeGripEnabled(false);
    panel1 = named(new QLabel(vbalStatusBar1), "panel1");
    vbalStatusBar1->addWidget(panel1, 1);
    layOut(keypad);

    // Each tick adds one second to the state's call seconds.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &frmDialer::Timer1_Timer);

    SetTranslatedCaption(this, 363);
    SetTranslatedCaption(cndSend, 364);
    SetTranslatedCaption(cmdRecCall, 365);
    SetTranslatedCaption(cmdEnd, 369);
    // The first recent number becomes the box's text on opening.
    FillCombInLastCalls(*cmbCallNumber);
    panel1->setText(g_sTrans(801));
    // withdraw clears this only while it still points here.
    m_state.dialer = this;
}

frmDialer::~frmDialer()
{
    withdraw();
}

// done and the destructor both call this, so the timer stops when the window closes. The equality
// check leaves another dialer's registration in place.
void frmDialer::withdraw()
{
    Timer1.stop();
    if (m_state.dialer == this)
        m_state.dialer = nullptr;
}

void frmDialer::done(int result)
{
    withdraw();
    QDialog::done(result);
}

QString frmDialer::DialCallsPath()
{
    return DataPaths::native(QStringLiteral("\\Data\\DialCalls"));
}

void frmDialer::FillCombInLastCalls(QComboBox& combo)
{
    // The box is emptied first, so a read failure leaves it empty. Otherwise the first number is
    // selected.
    combo.clear();
    combo.setEditText(QString());
    const std::optional<QStringList> numbers = readNumbers();
    if (!numbers)
        return;
    combo.addItems(*numbers);
    if (combo.count() > 0)
        combo.setCurrentIndex(0);
}

// For example, box "555" and file ["1", "555", "2"] give ["555", "1", "2"]. Duplicates of the
// number are dropped, and mid cuts the list to kMaxNumbers (30). If the file cannot be read,
// nothing is written.
void frmDialer::RangeComboLastCalls(QComboBox& combo)
{
    const QString number = combo.currentText();
    const std::optional<QStringList> old = readNumbers();
    if (!old)
        return;
    QStringList numbers{number};
    for (const QString& line : *old)
        if (line != number)
            numbers << line;
    numbers = numbers.mid(0, kMaxNumbers);
    QByteArray data;
    for (const QString& line : std::as_const(numbers))
        data += line.toUtf8() + "\r\n";
    // Written whole or not at all: a failed write keeps the list as it was.
    if (!SharedFile::writeAtomically(DialCallsPath(), data))
        sayFileError("written", SharedFile::lastWriteFailure());
}

void frmDialer::SetNumber(const QString& number)
{
    cmbCallNumber->setEditText(dialable(number));
}

void frmDialer::Keypad_Click(QChar key)
{
    // Keypad characters are printable, so appending them never brings in what the validator
    // refuses.
    cmbCallNumber->setEditText(cmbCallNumber->currentText() + key);
}

QString frmDialer::prepareCall()
{
    // The order matters: nothing is recorded in the recent list until the number is known to be
    // dialable and the channel listens. A failed channel check stops silently, with no message.
    const QString number = dialable(cmbCallNumber->currentText());
    if (number.isEmpty())
        return {};
    // The service would refuse it: its call record keeps the number whole
    // or not at all.
    if (!fitsNumberField(FixedRecord::trimBlanks(number))) {
        tell(QStringLiteral("This number is too long to dial: a number has at most %1 bytes: the "
                            "digits 0 to 9 take one byte each, most other signs two to four.")
                 .arg(kNumberFieldBytes));
        return {};
    }
    if (!CommandChannelReady())
        return {};
    // RangeComboLastCalls reads the number from the box's text, so it is written back clean first.
    // Fill then reloads the list, which normally has this number first.
    cmbCallNumber->setEditText(number);
    RangeComboLastCalls(*cmbCallNumber);
    FillCombInLastCalls(*cmbCallNumber);
    // The list may not be there to select from: the box keeps the number.
    cmbCallNumber->setEditText(number);
    // The seconds counter starts from zero for this call.
    m_state.lCallSeconds = 0;
    return number;
}

// Exactly one of the two pending flags is set afterwards. The send relies on the channel check
// made in prepareCall.
void frmDialer::cndSend_Click()
{
    const QString number = prepareCall();
    if (number.isEmpty())
        return;
    send(ChannelMessages::callOut(number));
    m_state.bCallOutRecPending = false;
    m_state.bCallOutPending = true;
}

// This mirrors cndSend_Click with the record command and the opposite flags.
void frmDialer::cmdRecCall_Click()
{
    const QString number = prepareCall();
    if (number.isEmpty())
        return;
    if (CommandChannelReady())
        send(ChannelMessages::callOutRec(number));
    m_state.bCallOutPending = false;
    m_state.bCallOutRecPending = true;
}

// Only a drop command is sent; no state flag changes.
void frmDialer::cmdEnd_Click()
{
    if (CommandChannelReady())
        send(ChannelMessages::command(MessageName::DropCall));
}

bool frmDialer::CommandChannelReady()
{
    // Without a client (a window run alone) this is false, so no command sends anything.
    return m_client && m_client->udiOut.Channel(ChannelNumber::CommandChannel);
}

void frmDialer::send(const QString& text)
{
    if (m_client)
        m_client->udiOut.Send(text);
}

void frmDialer::Timer1_Timer()
{
    // The panel shows translation 368, then the seconds formatted by FormatSeconds.
    ++m_state.lCallSeconds;
    panel1->setText(g_sTrans(368) + u' ' + FormatSeconds(m_state.lCallSeconds));
}

QString frmDialer::PanelText() const
{
    return panel1->text();
}

QString frmDialer::NumberText() const
{
    return cmbCallNumber->currentText();
}

void frmDialer::DisableDialButtons()
{
    cndSend->setEnabled(false);
    cmdRecCall->setEnabled(false);
}

void frmDialer::SetStatusText(const QString& text)
{
    ShowPlainText(panel1, text);
}

void frmDialer::tell(const QString& text)
{
    MessageBoxRequest request;
    // Owned by the dialer, so that the end of the call can find and close it.
    request.owner = this;
    request.title = QStringLiteral("Ringvale");
    request.text = text;
    request.rightToLeft = g_bRTL();
    m_state.services.Dialogs().messageBox(request);
}

void frmDialer::CallReady()
{
    // While this is true, CallEnded closes the box. The QPointer guards the reset, since the
    // dialer may be destroyed while tell runs; the member is written only if the dialer still
    // exists.
    m_callBoxOpen = true;
    const QPointer<frmDialer> alive(this);
    tell(g_sTrans(370));
    if (alive)
        m_callBoxOpen = false;
}

void frmDialer::CallEnded()
{
    Timer1.stop();
    cndSend->setEnabled(true);
    cmdRecCall->setEnabled(true);
    panel1->setText(g_sTrans(801));
    // Closing each box with Ok ends tell in CallReady, which then clears m_callBoxOpen.
    if (!m_callBoxOpen)
        return;
    // The far end hung up while the box still asks to pick up the handset.
    for (QMessageBox* box : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
        box->done(QMessageBox::Ok);
}

void frmDialer::StartSecondsCounter()
{
    // The seconds were zeroed by prepareCall; each tick is Timer1_Timer.
    Timer1.start();
}

bool frmDialer::eventFilter(QObject* watched, QEvent* event)
{
    // Only a release on an enabled lamp dials. The event is still passed on, not consumed.
    if (watched == Picture1 && event->type() == QEvent::MouseButtonRelease && Picture1->isEnabled())
        cmdRecCall_Click();
    return QDialog::eventFilter(watched, event);
}

// Buttons stack under the number box, and the stretch takes any extra height. The status bar sits
// outside the margins.
void frmDialer::layOut(QGridLayout* keypad)
{
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(px(120), px(120), px(120), 0);
    buttons->setSpacing(px(105));
    buttons->addLayout(keypad);
    buttons->addLayout(withLamp(cndSend, Picture1));
    buttons->addLayout(withLamp(cmdEnd, Picture2));
    buttons->addWidget(cmdRecCall);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(px(120), px(120), px(120), px(120));
    content->setSpacing(px(120));
    content->addWidget(cmbCallNumber);
    content->addLayout(buttons);
    content->addStretch(1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(content, 1);
    window->addWidget(vbalStatusBar1);
    // The size it was drawn at is where it starts.
    resize(px(2910), px(3930) + 22);
}

#include "moc_frmDialer.cpp"

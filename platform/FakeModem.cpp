/*
 * Plays a modem on a pseudo-terminal: start opens it, optionally links a path to its device, and
 * watches the master side for input. Bytes read are split into commands at carriage returns; each
 * is echoed when echo is on, recorded, announced, and answered OK, ERROR or nothing according to
 * the configured command sets, with ATE0, ATE1 and ATZ switching echo. ring, sendCallerId and
 * sendRaw write unsolicited output through send, which fails when no terminal runs or it takes no
 * more. Caller ID goes out as key and value lines or as one hex-encoded multiple-message block.
 */
#include "platform/FakeModem.h"

#include "common/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {

const QByteArray kCrLf = "\r\n";

// Parameters of the multiple-message block.
constexpr char kBlockType = char(0x80);
constexpr char kDateTime = 0x01;
constexpr char kNumber = 0x02;
constexpr char kNumberAbsent = 0x04;
constexpr char kName = 0x07;
constexpr char kNameAbsent = 0x08;
// A field of the block holds at most this much; the whole block stays below
// the 255 bytes its length byte can count.
constexpr qsizetype kMaxBlockField = 64;

// A parameter the modem does not decode, sent as MESG: a call type.
const QByteArray kUndecodedMesg = "110A3030303030303030";

// Type byte, length byte, then the data cut to kMaxBlockField bytes: number "5551234" gives
// kNumber, 7, then those seven bytes.
QByteArray parameter(char type, const QByteArray& data)
{
    const QByteArray cut = data.left(kMaxBlockField);
    return QByteArray(1, type) + char(cut.size()) + cut;
}

QByteArray block(const FakeCallerId& callerId, const QDateTime& when)
{
    QByteArray body = parameter(kDateTime, when.toString(QStringLiteral("MMddHHmm")).toLatin1());
    // A private caller gets the absent parameters with "P" instead of a number and a name.
    if (callerId.isPrivate) {
        body += parameter(kNumberAbsent, "P");
        body += parameter(kNameAbsent, "P");
    } else {
        body += parameter(kNumber, callerId.number.toUtf8());
        body += parameter(kName, callerId.name.toUtf8());
    }
    // Block type and body length come first; the checksum is computed over them too.
    QByteArray message = QByteArray(1, kBlockType) + char(body.size()) + body;
    // The last byte makes the sum of all bytes 0 modulo 256: a sum of 0x30 gives 0xD0, a sum of 0
    // gives 0.
    quint8 sum = 0;
    for (const char c : std::as_const(message))
        sum = quint8(sum + quint8(c));
    message += char(quint8(0x100 - sum));
    // Sent as upper-case hex text, two characters a byte.
    return message.toHex().toUpper();
}

} // namespace

std::optional<FakeCallerId::Format> FakeCallerId::formatNamed(const QString& name)
{
    // A format is its name's position in formatNames, so that list must follow the order of
    // FakeCallerId::Format.
    const qsizetype index = formatNames().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return Format(index);
}

QStringList FakeCallerId::formatNames()
{
    return {QStringLiteral("formatted"), QStringLiteral("spaced"), QStringLiteral("unformatted"),
        QStringLiteral("mesg-first")};
}

FakeModem::FakeModem(QObject* parent)
    : QObject(parent)
{
}

FakeModem::~FakeModem()
{
    // Removed only while the link still points at this terminal's device, so a path replaced since
    // is left alone.
    if (!m_link.isEmpty() && m_terminal && QFileInfo(m_link).symLinkTarget() == m_terminal->devicePath())
        QFile::remove(m_link);
}

bool FakeModem::start(const QString& linkPath, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_terminal)
        return fail(QStringLiteral("the modem is running already"));
    auto terminal = std::make_unique<PseudoTerminal>();
    if (!terminal->isValid())
        return fail(QStringLiteral("cannot make a pseudo-terminal: ") + terminal->error());
    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        // An old link is replaced; a file or folder at the path is never touched.
        if (existing.isSymLink()) {
            if (!QFile::remove(linkPath))
                return fail(QStringLiteral("cannot replace the link ") + linkPath);
        } else if (existing.exists()) {
            return fail(linkPath + QStringLiteral(" exists and is not a link; it is left alone"));
        }
        if (!QFile::link(terminal->devicePath(), linkPath))
            return fail(QStringLiteral("cannot make the link ") + linkPath);
        m_link = linkPath;
    }
    // Kept only after the link is made, so any failure above leaves the modem not running.
    m_terminal = std::move(terminal);
    m_notifier = new QSocketNotifier(m_terminal->masterFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FakeModem::readAvailable);
    return true;
}

QString FakeModem::devicePath() const
{
    return m_terminal ? m_terminal->devicePath() : QString();
}

// Trims and upper-cases, the form handleCommand looks up in the silent and error sets.
QStringList FakeModem::normalized(const QStringList& commands)
{
    QStringList out;
    for (const QString& command : commands)
        out << command.trimmed().toUpper();
    return out;
}

void FakeModem::readAvailable()
{
    char buffer[512];
    while (true) {
        // Reads until read returns nothing or fails; an interrupted read is retried.
        const ssize_t got = ::read(m_terminal->masterFd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            // A carriage return ends a command; line feeds are dropped, and bytes past
            // MaxCommandBytes are dropped until the next carriage return.
            if (c == '\r') {
                const QByteArray command = m_command;
                m_command.clear();
                handleCommand(command);
            } else if (c != '\n' && m_command.size() < MaxCommandBytes) {
                m_command += c;
            }
        }
    }
}

void FakeModem::handleCommand(const QByteArray& command)
{
    // A bare carriage return gets no echo and no answer.
    if (command.isEmpty())
        return;
    // A modem echoes what it was sent before it acts on it.
    if (m_echo)
        send(command + '\r');
    const QString text = QString::fromUtf8(command);
    m_commands << text;
    emit commandReceived(text);

    const QString key = text.trimmed().toUpper();
    // Spaces are removed so "AT E0" switches echo as "ATE0" does; the switch comes after this
    // command's own echo, so ATE0 is still echoed.
    QString compact = key;
    compact.remove(u' ');
    if (compact.startsWith(u"ATE0"))
        m_echo = false;
    else if (compact.startsWith(u"ATE1") || compact == u"ATZ")
        m_echo = true;
    if (m_silentCommands.contains(key))
        return;
    send(kCrLf + (m_errorCommands.contains(key) ? "ERROR" : "OK") + kCrLf);
}

bool FakeModem::ring()
{
    return send(kCrLf + "RING" + kCrLf);
}

bool FakeModem::sendCallerId(const FakeCallerId& callerId)
{
    return send(callerIdBlock(callerId, Clock::instance().now()));
}

bool FakeModem::sendRaw(const QByteArray& bytes)
{
    return send(bytes);
}

QByteArray FakeModem::callerIdBlock(const FakeCallerId& callerId, const QDateTime& when)
{
    using Format = FakeCallerId::Format;
    if (callerId.format == Format::Unformatted)
        return kCrLf + block(callerId, when) + kCrLf;
    // Formatted has no spaces around the equals sign, spaced one on each side.
    const QByteArray equals = callerId.format == Format::Formatted ? "=" : " = ";
    const auto line = [&equals](const char* key, const QByteArray& value) -> QByteArray {
        return QByteArray(key) + equals + value + kCrLf;
    };
    QByteArray out = kCrLf;
    if (callerId.format == Format::MesgFirst)
        out += line("MESG", kUndecodedMesg);
    // A call on 3 March at 14:05 gives DATE 0303 and TIME 1405.
    out += line("DATE", when.toString(QStringLiteral("MMdd")).toLatin1());
    out += line("TIME", when.toString(QStringLiteral("HHmm")).toLatin1());
    out += line("NMBR", callerId.isPrivate ? QByteArray("P") : callerId.number.toUtf8());
    out += line("NAME", callerId.isPrivate ? QByteArray("P") : callerId.name.toUtf8());
    return out;
}

bool FakeModem::send(const QByteArray& bytes)
{
    if (!m_terminal)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote
            = ::write(m_terminal->masterFd(), bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        // Nobody reads the terminal and its buffer is full: a modem's bytes
        // to a closed port are lost too.
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

#include "moc_FakeModem.cpp"

#include "platform/IniLine.h"

#include "common/TextLineBytes.h"

#include <QtEndian>

#include <cctype>
#include <cstring>
#include <utility>

namespace IniLine {

namespace {

bool mustEscape(char c, const char* separators)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || c == '%' || std::strchr(separators, c) != nullptr;
}

QByteArray escape(const QByteArray& raw, const char* separators)
{
    QByteArray out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (mustEscape(c, separators)) {
            out += '%';
            out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray escapeBytesPastAscii(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            out += '%';
            out += QByteArray::number(u, 16).toUpper();
        }
    }
    return out;
}

// A name's blanks at either end would be read as the blanks a person puts
// around "=", and a leading "#" as a comment: both are written as %XX.
QByteArray escapeName(const QByteArray& raw)
{
    QByteArray out = escape(raw, "=[];#");
    if (out.startsWith(' '))
        out.replace(0, 1, "%20");
    if (out.endsWith(' '))
        out.replace(out.size() - 1, 1, "%20");
    return out;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Both give the text itself, not a copy, when there is nothing to take off.
QByteArray trimmedStart(const QByteArray& text)
{
    qsizetype from = 0;
    while (from < text.size() && isBlank(text[from]))
        ++from;
    return from == 0 ? text : text.mid(from);
}

QByteArray trimmedEnd(const QByteArray& text)
{
    qsizetype to = text.size();
    while (to > 0 && isBlank(text[to - 1]))
        --to;
    return to == text.size() ? text : text.left(to);
}

bool isHexText(const QByteArray& text)
{
    if (text.size() % 2 != 0)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

QByteArray unescape(const QByteArray& text)
{
    if (!text.contains('%'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bool ok = false;
            const QByteArray hex = text.mid(i + 1, 2);
            // Exactly two hex digits: toInt would also take a sign.
            const bool digits = std::isxdigit(static_cast<unsigned char>(hex[0]))
                && std::isxdigit(static_cast<unsigned char>(hex[1]));
            const int byte = digits ? hex.toInt(&ok, 16) : 0;
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QByteArray encodeValue(const RegistryBackend::Value& value)
{
    const QByteArray& data = value.data;
    const bool textual = (value.type == 1 || value.type == 2) && data.endsWith('\0')
        && data.indexOf('\0') == data.size() - 1;
    if (textual) {
        QByteArray text = escape(data.chopped(1), "");
        // The reader takes a line that is no UTF-8 for damage: bytes that
        // are not text are written as %XX too.
        if (!text.isValidUtf8())
            text = escapeBytesPastAscii(text);
        return (value.type == 1 ? "sz:" : "expand:") + text;
    }
    if (value.type == 4 && data.size() == 4) {
        quint32 number = 0;
        std::memcpy(&number, data.constData(), 4);
        return "dword:" + QByteArray::number(qFromLittleEndian(number));
    }
    return "hex(" + QByteArray::number(value.type) + "):" + data.toHex();
}

// Text is taken as it stands after its kind, blanks too: they are part of it.
// A number or raw bytes may have blanks after them, as a person types.
bool decodeValue(QByteArray text, RegistryBackend::Value& out)
{
    if (text.startsWith("sz:") || text.startsWith("expand:")) {
        out.type = text.startsWith("sz:") ? 1 : 2;
        out.data = unescape(text.mid(text.indexOf(':') + 1));
        out.data.append('\0');
        return true;
    }
    if (text.startsWith("dword:")) {
        const QByteArray digits = trimmedEnd(text.mid(6));
        bool ok = !digits.isEmpty() && std::isdigit(static_cast<unsigned char>(digits[0]));
        const quint32 number = ok ? digits.toUInt(&ok) : 0;
        if (!ok)
            return false;
        out.type = 4;
        out.data.resize(4);
        qToLittleEndian(number, out.data.data());
        return true;
    }
    if (text.startsWith("hex(")) {
        const qsizetype close = text.indexOf("):");
        bool ok = false;
        const quint32 type = text.mid(4, close - 4).toUInt(&ok);
        const QByteArray bytes = trimmedEnd(text.mid(close + 2));
        if (close < 0 || !ok || !isHexText(bytes))
            return false;
        out.type = type;
        out.data = QByteArray::fromHex(bytes);
        return true;
    }
    return false;
}

// One key's name in brackets and nothing else but blanks after: a comment
// that names a key among other words holds no key line.
bool isOneKeyLine(const QByteArray& text)
{
    const QByteArray key = trimmedEnd(text);
    const QByteArray name = key.mid(1, key.size() - 2);
    return key.size() >= 2 && key.startsWith('[') && key.endsWith(']') && !name.contains('[')
        && !name.contains(']') && read(key).kind == Read::Kind::Key;
}

// A comment whose mark stands where a key line's "[" was ("#Key\Path]",
// ";Key\Path]"): one byte of a key line damaged, for a person who comments
// a key line out keeps its "[". comment: from its mark on.
bool isKeyLineWithItsBracketTurnedIntoAMark(const QByteArray& comment)
{
    const QByteArray rest = comment.mid(1);
    return !rest.isEmpty() && !isBlank(rest[0]) && rest[0] != '[' && isOneKeyLine('[' + rest);
}

} // namespace

Read read(QByteArray line)
{
    if (line.startsWith(TextLineBytes::kByteOrderMark))
        line.remove(0, TextLineBytes::kByteOrderMark.size());
    Read out;
    if (TextLineBytes::holdsControlBytes(line)) {
        out.kind = Read::Kind::DamagedKey;
        return out;
    }
    // Read as a person writes such a file: blanks before a line, comments
    // with ";" or "#", blanks after a key's "]" and around "=".
    line = trimmedStart(line);
    if (line.isEmpty())
        return out;
    if (line.startsWith(';') || line.startsWith('#')) {
        if (isKeyLineWithItsBracketTurnedIntoAMark(line))
            out.kind = Read::Kind::DamagedKey;
        return out;
    }
    // The programs write "[" at the start of a name as %5B, so a line that
    // begins with it is a key line or no line at all; a key's name they
    // write is UTF-8 without a byte-order mark.
    if (line.startsWith('[')) {
        line = trimmedEnd(line);
        if (!line.endsWith(']') || !TextLineBytes::holdsOnlyText(line)) {
            out.kind = Read::Kind::DamagedKey;
            return out;
        }
        out.kind = Read::Kind::Key;
        out.path = QString::fromUtf8(unescape(line.mid(1, line.size() - 2)));
        return out;
    }
    // The programs write every line as UTF-8: one that is not holds the
    // joint where a line end was turned into such a byte, and the key line
    // it may have swallowed.
    if (!line.isValidUtf8()) {
        out.kind = Read::Kind::DamagedKey;
        return out;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || !decodeValue(trimmedStart(line.mid(eq + 1)), out.value)) {
        // What a key line damaged in place leaves (its "[" gone or behind
        // other bytes, its "]" alone) stands for a key line: the lines under
        // it are no longer known to be the key above's. A line of plain
        // text without them is a typing slip, and loses only itself.
        const bool keyLike = line.contains('[') || line.contains(']') || !TextLineBytes::holdsOnlyText(line);
        out.kind = keyLike ? Read::Kind::DamagedKey : Read::Kind::Damaged;
        out.value = {};
        return out;
    }
    out.kind = Read::Kind::Value;
    out.name = QString::fromUtf8(unescape(trimmedEnd(line.left(eq))));
    return out;
}

namespace {

// A comment a person made of a key line (";[Key\Path]", "# [Key\Path]"):
// it comments out the lines under it too.
bool isCommentedKey(const QByteArray& line)
{
    QByteArray text = line.startsWith(TextLineBytes::kByteOrderMark)
        ? line.mid(TextLineBytes::kByteOrderMark.size())
        : line;
    text = trimmedStart(text);
    if (text.isEmpty() || (text[0] != ';' && text[0] != '#'))
        return false;
    const QByteArray key = trimmedStart(text.mid(1));
    return key.startsWith('[') && isOneKeyLine(key);
}

} // namespace

QByteArray endBytes(End end)
{
    switch (end) {
    case End::Lf:
        return QByteArrayLiteral("\n");
    case End::CrLf:
        return QByteArrayLiteral("\r\n");
    case End::Cr:
        return QByteArrayLiteral("\r");
    case End::None:
        break;
    }
    return {};
}

LineReader::LineReader(const QByteArray& body)
    : m_body(body)
{
}

bool LineReader::next(FileLine& line)
{
    const char* const data = m_body.constData();
    const qsizetype size = m_body.size();
    if (m_from >= size)
        return false;
    qsizetype at = m_from;
    while (at < size && data[at] != '\n' && data[at] != '\r')
        ++at;
    line.text = m_body.mid(m_from, at - m_from);
    line.offset = m_from;
    line.end = End::None;
    if (at < size && data[at] == '\n') {
        line.end = End::Lf;
        ++at;
    } else if (at < size) {
        const bool crLf = at + 1 < size && data[at + 1] == '\n';
        line.end = crLf ? End::CrLf : End::Cr;
        at += crLf ? 2 : 1;
    }
    m_from = at;
    line.read = read(line.text);
    line.underDamagedKey = m_under == Under::DamagedKey && line.read.kind != Read::Kind::Key;
    if (line.read.kind == Read::Kind::Key)
        m_under = Under::Key;
    else if (line.read.kind == Read::Kind::DamagedKey)
        m_under = Under::DamagedKey;
    else if (m_under == Under::CommentedKey)
        line.read = {}; // commented out with its key line: kept as it stands, not read
    else if (!line.underDamagedKey && line.read.kind == Read::Kind::Kept && isCommentedKey(line.text))
        m_under = Under::CommentedKey;
    line.setAside = line.underDamagedKey || line.read.kind == Read::Kind::DamagedKey
        || line.read.kind == Read::Kind::Damaged;
    return true;
}

QByteArray keyLine(const QString& path)
{
    // A byte-order mark inside a key line marks it damaged: written as %XX.
    return '[' + escape(path.toUtf8(), "[]").replace(TextLineBytes::kByteOrderMark, "%EF%BB%BF") + ']';
}

QByteArray valueLine(const QString& name, const RegistryBackend::Value& value)
{
    return escapeName(name.toUtf8()) + '=' + encodeValue(value);
}

} // namespace IniLine

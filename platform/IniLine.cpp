#include "platform/IniLine.h"

#include <QtEndian>

#include <cctype>
#include <cstring>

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

QByteArray trimmedStart(const QByteArray& text)
{
    qsizetype from = 0;
    while (from < text.size() && isBlank(text[from]))
        ++from;
    return text.mid(from);
}

QByteArray trimmedEnd(const QByteArray& text)
{
    qsizetype to = text.size();
    while (to > 0 && isBlank(text[to - 1]))
        --to;
    return text.left(to);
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

QByteArray unescape(QByteArray text)
{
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
    if (textual)
        return (value.type == 1 ? "sz:" : "expand:") + escape(data.chopped(1), "");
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

} // namespace

Read read(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // Read as a person writes such a file: blanks before a line, comments
    // with ";" or "#", blanks after a key's "]" and around "=".
    line = trimmedStart(line);
    Read out;
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
        return out;
    if (line.startsWith('[') && trimmedEnd(line).endsWith(']')) {
        line = trimmedEnd(line);
        out.kind = Read::Kind::Key;
        out.path = QString::fromUtf8(unescape(line.mid(1, line.size() - 2)));
        return out;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || !decodeValue(trimmedStart(line.mid(eq + 1)), out.value)) {
        out.kind = Read::Kind::Damaged;
        out.value = {};
        return out;
    }
    out.kind = Read::Kind::Value;
    out.name = QString::fromUtf8(unescape(trimmedEnd(line.left(eq))));
    return out;
}

QByteArray keyLine(const QString& path)
{
    return '[' + escape(path.toUtf8(), "[]") + ']';
}

QByteArray valueLine(const QString& name, const RegistryBackend::Value& value)
{
    return escapeName(name.toUtf8()) + '=' + encodeValue(value);
}

} // namespace IniLine

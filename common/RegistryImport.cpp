#include "common/RegistryImport.h"

#include "common/RegistryRoutines.h"

namespace RegistryImport {

std::optional<KeyName> parseKey(const QString& text)
{
    const QString rootText = text.section(u'\\', 0, 0).toUpper();
    const QString path = text.section(u'\\', 1);
    if (rootText == u"HKLM" || rootText == u"HKEY_LOCAL_MACHINE")
        return KeyName{RegistryRoutines::HKEY_LOCAL_MACHINE, path};
    if (rootText == u"HKCU" || rootText == u"HKEY_CURRENT_USER")
        return KeyName{RegistryRoutines::HKEY_CURRENT_USER, path};
    if (rootText == u"HKCR" || rootText == u"HKEY_CLASSES_ROOT")
        return KeyName{RegistryRoutines::HKEY_CLASSES_ROOT, path};
    return std::nullopt;
}

namespace {

bool looksLikeDamagedKey(QStringView line)
{
    for (const QChar c : line) {
        if (c == u'[' || c == u']' || (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

QList<Line> parse(const QByteArray& text)
{
    QList<Line> lines;
    std::optional<KeyName> current;
    int number = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++number;
        QString line = QString::fromUtf8(raw);
        while (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        Line parsed;
        parsed.number = number;
        parsed.text = line;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = parseKey(line.mid(1, line.size() - 2));
            parsed.kind = current ? Line::Kind::Key : Line::Kind::BadKey;
            parsed.key = current;
            lines.append(parsed);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0) {
            // A key line damaged in place (its "[" behind other bytes, its
            // "]" alone, NULs): the lines after it are no longer known to
            // be the key above's.
            if (looksLikeDamagedKey(line))
                current.reset();
            parsed.kind = Line::Kind::NotAValue;
            lines.append(parsed);
            continue;
        }
        parsed.kind = Line::Kind::Value;
        parsed.key = current;
        parsed.name = line.left(eq);
        parsed.value = line.mid(eq + 1);
        lines.append(parsed);
    }
    return lines;
}

} // namespace RegistryImport

#include "common/RegistryImport.h"

#include "common/RegistryRoutines.h"
#include "common/TextLineBytes.h"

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

QList<Line> parse(const QByteArray& text)
{
    QList<Line> lines;
    std::optional<KeyName> current;
    int number = 0;
    for (QByteArray raw : text.split('\n')) {
        ++number;
        while (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.startsWith(TextLineBytes::kByteOrderMark))
            raw.remove(0, TextLineBytes::kByteOrderMark.size());
        // Read as the store's reader reads a line (TextLineBytes): a control
        // byte but a tab anywhere, a comment's line too, is what a damaged
        // disk block leaves, and it may have taken a key line's end with it;
        // past the comments, so are a byte-order mark (where two lines were
        // joined) and bytes that are no UTF-8. Such a line is no value: the
        // values after it are no longer known to be the key above's.
        const bool comment = raw.trimmed().isEmpty() || raw.startsWith(';') || raw.startsWith('#');
        if (comment && !TextLineBytes::holdsControlBytes(raw))
            continue;
        Line parsed;
        parsed.number = number;
        const QString line = QString::fromUtf8(raw);
        parsed.text = line;
        if (!TextLineBytes::holdsOnlyText(raw)) {
            current.reset();
            parsed.kind = Line::Kind::NotAValue;
            lines.append(parsed);
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = parseKey(line.mid(1, line.size() - 2));
            parsed.kind = current ? Line::Kind::Key : Line::Kind::BadKey;
            parsed.key = current;
            lines.append(parsed);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0) {
            // A key line damaged in place (its "[" gone or behind other
            // bytes, its "]" alone): the lines after it are no longer known to
            // be the key above's.
            if (line.contains(u'[') || line.contains(u']'))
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

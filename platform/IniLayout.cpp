#include "platform/IniLayout.h"

#include "platform/IniLine.h"

#include <QHash>
#include <QList>

namespace IniLayout {

namespace {

using Kind = IniLine::Read::Kind;

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

struct FileLine {
    QByteArray text; // without its line end
    QByteArray end; // "\r\n" or "\n"; empty for a last line without one
    IniLine::Read read;
    QString key; // key and value lines: the key's lower-cased normalised path
};

// Where one key of the file has its lines, and how its values go back.
struct KeyLines {
    qsizetype last = -1; // its last key or value line: new values go after it
    qsizetype firstValue = -1;
    QHash<QString, qsizetype> valueLine; // case-folded name: the line that is read
    QStringList order; // case-folded names, in the order they are read
    QHash<QString, qsizetype> wanted; // case-folded name: its place among the tree's values
    bool inPlace = true;
};

QString folded(const QString& name)
{
    return name.toCaseFolded();
}

bool sameValue(const RegistryBackend::Value& a, const RegistryBackend::Value& b)
{
    return a.type == b.type && a.data == b.data;
}

bool hasSubkey(const IniRegistry::Tree& tree, const QString& key)
{
    const QString prefix = key + u'\\';
    const auto child = tree.lowerBound(prefix);
    return child != tree.end() && child.key().startsWith(prefix);
}

QByteArray indentOf(const QByteArray& text)
{
    qsizetype blanks = 0;
    while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t'))
        ++blanks;
    return text.left(blanks);
}

QList<FileLine> splitLines(const QByteArray& body)
{
    QList<FileLine> lines;
    qsizetype from = 0;
    while (from < body.size()) {
        const qsizetype lf = body.indexOf('\n', from);
        FileLine line;
        line.text = body.mid(from, lf < 0 ? -1 : lf - from);
        if (lf >= 0) {
            line.end = "\n";
            if (line.text.endsWith('\r')) {
                line.text.chop(1);
                line.end = "\r\n";
            }
        }
        lines.append(line);
        from = lf < 0 ? body.size() : lf + 1;
    }
    return lines;
}

// Reads every line and finds each key's lines.
QHash<QString, KeyLines> mapKeys(QList<FileLine>& lines)
{
    QHash<QString, KeyLines> keys;
    QString current; // lines before the first key belong to the root key
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FileLine& line = lines[i];
        line.read = IniLine::read(line.text);
        if (line.read.kind == Kind::Key)
            current = IniRegistry::normalize(line.read.path).toLower();
        if (line.read.kind != Kind::Key && line.read.kind != Kind::Value)
            continue;
        line.key = current;
        KeyLines& key = keys[current];
        key.last = i;
        if (line.read.kind != Kind::Value)
            continue;
        if (key.firstValue < 0)
            key.firstValue = i;
        const QString name = folded(line.read.name);
        if (!key.valueLine.contains(name))
            key.order << name;
        key.valueLine[name] = i;
    }
    return keys;
}

// The values keep their lines when the tree has the file's values in the
// file's order, with any new ones after them.
void planOrder(QHash<QString, KeyLines>& keys, const IniRegistry::Tree& tree)
{
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const auto key = tree.constFind(it.key());
        if (key == tree.constEnd())
            continue;
        QStringList wanted;
        for (const IniRegistry::NamedValue& value : key->values) {
            wanted << folded(value.name);
            it->wanted.insert(wanted.last(), wanted.size() - 1);
        }
        QStringList kept;
        for (const QString& name : it->order) {
            if (it->wanted.contains(name))
                kept << name;
        }
        it->inPlace = wanted.mid(0, kept.size()) == kept;
    }
}

} // namespace

QByteArray rewrite(const QByteArray& old, const IniRegistry::Tree& tree, qint32 root)
{
    const bool marked = old.startsWith(kByteOrderMark);
    const QByteArray mark = marked ? kByteOrderMark : QByteArray();
    const QByteArray body = marked ? old.mid(kByteOrderMark.size()) : old;
    if (body.isEmpty())
        return mark + IniRegistry::serialize(tree, root);

    QList<FileLine> lines = splitLines(body);
    QHash<QString, KeyLines> keys = mapKeys(lines);
    planOrder(keys, tree);
    QByteArray eol = "\n";
    for (const FileLine& line : lines) {
        if (!line.end.isEmpty()) {
            eol = line.end;
            break;
        }
    }

    QByteArray out = mark;
    out.reserve(old.size() + 256);
    const auto put = [&](const QByteArray& text, const QByteArray& end) {
        out += text;
        out += end.isEmpty() ? eol : end;
    };
    // A value as the file had it when it is unchanged: its blanks stay too.
    const auto putValue = [&](const KeyLines& key, const IniRegistry::NamedValue& value,
                              const QByteArray& indent, const QByteArray& end) {
        const qsizetype had = key.valueLine.value(folded(value.name), -1);
        if (had >= 0 && sameValue(lines[had].read.value, value.value))
            put(lines[had].text, end.isEmpty() ? lines[had].end : end);
        else
            put(indent + IniLine::valueLine(value.name, value.value), end);
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const FileLine& line = lines[i];
        if (line.read.kind == Kind::Kept) {
            put(line.text, line.end);
            continue;
        }
        if (line.read.kind == Kind::Damaged)
            continue;
        const auto key = tree.constFind(line.key);
        if (key == tree.constEnd())
            continue; // the key was deleted
        const KeyLines& place = *keys.constFind(line.key);
        if (line.read.kind == Kind::Key) {
            put(line.text, line.end);
        } else if (!place.inPlace) {
            if (i == place.firstValue) {
                for (const IniRegistry::NamedValue& value : key->values)
                    putValue(place, value, QByteArray(), QByteArray());
            }
        } else {
            const QString name = folded(line.read.name);
            const qsizetype value = place.wanted.value(name, -1);
            // An earlier line of the same name is not read: it stays so.
            if (value >= 0 && place.valueLine.value(name) != i)
                put(line.text, line.end);
            else if (value >= 0)
                putValue(place, key->values[value], indentOf(line.text), line.end);
        }
        if (i == place.last && place.inPlace) {
            for (const IniRegistry::NamedValue& value : key->values) {
                if (!place.valueLine.contains(folded(value.name)))
                    put(IniLine::valueLine(value.name, value.value), QByteArray());
            }
        }
    }

    // Keys the file had no lines of. A key with subkeys is implied by them.
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
        const bool implied = it.key().isEmpty() || hasSubkey(tree, it.key());
        if (keys.contains(it.key()) || (it->values.isEmpty() && implied))
            continue;
        put(IniLine::keyLine(it->path), QByteArray());
        for (const IniRegistry::NamedValue& value : it->values)
            put(IniLine::valueLine(value.name, value.value), QByteArray());
    }
    return out;
}

} // namespace IniLayout

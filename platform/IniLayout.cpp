#include "platform/IniLayout.h"

#include "platform/IniLine.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <utility>

namespace IniLayout {

namespace {

using Kind = IniLine::Read::Kind;

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

// A line of the old file, kept small: a store of many keys has many lines,
// and their text stays in the file's body.
struct PlacedLine {
    qsizetype offset = 0;
    qsizetype length = 0;
    IniLine::End end = IniLine::End::None;
    Kind kind = Kind::Kept;
    bool setAside = false;
    QString key; // key and value lines: the key's lower-cased normalised path
    QString name; // value lines: the name, case-folded
    RegistryBackend::Value value; // value lines
};

// Where one key of the file has its lines, and how its values go back.
struct KeyLines {
    const IniRegistry::Key* inTree = nullptr; // null: the key was deleted
    qsizetype last = -1; // its last key or value line: new values go after it
    qsizetype firstValue = -1;
    QStringList order; // case-folded names, in the order they are read
    bool inPlace = true;
};

// A key (lower-cased, normalised) and a case-folded name of its values: the
// line that is read. One table for all keys, not one per key: a store of
// many keys each with a value or two would take a table each.
using Named = std::pair<QString, QString>;
using ValueLines = QHash<Named, qsizetype>;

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

QByteArrayView indentOf(QByteArrayView text)
{
    qsizetype blanks = 0;
    while (blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t'))
        ++blanks;
    return text.first(blanks);
}

// Reads every line, finds each key's lines, and the line each value is read
// from (valueLine).
QList<PlacedLine> readLines(const QByteArray& body, const IniRegistry::Tree& tree,
    QHash<QString, KeyLines>& keys, ValueLines& valueLine)
{
    QList<PlacedLine> lines;
    QString current; // lines before the first key belong to the root key
    IniLine::LineReader reader(body);
    for (IniLine::FileLine read; reader.next(read);) {
        const qsizetype i = lines.size();
        PlacedLine& line = lines.emplaceBack();
        line.offset = read.offset;
        line.length = read.text.size();
        line.end = read.end;
        line.kind = read.read.kind;
        line.setAside = read.setAside;
        if (line.setAside || (line.kind != Kind::Key && line.kind != Kind::Value))
            continue;
        if (line.kind == Kind::Key)
            current = IniRegistry::normalize(read.read.path).toLower();
        line.key = current;
        auto found = keys.find(current);
        if (found == keys.end()) {
            const auto inTree = tree.constFind(current);
            KeyLines made;
            made.inTree = inTree == tree.constEnd() ? nullptr : &*inTree;
            found = keys.insert(current, made);
        }
        KeyLines& key = *found;
        key.last = i;
        if (line.kind != Kind::Value)
            continue;
        if (key.firstValue < 0)
            key.firstValue = i;
        line.name = folded(read.read.name);
        line.value = std::move(read.read.value);
        const auto had = valueLine.find({current, line.name});
        if (had == valueLine.end()) {
            key.order << line.name;
            valueLine.insert({current, line.name}, i);
        } else {
            *had = i;
        }
    }
    return lines;
}

// The values keep their lines when the tree has the file's values in the
// file's order, with any new ones after them.
void planOrder(QHash<QString, KeyLines>& keys)
{
    for (KeyLines& key : keys) {
        if (!key.inTree)
            continue;
        // The names the tree still has, in the file's order, must be its first.
        qsizetype next = 0;
        for (const QString& name : key.order) {
            const qsizetype at = key.inTree->indexOf(name);
            if (at < 0)
                continue;
            if (at != next++) {
                key.inPlace = false;
                break;
            }
        }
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

    QHash<QString, KeyLines> keys;
    ValueLines valueLine;
    const QList<PlacedLine> lines = readLines(body, tree, keys, valueLine);
    planOrder(keys);
    // New lines end as the file's first line does; each other line as it did.
    QByteArray eol = "\n";
    for (const PlacedLine& line : lines) {
        if (line.end != IniLine::End::None) {
            eol = IniLine::endBytes(line.end);
            break;
        }
    }

    QByteArray out = mark;
    out.reserve(old.size() + 256);
    const auto textOf
        = [&](const PlacedLine& line) { return QByteArrayView(body).sliced(line.offset, line.length); };
    const auto put = [&](QByteArrayView text, QByteArrayView end) {
        out += text;
        out += end.isEmpty() ? QByteArrayView(eol) : end;
    };
    // A value as the file had it when it is unchanged: its blanks stay too.
    const auto putValue = [&](const QString& key, const IniRegistry::NamedValue& value, QByteArrayView indent,
                              QByteArrayView end) {
        const qsizetype had = valueLine.value({key, folded(value.name)}, -1);
        if (had >= 0 && sameValue(lines[had].value, value.value)) {
            put(textOf(lines[had]), end.isEmpty() ? QByteArrayView(IniLine::endBytes(lines[had].end)) : end);
        } else {
            out += indent;
            put(IniLine::valueLine(value.name, value.value), end);
        }
    };

    QString cachedName;
    const KeyLines* cachedPlace = nullptr;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PlacedLine& line = lines[i];
        const QByteArray end = IniLine::endBytes(line.end);
        if (line.setAside)
            continue;
        if (line.kind == Kind::Kept) {
            put(textOf(line), end);
            continue;
        }
        // The lines of one key follow each other: looked up once.
        if (!cachedPlace || line.key != cachedName) {
            cachedName = line.key;
            cachedPlace = &*keys.constFind(line.key);
        }
        const KeyLines& place = *cachedPlace;
        const IniRegistry::Key* key = place.inTree;
        if (!key)
            continue; // the key was deleted
        if (line.kind == Kind::Key) {
            put(textOf(line), end);
        } else if (!place.inPlace) {
            if (i == place.firstValue) {
                for (const IniRegistry::NamedValue& value : key->values)
                    putValue(line.key, value, {}, {});
            }
        } else {
            const qsizetype value = key->indexOf(line.name);
            // An earlier line of the same name is not read: it stays so.
            if (value >= 0 && valueLine.value({line.key, line.name}) != i)
                put(textOf(line), end);
            else if (value >= 0)
                putValue(line.key, key->values[value], indentOf(textOf(line)), end);
        }
        if (i == place.last && place.inPlace) {
            for (const IniRegistry::NamedValue& value : key->values) {
                if (!valueLine.contains({line.key, folded(value.name)}))
                    put(IniLine::valueLine(value.name, value.value), {});
            }
        }
    }

    // Keys the file had no lines of. A key with subkeys is implied by them.
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
        if (keys.contains(it.key()))
            continue;
        const bool implied = it.key().isEmpty() || hasSubkey(tree, it.key());
        if (it->values.isEmpty() && implied)
            continue;
        put(IniLine::keyLine(it->path), {});
        for (const IniRegistry::NamedValue& value : it->values)
            put(IniLine::valueLine(value.name, value.value), {});
    }
    return out;
}

} // namespace IniLayout

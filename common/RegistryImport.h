#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Import files of the settings store, as ringvale-reg imports them and as
// data/Defaults.reg ships: "[ROOT\Key\Path]" lines, each followed by its
// "Name=text" lines; empty lines and lines starting with ';' or '#' are
// comments. A byte-order mark at a line's start is read past. The root is
// HKLM, HKCU or HKCR, or its long name.
namespace RegistryImport {

struct KeyName {
    qint32 root = 0;
    QString path;
};

// "HKLM\SOFTWARE\..." and the like; nullopt for an unknown root.
std::optional<KeyName> parseKey(const QString& text);

struct Line {
    enum class Kind {
        Key, // a key line
        Value, // a value line of key
        BadKey, // a key line of an unknown root
        // No '=', or no key before it, or bytes no line of text holds (a
        // control byte but a tab, a comment's line too; past the comments a
        // byte-order mark past its start, bytes that are no UTF-8;
        // TextLineBytes). One that holds a bracket or such bytes stands for
        // a damaged key line: the lines after it have no key until the next
        // key line.
        NotAValue,
    };
    Kind kind = Kind::Key;
    int number = 0; // from 1
    QString text; // the line as written
    std::optional<KeyName> key; // the key (Key), or the key the value is in (Value)
    QString name;
    QString value;
};

// Every line that is no comment, in order.
QList<Line> parse(const QByteArray& text);

} // namespace RegistryImport

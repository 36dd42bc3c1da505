#pragma once

#include "common/RegistryBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One line of a settings store file (IniRegistry): read as a person may have
// typed it, written as the programs write it.
namespace IniLine {

struct Read {
    enum class Kind {
        Kept, // blank, or a comment ("#" or ";", indented too): no write changes it
        Key, // "[Key\Path]"
        Value, // "Name=kind:data"
        Damaged, // plain text that is none of these: no program can read it
        // A line that stands for a key line no program can read: the lines
        // under it stand under no key that can be read. One that holds a
        // control byte other than a tab (NULs of a damaged disk block, which
        // may have taken a key line's end with them); one that begins as a
        // key line does but is none ("[Key\Path" without its "]") or is a key
        // line holding bytes no key's name holds (a byte-order mark, bytes
        // that are no UTF-8); a comment whose mark stands where a key line's
        // "[" was ("#Key\Path]": a person's commented-out key keeps its
        // "["); and a line that is none of the kinds above and holds a "["
        // or "]" or such bytes, as a key line damaged in place.
        DamagedKey,
    };
    Kind kind = Kind::Kept;
    QString path; // Key: as written, %XX undone, not normalised
    QString name; // Value
    RegistryBackend::Value value; // Value
};

// line: without its line end. A byte-order mark before it is read past, as
// where two files saved by an editor were put together.
Read read(QByteArray line);

// How a line ends: LF, CR LF, or a CR alone; None for a last line without
// an end.
enum class End : quint8 { None, Lf, CrLf, Cr };
QByteArray endBytes(End end);

struct FileLine {
    QByteArray text; // without its line end
    qsizetype offset = 0; // where the text begins in the file's body
    End end = End::None;
    Read read;
    // Under a key line above it that cannot be read, with no readable key
    // line between: its values are read under no key. Under a key line
    // commented out (";[Key]", "#[Key]") the lines are read as comments, up
    // to the next key line: kept as they stand, and none read.
    bool underDamagedKey = false;
    // No write keeps it: a line no program can read, or a key line that
    // cannot be read with every line under it up to the next key line.
    bool setAside = false;
};
// The lines of a store file (its byte-order mark taken off), one at a
// time, each with its own end, read.
class LineReader {
public:
    explicit LineReader(const QByteArray& body);
    // False after the last line.
    bool next(FileLine& line);

private:
    const QByteArray m_body;
    qsizetype m_from = 0;
    // What the last key line, or line standing for one, was.
    enum class Under : quint8 { Key, DamagedKey, CommentedKey };
    Under m_under = Under::Key;
};

// "[path]" and "name=kind:data", escaped so that read() gives them back.
QByteArray keyLine(const QString& path);
QByteArray valueLine(const QString& name, const RegistryBackend::Value& value);

} // namespace IniLine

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
        Damaged, // none of these: no program can read it
        // Begins as a key line does but is none ("[Key\Path" without its
        // "]"): the lines under it stand under no key that can be read.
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
    // line between: its values are read under no key.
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
    bool m_underDamagedKey = false;
};

// "[path]" and "name=kind:data", escaped so that read() gives them back.
QByteArray keyLine(const QString& path);
QByteArray valueLine(const QString& name, const RegistryBackend::Value& value);

} // namespace IniLine

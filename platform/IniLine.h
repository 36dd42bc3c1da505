#pragma once

#include "common/RegistryBackend.h"

#include <QByteArray>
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
    };
    Kind kind = Kind::Kept;
    QString path; // Key: as written, %XX undone, not normalised
    QString name; // Value
    RegistryBackend::Value value; // Value
};

// line: without its LF; a CR before it is taken off here.
Read read(QByteArray line);

// "[path]" and "name=kind:data", escaped so that read() gives them back.
QByteArray keyLine(const QString& path);
QByteArray valueLine(const QString& name, const RegistryBackend::Value& value);

} // namespace IniLine

#pragma once

#include <QByteArray>
#include <QString>

// Reads a settings store file. Only a regular file is read (a link is
// followed): a FIFO, a socket, a device or a folder at the store's name is
// refused at once, before anything could wait on it or read without end, as
// is a file past the bound.
namespace SettingsFileRead {

struct Result {
    enum class State { Read, Missing, Unreadable };
    State state = State::Missing;
    QByteArray bytes; // Read: what the file holds
    QString why; // Unreadable: for a person, "it is a FIFO, not a regular file"
};

Result read(const QString& path, qint64 maxBytes);

// The one way every program says it: "cannot read the settings store PATH: WHY".
QString unreadable(const QString& path, const QString& why);

} // namespace SettingsFileRead

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The AT scenario file AT_Commands_Scenario.txt: the commands the service
// sends the modem, one a line, written by the desktop's caller-ID window. The
// service and the window read it here alike, so what the window shows is what
// the modem is sent.
namespace ATScenario {

// A scenario is a few commands; more than this is not one.
inline constexpr qint64 kMaxBytes = 64 * 1024;

// "\AT_Commands_Scenario.txt", the stored form.
QString storedPath();

// The lines of the file's bytes: CR LF, LF and CR each end one; a last line
// without an end counts.
QStringList splitLines(QByteArrayView bytes);

// The lines that are sent: no blank line and no comment (a line whose first
// character other than a blank or tab is "'").
QStringList commands(const QStringList& lines);

// The file's lines. A missing file is created empty (0600) and has none.
// nullopt when it cannot be made or read or is larger than kMaxBytes; why
// then says so.
std::optional<QStringList> read(QString& why);

} // namespace ATScenario

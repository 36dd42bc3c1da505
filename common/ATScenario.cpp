/*
 * Reads the AT scenario file at the place ProgramPath gives its stored path, creating it empty the
 * first time, and splits its bytes into lines. commands then keeps only the lines that are sent,
 * so it takes what read returns.
 */
#include "common/ATScenario.h"

#include "common/ProgramPath.h"
#include "common/SharedFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace ATScenario {

QString storedPath()
{
    return QStringLiteral("\\AT_Commands_Scenario.txt");
}

QStringList splitLines(QByteArrayView bytes)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << QString::fromUtf8(bytes.sliced(start, i - start));
        // Skipping the LF of a CR LF pair keeps it one line end: "AT\r\nATZ" gives "AT" and "ATZ",
        // not "AT", "", "ATZ".
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines << QString::fromUtf8(bytes.sliced(start));
    return lines;
}

QStringList commands(const QStringList& lines)
{
    QStringList sent;
    for (const QString& line : lines) {
        qsizetype first = 0;
        while (first < line.size() && (line[first] == u' ' || line[first] == u'\t'))
            ++first;
        // A line of only blanks and tabs ends with first at line.size(), so it is dropped here
        // like an empty one.
        if (first < line.size() && line[first] != u'\'')
            sent << line;
    }
    return sent;
}

std::optional<QStringList> read(QString& why)
{
    const std::optional<QString> path = ProgramPath::toNative(storedPath());
    if (!path) {
        why = QStringLiteral("the AT scenario file has no place: ") + storedPath();
        return std::nullopt;
    }
    const QByteArray name = QFile::encodeName(*path);
    if (!QFile::exists(*path)) {
        // The caller-ID window writes it; until then it is empty.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means another process made the file after the exists check; that case falls
        // through and reads it.
        if (fd < 0 && errno != EEXIST) {
            why = QStringLiteral("the AT scenario file cannot be made: ") + *path;
            return std::nullopt;
        }
        if (fd >= 0) {
            ::close(fd);
            return QStringList();
        }
    }
    const std::optional<QByteArray> bytes = SharedFile::readBounded(*path, kMaxBytes);
    if (!bytes) {
        why = QStringLiteral("the AT scenario file cannot be read: ") + *path;
        return std::nullopt;
    }
    return splitLines(*bytes);
}

} // namespace ATScenario

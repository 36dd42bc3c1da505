/*
 * Keeps a list as text lines, each a number, a colon and a day folder; lineFor(12, f) gives "12:"
 * followed by f. readLines reads with bounds on each line's length and on the total size. change
 * locks the file, reads it, lets the caller edit the lines, and writes them all back with CR LF
 * endings in one atomic replace.
 */
#include "common/LastList.h"

#include "common/SharedFile.h"

#include <QFile>
#include <QFileInfo>

namespace LastList {

namespace {

// A line is a number and a day folder; anything much longer is damage, kept
// only up to this length.
constexpr qint64 kMaxLineBytes = 4096;

} // namespace

QString lineFor(qint32 recordNumber, const QString& dayFolder)
{
    return QString::number(recordNumber) + u':' + dayFolder;
}

std::optional<Entry> parseLine(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    // A colon at index 1 to 10 allows one to ten digits. For example, "7:x" passes, while ":x"
    // fails. A ten-digit number can still exceed qint32, which toInt reports through ok.
    if (colon < 1 || colon > 10)
        return std::nullopt;
    const QStringView number = QStringView(line).left(colon);
    // A leading zero is refused, so "07:x" fails and each number has only one written form.
    if (number.front() == u'0')
        return std::nullopt;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint32 n = number.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return Entry{n, line.mid(colon + 1)};
}

std::optional<QStringList> readLines(const QString& path, qsizetype maxLines)
{
    QStringList lines;
    QFile file(path);
    // A missing file is an empty list, not a failure; only a file that exists but cannot be opened
    // fails.
    if (!file.exists())
        return lines;
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    qint64 total = 0;
    while ((maxLines < 0 || lines.size() < maxLines) && !file.atEnd()) {
        QByteArray line = file.readLine(kMaxLineBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        total += line.size();
        // total counts every byte taken from the file, including the skipped rest of an over-long
        // line, so damage cannot make the read run past kMaxListBytes.
        if (total > kMaxListBytes)
            break; // the line that crosses the bound is not whole
        if (line.endsWith('\n')) {
            line.chop(1);
        } else if (!file.atEnd()) {
            // Over-long line: keep its start, skip the rest.
            char c = 0;
            while (total <= kMaxListBytes && file.getChar(&c) && c != '\n')
                ++total;
            if (total > kMaxListBytes)
                break;
        }
        // Lines written by change end in CR LF, so both the LF and the CR are removed.
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    return lines;
}

bool change(const QString& path, qsizetype maxLines, const std::function<bool(QStringList&)>& edit)
{
    // Cleared first, so that after a false return the failure text belongs to this call, or is
    // empty when edit declined.
    SharedFile::setWriteFailure({});
    if (!SharedFile::makeFolder(QFileInfo(path).absolutePath()))
        return false;
    const SharedFileLock lock(path);
    if (!lock.isLocked()) {
        SharedFile::setWriteFailure(QStringLiteral("cannot lock ") + path);
        return false;
    }
    // Read under the lock, so edit sees the current contents. Lines past maxLines are never read,
    // and writing back therefore drops them.
    std::optional<QStringList> lines = readLines(path, maxLines);
    if (!lines) {
        SharedFile::setWriteFailure(QStringLiteral("cannot read ") + path);
        return false;
    }
    // When edit returns false, the file is left as it was.
    if (!edit(*lines))
        return false;
    QByteArray data;
    for (const QString& line : std::as_const(*lines))
        data += line.toUtf8() + "\r\n";
    return SharedFile::writeAtomically(path, data);
}

} // namespace LastList

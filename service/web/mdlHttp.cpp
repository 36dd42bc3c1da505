/*
 * Turns the path pieces of a web request into files on disk and builds the raw bytes of the
 * server's answers. ResolveInFolder and ResolveRecording both check pieces with isSafePiece and
 * look each one up with findEntry, so letter case need not match. They then canonicalize the
 * result and check where it really lies, and an empty string stands for every refusal.
 * ContentTypeFor picks the media type from the name's extension. The HttpAnswer helpers build on
 * head and whole, and each of their answers closes the connection.
 */
#include "service/web/mdlHttp.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <iterator>

QString UrlLastSegment(const QString& urlPath)
{
    // lastIndexOf gives -1 when there is no "/", so mid starts at 0 and keeps the whole text;
    // "/img/a.png" gives "a.png", and a trailing "/" gives an empty piece.
    return urlPath.mid(urlPath.lastIndexOf(u'/') + 1);
}

QByteArray Base64Encode(const QString& text)
{
    // The text is encoded as UTF-8 before Base64: "ab" gives "YWI=".
    return text.toUtf8().toBase64();
}

QString DecodeSpaces(const QString& piece)
{
    QString decoded = piece;
    // Only that exact escape is replaced: "a%20b%41" gives "a b%41", whose remaining "%"
    // isSafePiece then refuses.
    return decoded.replace(QStringLiteral("%20"), QStringLiteral(" "));
}

namespace {

bool isSafePiece(const QString& piece)
{
    // A name that stays in place or steps up is refused, as is one holding a slash, a backslash, a
    // "%" left undecoded, a control character below 0x20, or DEL.
    if (piece.isEmpty() || piece == u"." || piece == u"..")
        return false;
    for (const QChar c : piece) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\' || c == u'/' || c == u'%')
            return false;
    }
    return true;
}

// The entry of dir named piece: the exact name first, else the first of the
// folder's entries that differs only in letter case.
QString findEntry(const QDir& dir, const QString& piece)
{
    // The exact name is tried first, so where two entries differ only in case, the one spelled as
    // asked wins. Otherwise the entries, hidden ones included, are scanned in name order and the
    // first case-insensitive match is taken.
    if (QFileInfo::exists(dir.filePath(piece)))
        return piece;
    const QStringList entries
        = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(piece, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QString ResolveInFolder(const QString& folder, const QStringList& pieces)
{
    if (pieces.isEmpty())
        return {};
    // The folder is canonicalized once, so the last check compares canonical paths; a folder that
    // does not exist gives an empty base and so an empty result.
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return {};
    QDir dir(base);
    QString path;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        if (!isSafePiece(piece))
            return {};
        const QString entry = findEntry(dir, piece);
        if (entry.isEmpty())
            return {};
        path = dir.filePath(entry);
        // Only the pieces before the last become the folder searched next; the last piece names
        // the file itself.
        if (i + 1 < pieces.size())
            dir.setPath(path);
    }
    // A link inside the folder may still point out of it.
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // The "/" after base keeps a sibling such as "/srv/www2" from passing for "/srv/www". The base
    // itself, being a folder, fails isFile.
    if (canonical.isEmpty() || !canonical.startsWith(base + u'/') || !QFileInfo(canonical).isFile())
        return {};
    return canonical;
}

namespace {

// A folder name of the call log as the call store makes it: digits only.
bool isLogFolderName(const QString& piece, qsizetype digits)
{
    return piece.size() == digits
        && std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isWaveName(const QString& name)
{
    return name.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive);
}

} // namespace

QString ResolveRecording(const QString& logFolder, const QStringList& pieces)
{
    static constexpr qsizetype kFolderDigits[] = {4, 2, 2}; // year, month, day
    constexpr qsizetype kFolders = std::size(kFolderDigits);
    // There must be exactly four pieces, such as {"1111", "22", "33", "a.WAV"}: three folder names
    // and a safe file name ending in ".wav" in any case. The folder names need no isSafePiece,
    // being digits only.
    if (pieces.size() != kFolders + 1 || !isSafePiece(pieces.last()) || !isWaveName(pieces.last()))
        return {};
    for (qsizetype i = 0; i < kFolders; ++i) {
        if (!isLogFolderName(pieces.at(i), kFolderDigits[i]))
            return {};
    }
    const QString log = QFileInfo(logFolder).canonicalFilePath();
    if (log.isEmpty())
        return {};
    // The folders are the person's own to move: a link among them leads
    // wherever it leads, as the call store follows it.
    QDir dir(log);
    for (qsizetype i = 0; i < kFolders; ++i) {
        const QString entry = findEntry(dir, pieces.at(i));
        if (entry.isEmpty())
            return {};
        dir.setPath(dir.filePath(entry));
    }
    // The day folder is canonicalized after the walk, so links among the folders are followed
    // wherever they lead, and only its real place is kept for the check below.
    const QString day = QFileInfo(dir.path()).canonicalFilePath();
    if (day.isEmpty() || !QFileInfo(day).isDir())
        return {};
    const QString entry = findEntry(QDir(day), pieces.last());
    if (entry.isEmpty())
        return {};
    // The recording itself is no way out: a link in its place leads into the
    // log or its own day folder, to a wave file, or it is not served.
    const QString file = QFileInfo(day + u'/' + entry).canonicalFilePath();
    if (file.isEmpty() || !QFileInfo(file).isFile() || !isWaveName(file))
        return {};
    // Through those links the day folder may lie outside the log, so a file inside either of the
    // two is accepted.
    if (!file.startsWith(log + u'/') && !file.startsWith(day + u'/'))
        return {};
    return file;
}

QByteArray ContentTypeFor(const QString& fileName)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("htm"), "text/html"},
        {QStringLiteral("html"), "text/html"},
        {QStringLiteral("css"), "text/css"},
        {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("wav"), "audio/wav"},
    };
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return "application/octet-stream";
    // Only the text after the last dot counts, lowered to match the keys: "Logo.PNG" gives
    // image/png, while "a.tar.gz", and a name ending in ".", get application/octet-stream.
    return types.value(fileName.mid(dot + 1).toLower(), "application/octet-stream");
}

namespace HttpAnswer {

QByteArray head(const QByteArray& status, const QByteArray& contentType, qint64 length)
{
    // Content-Length is passed apart from any body, so that a file's bytes can be sent after this
    // head.
    return "HTTP/1.0 " + status + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
}

QByteArray whole(const QByteArray& status, const QByteArray& contentType, const QByteArray& body)
{
    return head(status, contentType, body.size()) + body;
}

QByteArray internalError(const QByteArray& status)
{
    return whole(status, kText, "Internal Error\r\n");
}

QByteArray badRequest()
{
    return whole("400 Bad Request", kText, "Bad Request\r\n");
}

QByteArray forbidden(const QByteArray& text)
{
    return whole("403 Forbidden", kText, text);
}

QByteArray notImplemented()
{
    const QByteArray body = "Not Implemented\r\n";
    // This answer is built by hand rather than through whole, because head takes no Allow header.
    return "HTTP/1.0 501 Not Implemented\r\nAllow: GET, POST\r\nContent-Type: " + QByteArray(kText)
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray unavailable()
{
    return whole("503 Service Unavailable", kText,
        "Service Unavailable: too many connections from your address are waiting. Try again shortly.\r\n");
}

QByteArray tooManyRequests()
{
    return whole("429 Too Many Requests", kText,
        "Too Many Requests: too many failed logins from your address. Try again in a minute.\r\n");
}

} // namespace HttpAnswer

QByteArray AccessDeniedResponse()
{
    // The header announces 118 bytes: the body is made to that length.
    static const QByteArray body = "<html><head><title>401 Access Denied</title></head>\r\n"
                                   "<body><h1>Access Denied</h1><p>Please log in.</p></body></html>\r\n";
    // The 118 is written out rather than taken from body.size(), so the body and this number must
    // be changed together.
    return "HTTP/1.0 401 Access Denied\r\n"
           "Server: Tallyhouse 5.0\r\n"
           "WWW-Authenticate: Basic realm =\"Tallyhouse\"\r\n"
           "Content-Type: text/html\r\n"
           "Connection: Keep-Alive\r\n"
           "Content-Length: 118"
           "\r\n\r\n"
        + body;
}

/*
 * Splits an HTTP request's head from a receive buffer, parses its request line and the few headers
 * the server uses, and prepares journal text with credentials masked. findHead says when enough
 * bytes have arrived; parse then reads that head. isForeignSite compares an Origin or Referer with
 * the Host header, and tokensEqual compares secrets in time that depends only on their lengths.
 */
#include "service/web/HttpRequest.h"

#include <QByteArrayList>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <utility>

namespace HttpRequest {

namespace {

// Only one trailing CR is removed, so CRLF and bare LF lines read alike.
QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QByteArrayList headLines(const QByteArray& head)
{
    QByteArrayList lines = head.split('\n');
    for (QByteArray& line : lines)
        line = withoutLineEnd(line);
    return lines;
}

} // namespace

HeadState findHead(const QByteArray& buffer, qsizetype maxBytes, qsizetype& headLength)
{
    // Without a first line end nothing can be judged yet, beyond size.
    const qsizetype lineEnd = buffer.indexOf('\n');
    if (lineEnd >= 0) {
        const QByteArray requestLine = withoutLineEnd(buffer.left(lineEnd));
        // "METHOD target" with no version: a request without a header.
        if (requestLine.count(' ') < 2) {
            // The head is the request line with its LF and nothing more.
            headLength = lineEnd + 1;
            return headLength > maxBytes ? HeadState::TooLarge : HeadState::Complete;
        }
        // The head ends at an LF followed by an optional CR and another LF. For "GET /
        // HTTP/1.1\r\nHost: a\r\n\r\n" the LF at 24 is followed by CR at 25 and LF at 26, so
        // headLength is 27.
        qsizetype from = 0;
        while (true) {
            const qsizetype nl = buffer.indexOf('\n', from);
            if (nl < 0)
                break;
            qsizetype next = nl + 1;
            if (next < buffer.size() && buffer.at(next) == '\r')
                ++next;
            if (next < buffer.size() && buffer.at(next) == '\n') {
                headLength = next + 1;
                return headLength > maxBytes ? HeadState::TooLarge : HeadState::Complete;
            }
            from = nl + 1;
        }
    }
    // No end found: too large once the buffer passes maxBytes, otherwise more bytes are awaited.
    return buffer.size() > maxBytes ? HeadState::TooLarge : HeadState::Incomplete;
}

namespace {

bool isTokenChar(char c)
{
    // The NUL test is needed because strchr also finds the string's terminator.
    static constexpr char kMarks[] = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != '\0' && std::strchr(kMarks, c) != nullptr);
}

// Whether line is "name: value" with a token for its name, the colon right
// after it.
bool isWellFormedHeader(const QByteArray& line)
{
    const qsizetype colon = line.indexOf(':');
    // A missing colon or an empty name fails; a blank before the colon is no token character, so
    // "Host : x" fails too.
    if (colon <= 0)
        return false;
    return std::all_of(line.begin(), line.begin() + colon, isTokenChar);
}

// The value of a header line named name (any letter case), else nullopt.
std::optional<QByteArray> headerValue(const QByteArray& line, const QByteArray& name)
{
    const qsizetype colon = line.indexOf(':');
    // name must be given in lower case; only the line's name is lowered before comparing.
    if (colon < 0 || line.left(colon).toLower() != name)
        return std::nullopt;
    return line.mid(colon + 1).trimmed();
}

QByteArray requestLineOf(const QByteArray& head)
{
    const qsizetype end = head.indexOf('\n');
    return withoutLineEnd(end < 0 ? head : head.left(end));
}

// The host and port of an authority ("host", "host:port", "[v6]:port"),
// lower-cased, the port defaultPort when none is given.
QByteArray normalAuthority(QByteArray authority, const QByteArray& defaultPort)
{
    authority = authority.trimmed().toLower();
    const qsizetype bracket = authority.lastIndexOf(']');
    const qsizetype colon = authority.lastIndexOf(':');
    // A colon inside brackets is part of an IPv6 host: "[::1]" becomes "[::1]:80", "Example.com"
    // becomes "example.com:80", and "host:" becomes "host:80".
    if (colon < 0 || colon < bracket)
        authority += ':' + defaultPort;
    else if (colon == authority.size() - 1)
        authority += defaultPort;
    return authority;
}

} // namespace

Request parse(const QByteArray& head)
{
    Request request;
    const QByteArrayList lines = headLines(head);
    const QByteArray requestLine = lines.value(0);
    const qsizetype space = requestLine.indexOf(' ');
    // The method is matched case-sensitively, so "get" is Method::Other; an empty request line
    // gives Method::None.
    request.methodText = space < 0 ? requestLine : requestLine.left(space);
    if (request.methodText.isEmpty())
        request.method = Method::None;
    else if (request.methodText == "GET")
        request.method = Method::Get;
    else if (request.methodText == "POST")
        request.method = Method::Post;
    else if (request.methodText == "HEAD")
        request.method = Method::Head;
    else
        request.method = Method::Other;

    // The target runs from after the first blank up to the next blank.
    QByteArray target = space < 0 ? QByteArray() : requestLine.mid(space + 1);
    const qsizetype end = target.indexOf(' ');
    if (end >= 0)
        target.truncate(end);
    request.target = target;
    // The first character is the "/" of the target, whatever it is.
    QString path = QString::fromUtf8(target.mid(1));
    // Query and path are both lower-cased and taken as written: "/Index.HTML?A=1" gives path
    // "index.html" and query "a=1".
    const qsizetype question = path.indexOf(u'?');
    if (question >= 0) {
        request.query = path.mid(question + 1).toLower();
        path.truncate(question);
    }
    while (path.endsWith(u' '))
        path.chop(1);
    request.path = path.toLower();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty())
            break; // the end of the head
        // The first line that is no header ends parsing; the headers after it are not read.
        if (!isWellFormedHeader(line)) {
            request.malformedHeader = true;
            break;
        }
        // Only the first Authorization header counts, even when it held another scheme and left an
        // empty token; "Basic   abc" gives "abc".
        if (!request.basicToken) {
            if (const std::optional<QByteArray> value = headerValue(line, "authorization")) {
                const qsizetype blank = value->indexOf(' ');
                const QByteArray scheme = blank < 0 ? *value : value->left(blank);
                if (scheme.toLower() == "basic")
                    request.basicToken = blank < 0 ? QByteArray() : value->mid(blank + 1).trimmed();
                else
                    request.basicToken = QByteArray(); // another scheme: no Basic credentials
                continue;
            }
        }
        // The first Host, Origin and Referer each win; a later one with the same name is skipped.
        for (auto [name, field] : {std::pair{"host", &request.host}, std::pair{"origin", &request.origin},
                 std::pair{"referer", &request.referer}}) {
            if (!*field) {
                if (std::optional<QByteArray> value = headerValue(line, name)) {
                    *field = std::move(value);
                    break;
                }
            }
        }
    }
    return request;
}

bool isCredentialHeader(const QByteArray& name)
{
    // A name matches on any part it contains: "X-Api-Key" and "Set-Cookie" are both masked.
    static const char* const kParts[]
        = {"auth", "cookie", "token", "key", "pass", "secret", "session", "credential", "signature"};
    const QByteArray lower = name.trimmed().toLower();
    return std::any_of(
        std::begin(kParts), std::end(kParts), [&](const char* part) { return lower.contains(part); });
}

QString journalText(const QByteArray& head, qsizetype maxBytes)
{
    // Splitting on LF leaves each CR on its line, which is put back after the mask.
    QByteArrayList lines = head.split('\n');
    // The request line is no header, whatever its colons.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A credential folded into another header's value is masked too.
        if (colon >= 0
            && (isCredentialHeader(line.left(colon))
                || line.mid(colon + 1).toLower().contains("authorization"))) {
            const bool cr = line.endsWith('\r');
            // "Cookie: a=1" becomes "Cookie: *****".
            line = line.left(colon + 1) + " *****" + (cr ? "\r" : "");
        }
    }
    // Invalid bytes become replacement characters first (three bytes each),
    // so the cut below bounds what is written, not what was sent.
    QByteArray text = QString::fromUtf8(lines.join('\n')).toUtf8();
    if (text.size() > maxBytes) {
        qsizetype cut = maxBytes;
        // Back to the start of a character: never half of one.
        while (cut > 0 && (uchar(text.at(cut)) & 0xC0) == 0x80)
            --cut;
        text.truncate(cut);
    }
    return QString::fromUtf8(text);
}

QString shortJournalText(const QByteArray& head, int status)
{
    static constexpr qsizetype kMethodChars = 20;
    static constexpr qsizetype kTargetChars = 200;
    const QByteArray requestLine = requestLineOf(head);
    const qsizetype space = requestLine.indexOf(' ');
    const QString method = QString::fromUtf8(space < 0 ? requestLine : requestLine.left(space));
    QByteArray target = space < 0 ? QByteArray() : requestLine.mid(space + 1);
    if (const qsizetype end = target.indexOf(' '); end >= 0)
        target.truncate(end);
    // For example "GET /a 404", with the method capped at 20 characters and the target at 200.
    return method.left(kMethodChars) + u' ' + QString::fromUtf8(target).left(kTargetChars) + u' '
        + QString::number(status);
}

bool isForeignSite(const QByteArray& originOrReferer, const std::optional<QByteArray>& host)
{
    // Without a Host header no origin can be shown to match.
    if (!host)
        return true;
    const QByteArray site = originOrReferer.trimmed();
    const qsizetype schemeEnd = site.indexOf("://");
    // A value with no scheme, such as "null", counts as foreign.
    if (schemeEnd <= 0)
        return true;
    // The server speaks plain HTTP only: an https page is another site.
    if (site.left(schemeEnd).toLower() != "http")
        return true;
    QByteArray authority = site.mid(schemeEnd + 3);
    // Cutting at each of the three characters leaves the authority up to the earliest of them.
    for (const char stop : {'/', '?', '#'}) {
        if (const qsizetype at = authority.indexOf(stop); at >= 0)
            authority.truncate(at);
    }
    // Credentials in the address are no part of the host.
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0)
        authority = authority.mid(at + 1);
    return normalAuthority(authority, "80") != normalAuthority(*host, "80");
}

QString siteText(const QByteArray& originOrReferer)
{
    QByteArray site = originOrReferer.trimmed();
    const qsizetype schemeEnd = site.indexOf("://");
    const qsizetype from = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype end = site.size();
    for (const char stop : {'/', '?', '#'}) {
        if (const qsizetype at = site.indexOf(stop, from); at >= 0)
            end = qMin(end, at);
    }
    if (const qsizetype at = site.lastIndexOf('@', end - 1); at >= from)
        site.replace(from, at - from, "*****");
    // At most the first 200 bytes are shown.
    return QString::fromUtf8(site.left(200));
}

bool tokensEqual(const QByteArray& token, const QByteArray& expected)
{
    // Every byte of the longer text is looked at, whatever the result.
    const qsizetype n = qMax(token.size(), expected.size());
    // A length mismatch is recorded up front, and the shorter text reads as zero bytes past its
    // end.
    unsigned difference = token.size() == expected.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char a = i < token.size() ? uchar(token.at(i)) : 0;
        const unsigned char b = i < expected.size() ? uchar(expected.at(i)) : 0;
        difference |= unsigned(a ^ b);
    }
    return difference == 0;
}

} // namespace HttpRequest

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One request as the web server reads it: the header only (a POST body is
// ignored), taken whole before it is handled.
namespace HttpRequest {

enum class HeadState { Incomplete, Complete, TooLarge };

// Whether buffer holds the whole head of a request: up to the empty line that
// ends its header, or only the request line when that carries no version (a
// bare "GET /calls" line, which has no header). headLength then holds the
// bytes the head takes. More than maxBytes without an end is TooLarge.
HeadState findHead(const QByteArray& buffer, qsizetype maxBytes, qsizetype& headLength);

// Methods are case-sensitive: a lower-case "get" is another method.
enum class Method { Get, Post, Head, Other, None };

struct Request {
    Method method = Method::None;
    // A header line that is not "name: value" with a token for its name
    // right before the colon (a blank before the colon, a line that begins
    // with a blank, a line without a colon): the request is refused whole,
    // so no part of it is read as another header than it says.
    bool malformedHeader = false;
    QByteArray methodText; // as sent
    QByteArray target; // the request target as sent, "/" included
    // The target's path without its first character (the "/") and without
    // its query, trailing blanks removed, lower-cased.
    QString path;
    // What follows the first "?" of the target, lower-cased; empty when none.
    QString query;
    // The token of the first Authorization header (name and the "Basic"
    // scheme in any letter case), nullopt when there is none.
    std::optional<QByteArray> basicToken;
    // Values of the first header of each name; nullopt when missing.
    std::optional<QByteArray> host;
    std::optional<QByteArray> origin;
    std::optional<QByteArray> referer;
};

Request parse(const QByteArray& head);

// Whether a header of this name may carry a credential (Authorization,
// Proxy-Authorization, Cookie, tokens, keys, passwords...): its value never
// reaches a journal.
bool isCredentialHeader(const QByteArray& name);

// The head as the web journal keeps it: the value of every credential header
// is replaced by "*****", and the whole cut to at most maxBytes (at a
// character boundary).
QString journalText(const QByteArray& head, qsizetype maxBytes = 1024);

// The one short journal line of a refused request: method, target (cut to
// 200 characters) and status.
QString shortJournalText(const QByteArray& head, int status);

// Whether an Origin or Referer names another site than this plain-HTTP
// server as the request's Host names it: another scheme than http, or another
// host or port (80 when none is given). A missing Host counts as another
// site; "null" too.
bool isForeignSite(const QByteArray& originOrReferer, const std::optional<QByteArray>& host);

// An Origin or Referer as a journal shows it: cut to 200 bytes, with the
// credentials an address may carry ("http://user:password@host/") masked.
QString siteText(const QByteArray& originOrReferer);

// Whether the token equals expected, compared in time that does not depend on
// where they differ.
bool tokensEqual(const QByteArray& token, const QByteArray& expected);

} // namespace HttpRequest

#include "service/web/RequestVerdict.h"

#include "common/AppPaths.h"
#include "service/core/CallOptions.h"
#include "service/web/FailedLogins.h"
#include "service/web/HttpRequest.h"
#include "service/web/WebAccessSettings.h"
#include "service/web/mdlHttp.h"

namespace {

const QByteArray kNotFound = "404 Not Found";

// The deletion route: the query is exactly "call=" and the line number.
const QString kDeleteQuery = QStringLiteral("call=");
// The journal page's form adds the chosen file as "dt=".
const QString kJournalQuery = QStringLiteral("dt=");

// Why a deletion is refused, for the person who followed the link.
const QByteArray kNoSiteText = "Forbidden: a deletion must come from this site's own page (no Origin or "
                               "Referer was sent).\r\n";
const QByteArray kForeignSiteText = "Forbidden: a deletion must come from this site's own page.\r\n";

bool isNonZeroNumber(const QString& text)
{
    const std::optional<qint64> n = readWholeNumber(text);
    return n && *n != 0;
}

RequestVerdict refused(const QByteArray& answer, const QString& www, const QString& sys = {})
{
    RequestVerdict verdict;
    verdict.answer = answer;
    verdict.www = www;
    verdict.sys = sys;
    return verdict;
}

RequestVerdict routed(RequestVerdict::Route route, const QString& argument = {})
{
    RequestVerdict verdict;
    verdict.route = route;
    verdict.argument = argument;
    return verdict;
}

// Which page or file answers a request that may be answered; a refusal
// (403, 404) else.
RequestVerdict routeOf(
    const HttpRequest::Request& request, const QByteArray& head, const WebAccessSettings& settings)
{
    QString path = request.path;
    if (path.isEmpty() || path.endsWith(u'/'))
        path = QStringLiteral("calls");

    const bool viewCalls = settings.RCWWWViewCalls != 0;
    const bool viewLog = isNonZeroNumber(settings.RCWWWViewLog);
    if (path == u"calls" && viewCalls)
        return routed(RequestVerdict::Route::CallsPage);
    if (path == u"journal" && viewLog && request.query.startsWith(kJournalQuery))
        return routed(RequestVerdict::Route::JournalFile, request.query.mid(kJournalQuery.size()));
    if (path == u"del" && viewCalls && request.query.startsWith(kDeleteQuery)) {
        // A link on another site must not delete through the visitor's
        // browser: only this site's own pages may, and a browser names the
        // page a request comes from.
        if (!request.origin && !request.referer)
            return refused(HttpAnswer::forbidden(kNoSiteText),
                QStringLiteral("errDataArrival:Deletion asked without Origin or Referer (403)"));
        for (const std::optional<QByteArray>& site : {request.origin, request.referer}) {
            if (site && HttpRequest::isForeignSite(*site, request.host)) {
                const QString text = QStringLiteral("errDataArrival:Deletion asked from another site: ")
                    + HttpRequest::siteText(*site) + QStringLiteral(" (403)");
                return refused(HttpAnswer::forbidden(kForeignSiteText), text, text);
            }
        }
        RequestVerdict verdict
            = routed(RequestVerdict::Route::Deletion, request.query.mid(kDeleteQuery.size()));
        // HEAD asks what a GET would show; it changes nothing.
        verdict.deletes = request.method != HttpRequest::Method::Head;
        return verdict;
    }
    if (path == u"journal" && viewLog)
        return routed(RequestVerdict::Route::JournalPage);
    const QString programFolder = AppPaths::programFolder();
    QString file;
    if (const qsizetype slash = path.indexOf(u'/'); slash >= 0 && path.left(slash) == u"messages") {
        // Recordings only: the call-log tree, never the settings or lists
        // beside it.
        QStringList pieces = path.mid(slash + 1).split(u'/');
        for (QString& piece : pieces)
            piece = DecodeSpaces(piece);
        if (pieces.size() > 2 && pieces.at(0) == u"data" && pieces.at(1) == u"log")
            file = ResolveRecording(programFolder + QStringLiteral("/Data/Log"), pieces.mid(2));
    } else {
        file = ResolveInFolder(programFolder + QStringLiteral("/WWW"), {DecodeSpaces(UrlLastSegment(path))});
    }
    if (file.isEmpty())
        return refused(HttpAnswer::internalError(kNotFound), HttpRequest::shortJournalText(head, 404));
    return routed(RequestVerdict::Route::File, file);
}

} // namespace

RequestVerdict RequestVerdict::judge(const QByteArray& head, const WebAccessSettings& settings,
    FailedLogins& logins, const std::function<QHostAddress()>& peer, qint64 nowMs)
{
    const HttpRequest::Request request = HttpRequest::parse(head);
    if (request.method == HttpRequest::Method::None || request.malformedHeader)
        return refused(HttpAnswer::badRequest(), HttpRequest::shortJournalText(head, 400));
    const bool headOnly = request.method == HttpRequest::Method::Head;
    bool authenticated = false;
    if (settings.RCWWWProtect == 1) {
        const QHostAddress address = peer();
        if (logins.isBlocked(address, nowMs)) {
            // Said once, when the address was held back.
            RequestVerdict verdict = refused(HttpAnswer::tooManyRequests(), QString());
            verdict.headOnly = headOnly;
            return verdict;
        }
        const QByteArray expected = Base64Encode(settings.RCWWWUserName + u':' + settings.RCWWWPass);
        // With no password stored the page admits nobody: an empty one is
        // no protection.
        if (settings.RCWWWPass.isEmpty() || !request.basicToken
            || !HttpRequest::tokensEqual(*request.basicToken, expected)) {
            RequestVerdict verdict
                = refused(AccessDeniedResponse(), HttpRequest::shortJournalText(head, 401));
            verdict.headOnly = headOnly;
            // A browser's first request carries no credentials: only those
            // that do are failed logins.
            if (request.basicToken && logins.fail(address, nowMs))
                verdict.heldBack = QStringLiteral("errDataArrival:Too many failed logins from ")
                    + FailedLogins::countedAs(address)
                    + QStringLiteral(": refused until the minute is over (429)");
            return verdict;
        }
        authenticated = true;
    }
    RequestVerdict verdict;
    if (request.method == HttpRequest::Method::Other) {
        verdict = refused(HttpAnswer::notImplemented(), HttpRequest::shortJournalText(head, 501));
    } else {
        verdict = routeOf(request, head, settings);
        verdict.headOnly = headOnly;
    }
    verdict.authenticated = authenticated;
    return verdict;
}

RequestVerdict RequestVerdict::tooLarge(const QByteArray& start)
{
    return refused(HttpAnswer::badRequest(), HttpRequest::shortJournalText(start, 400),
        QStringLiteral("errDataArrival:The request is too large (0)"));
}

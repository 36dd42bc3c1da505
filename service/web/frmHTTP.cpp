#include "service/web/frmHTTP.h"

#include "common/AppPaths.h"
#include "common/CallStore.h"
#include "common/Clock.h"
#include "common/ContactFile.h"
#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/LastList.h"
#include "platform/AcceptLoop.h"
#include "service/core/CallOptions.h"
#include "service/core/Journal.h"
#include "service/web/HttpRequest.h"
#include "service/web/HttpSlot.h"
#include "service/web/WebLog.h"
#include "service/web/mdlHttp.h"

#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <limits>
#include <utility>

namespace {

const QByteArray kOk = "200 OK";

QByteArray page(const QString& html)
{
    return HttpAnswer::whole(kOk, HttpAnswer::kHtml, html.toUtf8());
}

// A journal page's text read again, a block at a time, as the peer takes it,
// then the rest of the page.
class JournalPageBody final : public AnswerBody {
public:
    explicit JournalPageBody(const BuiltPage& built)
        : m_after(built.after)
    {
        m_open = m_text.open(built.journalPath, built.journalExtent);
    }
    std::optional<QByteArray> next(qint64) override
    {
        if (!m_open)
            return std::nullopt;
        if (!m_textDone) {
            std::optional<QByteArray> piece = m_text.next();
            if (!piece || !piece->isEmpty())
                return piece;
            m_textDone = true;
        }
        return std::exchange(m_after, QByteArray());
    }

private:
    JournalText m_text{true};
    QByteArray m_after;
    bool m_open = false;
    bool m_textDone = false;
};

void sendBuilt(HttpSlot* slot, const BuiltPage& built)
{
    if (built.journalPath.isEmpty()) {
        slot->answer(built.bytes);
        return;
    }
    slot->answerBody(
        built.bytes, std::make_unique<JournalPageBody>(built), built.journalTextBytes + built.after.size());
}

// The files the calls page reads: the recent-calls list, the day files its
// lines name and the contact file.
QStringList callsPageFiles()
{
    const QString last = DataPaths::native(DataPaths::lastList());
    QStringList files{last, ContactFile::path()};
    QSet<QString> days;
    for (const QString& line : LastList::readLines(last).value_or(QStringList())) {
        const std::optional<LastList::Entry> entry = LastList::parseLine(line);
        if (entry && !days.contains(entry->dayFolder)) {
            days.insert(entry->dayFolder);
            files.append(DataPaths::native(DataPaths::dayFile(entry->dayFolder)));
        }
    }
    return files;
}

} // namespace

frmHTTP::frmHTTP(const WebAccessSettings& settings, Options options, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_options(std::move(options))
    , m_pages(m_options.productTitle, m_options.now)
{
    if (m_options.journal && !m_options.wwwJournal)
        m_wwwBatch = std::make_unique<WebJournalBatch>(*m_options.journal);
    // Summaries of refusals are written when their minute is over, even
    // when no further request comes from that address.
    m_refusalSummaries.setInterval(int(RefusedRequests::kMinuteMs));
    connect(&m_refusalSummaries, &QTimer::timeout, this, &frmHTTP::journalRefusalSummaries);
    m_clock.start();
    m_lineRetry.setInterval(kLineRetryMs);
    connect(&m_lineRetry, &QTimer::timeout, this, &frmHTTP::lookAtLine);
    m_headLook.setInterval(kHeadLookMs);
    connect(&m_headLook, &QTimer::timeout, this, &frmHTTP::lookAtHeads);
    m_settled.setSingleShot(true);
    m_settled.setInterval(kSettleMs);
    connect(&m_settled, &QTimer::timeout, this, &frmHTTP::checkDescriptorLimit);
}

frmHTTP::~frmHTTP()
{
    stop();
}

bool frmHTTP::start()
{
    stop();
    m_listenError.clear();
    m_listener = std::make_unique<QTcpServer>();
    // As much room in the kernel's queue as the system gives: a connection
    // that finds the queue full is dropped, and its peer tries again only a
    // second later, however soon a place is free.
    m_listener->setListenBacklogSize(AcceptLoop::largestBacklog());
    const qint32 port = m_settings.RCWWWPort;
    bool listening = false;
    QString description;
    qint32 number = 0;
    // Port 0 would listen on a port nobody asked for: a missing or mistyped
    // setting reads as 0.
    if (port < 1 || port > std::numeric_limits<quint16>::max()) {
        description = QStringLiteral("The port ") + QString::number(port) + QStringLiteral(" is not valid");
        number = qint32(QAbstractSocket::UnsupportedSocketOperationError);
    } else {
        listening = m_listener->listen(QHostAddress::Any, m_options.anyPort ? quint16(0) : quint16(port));
        description = m_listener->errorString();
        number = qint32(m_listener->serverError());
    }
    if (listening) {
        qCDebug(lcWeb) << "listening on port" << m_listener->serverPort();
        // The listener makes and binds the socket; accepting is ours, so a
        // shortage of descriptors never stops it for good.
        m_listener->pauseAccepting();
        m_accepting = new AcceptLoop(
            int(m_listener->socketDescriptor()), [this](int fd) { takeConnection(fd); },
            [this] { sayShortage(); }, this);
        m_refusalSummaries.start();
        checkDescriptorLimit();
        m_settled.start();
        return true;
    }
    m_settings.RCWWWAllow = 0;
    m_listenError = description;
    www(QStringLiteral("Can't opening WWW,") + description + QStringLiteral(" (") + QString::number(number)
        + u')');
    sys(QStringLiteral("Can't opening WWW - ") + description, number, QStringLiteral("OpenWeb"));
    return false;
}

void frmHTTP::stop()
{
    m_builder.cancelAll();
    m_cache.clear();
    m_refusalSummaries.stop();
    // What was left out is said even when its minute is not over.
    for (const QString& summary : m_refusals.takeSummaries(std::numeric_limits<qint64>::max()))
        www(summary);
    if (m_wwwBatch)
        m_wwwBatch->flush();
    delete std::exchange(m_accepting, nullptr);
    if (m_listener) {
        m_listener->close();
        m_listener.reset();
    }
    for (Held& held : m_slots) {
        HttpSlot* const dropped = std::exchange(held, Held()).connection;
        if (!dropped)
            continue;
        dropped->disconnect(this);
        dropped->abort();
        dropped->deleteLater();
    }
    m_slotsTaken = 0;
    m_lineRetry.stop();
    m_headLook.stop();
    for (std::vector<Held>* waiting : {&m_line, &m_onTheirWay}) {
        for (const Held& held : std::exchange(*waiting, {})) {
            held.connection->abort();
            delete held.connection;
        }
    }
    m_peers.clear();
    m_settled.stop();
}

bool frmHTTP::isListening() const
{
    return m_listener && m_listener->isListening();
}

quint16 frmHTTP::serverPort() const
{
    return isListening() ? m_listener->serverPort() : 0;
}

void frmHTTP::setSettings(const WebAccessSettings& settings)
{
    m_settings = settings;
}

void frmHTTP::handleRequest(HttpSlot* slot, const QByteArray& head)
{
    headEnded(slot);
    // One judged before it had its slot is not judged again: its failed
    // login, if any, is counted once.
    const int index = slot->index();
    std::shared_ptr<const RequestVerdict> judged;
    if (index >= 0 && index < kSlotCount && m_slots.at(size_t(index)).connection == slot)
        judged = std::exchange(m_slots.at(size_t(index)).verdict, nullptr);
    const RequestVerdict verdict = judged ? *judged : judge(slot, head);
    slot->setHeadOnly(verdict.headOnly);
    if (verdict.authenticated)
        slot->setAuthenticated();
    if (verdict.isRefused()) {
        journalRefusal(slot->peer(), verdict);
        slot->answer(verdict.answer);
        return;
    }
    answerRequest(slot, verdict, head);
}

RequestVerdict frmHTTP::judge(const HttpSlot* connection, const QByteArray& head)
{
    return RequestVerdict::judge(
        head, m_settings, m_logins, [connection] { return connection->peerAddress(); },
        Clock::instance().elapsedMs());
}

void frmHTTP::admit(const QByteArray& head)
{
    www(HttpRequest::journalText(head));
}

void frmHTTP::journalRefusal(const QString& peer, const RequestVerdict& verdict)
{
    // Ahead of the request's own line, so that the address's last line says
    // why it waits.
    if (!verdict.heldBack.isEmpty())
        journalRefusal(peer, verdict.heldBack, verdict.heldBack);
    if (!verdict.www.isEmpty())
        journalRefusal(peer, verdict.www, verdict.sys);
}

void frmHTTP::journalRefusal(const QString& peer, const QString& wwwText, const QString& sysText)
{
    QStringList summaries;
    const bool ownLine = m_refusals.admit(peer, Clock::instance().elapsedMs(), summaries);
    for (const QString& summary : summaries)
        www(summary);
    if (ownLine) {
        www(wwwText);
        if (!sysText.isEmpty())
            sys(sysText, 0, QString());
    }
}

void frmHTTP::journalRefusalSummaries()
{
    for (const QString& summary : m_refusals.takeSummaries(Clock::instance().elapsedMs()))
        www(summary);
}

void frmHTTP::answerRequest(HttpSlot* slot, const RequestVerdict& verdict, const QByteArray& head)
{
    admit(head);
    switch (verdict.route) {
    case RequestVerdict::Route::Refused:
        return; // answered by the caller
    case RequestVerdict::Route::CallsPage:
        answerCallsPage(slot);
        return;
    case RequestVerdict::Route::JournalFile:
        answerJournalPage(slot, verdict.argument);
        return;
    case RequestVerdict::Route::Deletion:
        if (verdict.deletes) {
            const std::optional<qint64> n = readWholeNumber(verdict.argument);
            if (n && *n >= 1 && *n <= std::numeric_limits<qint32>::max()) {
                // A line that is gone already (a page shown before another delete).
                if (!DeleteFromLastList(qint32(*n)))
                    journalError(QStringLiteral("errDataArrival:No line ") + verdict.argument
                        + QStringLiteral(" in the recent calls to delete (0)"));
            } else if (!n) {
                journalError(QStringLiteral("errDataArrival:Not a line number: ") + verdict.argument.left(200)
                    + QStringLiteral(" (0)"));
            }
        }
        answerPage(slot, QString(), [](const WebPages& pages) -> QString {
            return pages.TopPage() + pages.Links() + WebPages::CRLF + pages.LastCalls();
        });
        return;
    case RequestVerdict::Route::JournalPage:
        answerPage(slot, QStringLiteral("journal"),
            [](const WebPages& pages) -> QString { return pages.TopPage() + pages.Journal(); });
        return;
    case RequestVerdict::Route::File:
        sendFile(slot, verdict.argument);
        return;
    }
}

void frmHTTP::answerPage(HttpSlot* slot, const QString& key, std::function<QString(const WebPages&)> build)
{
    // The time shown is the time of the request, taken here: the worker
    // reads no clock of the loop's.
    const QDateTime now = this->now();
    m_builder.request(
        key,
        [title = m_options.productTitle, now, build = std::move(build)] {
            const WebPages pages(title, [now] { return now; });
            BuiltPage built;
            built.bytes = page(build(pages));
            return built;
        },
        slot, [slot](const BuiltPage& built) { sendBuilt(slot, built); });
}

void frmHTTP::answerCallsPage(HttpSlot* slot)
{
    const QDateTime now = this->now();
    // The page shows the time to the second and reads below the program
    // folder; nothing else of the request changes it (a refused request
    // never gets here).
    const QString key = QStringLiteral("calls|") + DateTimeText::formatDate(now.date()) + u' '
        + DateTimeText::formatTime(now.time()) + u'|' + AppPaths::programFolder();
    if (const std::optional<QByteArray> kept = m_cache.find(key)) {
        slot->answer(*kept);
        return;
    }
    m_builder.request(
        key,
        [title = m_options.productTitle, now] {
            const WebPages pages(title, [now] { return now; });
            // Taken before the read, and again after: a change in between
            // leaves the page unkept.
            const QStringList files = callsPageFiles();
            const PageSources before = PageSources::of(files);
            BuiltPage built;
            built.bytes = page(
                pages.TopPage() + pages.Links() + WebPages::CRLF + pages.LastCalls() + pages.PageFooter());
            if (before.settled() && before.unchanged())
                built.sources = before;
            return built;
        },
        slot,
        [this, slot, key](const BuiltPage& built) {
            if (built.sources)
                m_cache.keep(key, *built.sources, built.bytes);
            sendBuilt(slot, built);
        });
}

void frmHTTP::answerJournalPage(HttpSlot* slot, const QString& file)
{
    const QDateTime now = this->now();
    m_builder.request(
        QStringLiteral("journal?dt=") + file,
        [title = m_options.productTitle, now, file] {
            const WebPages pages(title, [now] { return now; });
            const WebPages::JournalPiece piece = pages.JournalAround(file);
            BuiltPage built;
            const QByteArray before = (pages.TopPage() + piece.before).toUtf8();
            built.after = piece.after.toUtf8();
            // Read through once for the length the head announces; the text
            // itself is read again as it goes out. A file that cannot be read
            // shows no text, as when it is missing.
            JournalText text(true);
            qint64 textBytes = 0;
            bool read = !piece.path.isEmpty() && text.open(piece.path);
            while (read) {
                const std::optional<QByteArray> block = text.next();
                read = block.has_value();
                if (!block || block->isEmpty())
                    break;
                textBytes += block->size();
            }
            if (read) {
                built.journalPath = piece.path;
                built.journalExtent = text.extent();
                built.journalTextBytes = textBytes;
            } else {
                textBytes = 0;
            }
            built.bytes
                = HttpAnswer::head(kOk, HttpAnswer::kHtml, before.size() + textBytes + built.after.size())
                + before;
            if (!read)
                built.bytes += std::exchange(built.after, QByteArray());
            return built;
        },
        slot, [slot](const BuiltPage& built) { sendBuilt(slot, built); });
}

void frmHTTP::sendFile(HttpSlot* slot, const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        journalError(QStringLiteral("errDataArrival:") + file->errorString() + QStringLiteral(" (")
            + QString::number(int(file->error())) + u')');
        slot->answer(HttpAnswer::internalError("500 Internal Server Error"));
        return;
    }
    const qint64 length = file->size();
    slot->answerFile(HttpAnswer::head(kOk, ContentTypeFor(path), length), std::move(file), length);
}

void frmHTTP::onSocketError(HttpSlot*, int number, const QString& description)
{
    journalError(QStringLiteral("sender_Error:") + description + QStringLiteral(" (")
        + QString::number(number) + u')');
}

void frmHTTP::journalError(const QString& text)
{
    www(text);
    sys(text, 0, QString());
}

void frmHTTP::www(const QString& text)
{
    if (m_options.wwwJournal)
        m_options.wwwJournal(text);
    else if (m_wwwBatch)
        m_wwwBatch->add(m_localTime.now(), text);
}

QDateTime frmHTTP::now()
{
    return m_options.now ? m_options.now() : m_localTime.now();
}

void frmHTTP::sys(const QString& message, qint32 number, const QString& source) const
{
    if (m_options.sysJournal)
        m_options.sysJournal(message, number, source);
    else if (m_options.journal)
        m_options.journal->WriteSysJournal(message, number, source);
}

#include "moc_frmHTTP.cpp"

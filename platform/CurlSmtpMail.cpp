/*
 * Sends mail over SMTP with libcurl's multi interface on one worker thread. SendEmail checks its
 * input on the caller's thread and builds a Job that holds the composed message and every string
 * libcurl points at. It then queues the Job under the mutex, starts the worker on the first mail
 * and wakes it. The worker moves queued jobs into the multi handle, drives them, and reports
 * Progress, Done or Failed back through queued calls on the owner's thread. Destruction sets the
 * stop flag, wakes and joins the worker, and the worker cuts off and removes any mail still
 * running.
 */
#include "platform/CurlSmtpMail.h"

#include "common/Clock.h"
#include "platform/MailMessage.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <map>

#include <sys/socket.h>
#include <unistd.h>

// With QtCriticalMsg as the default, the qCDebug lines here stay silent unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcMail, "ringvale.mail", QtCriticalMsg)

namespace {

constexpr int DefaultSmtpPort = 25;

// A function-local static is initialised exactly once. It runs from the constructor on the owner's
// thread, before any worker exists.
void initCurlOnce()
{
    // Not thread-safe in every libcurl: done once, before any worker starts.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    Q_UNUSED(done);
}

// QString::toStdString yields UTF-8 bytes.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

std::optional<QByteArray> SmtpServerUrl(const QString& server)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:([A-Za-z0-9._-]+)|\[([0-9A-Fa-f:.]+)\])(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch match = pattern.match(server.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    int port = DefaultSmtpPort;
    // Five digits still allow up to 99999, hence the range check.
    if (match.hasCaptured(3)) {
        port = match.captured(3).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
    }
    // The pattern admits only ASCII, so toLatin1 loses nothing.
    const QString host = match.hasCaptured(1) ? match.captured(1) : u'[' + match.captured(2) + u']';
    return "smtp://" + host.toLatin1() + ':' + QByteArray::number(port);
}

// One mail's easy handle and everything the handle points at. It sits in m_pending until the
// worker moves it into its running map, and the destructor frees the handle and the recipient
// list.
struct CurlSmtpMail::Job {
    Job(CurlSmtpMail* owner, MailId id)
        : owner(owner)
        , id(id)
        , easy(curl_easy_init())
    {
    }
    ~Job()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(recipients);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // libcurl asks for the message piece by piece on the worker; each piece
    // handed over is the progress the caller sees.
    static size_t read(char* buffer, size_t size, size_t count, void* data)
    {
        Job& job = *static_cast<Job*>(data);
        // Returning 0 ends the upload. For example, a 100000-byte message read through a
        // 65536-byte buffer is handed over as 65536 bytes, then 34464, then 0.
        const size_t room = size * count;
        const size_t left = size_t(job.payload.size() - job.sent);
        const size_t n = std::min(room, left);
        std::memcpy(buffer, job.payload.constData() + job.sent, n);
        job.sent += qsizetype(n);
        // The final empty read reports nothing. The values are copied into the lambda so that the
        // owner's thread never touches the Job.
        if (n > 0) {
            CurlSmtpMail* owner = job.owner;
            const MailId id = job.id;
            const qint64 total = job.payload.size();
            const qint64 done = job.sent;
            QMetaObject::invokeMethod(
                owner, [owner, id, total, done] { emit owner->Progress(id, total, done); },
                Qt::QueuedConnection);
        }
        return n;
    }

    CurlSmtpMail* owner;
    MailId id;
    CURL* easy;
    curl_slist* recipients = nullptr;
    QByteArray payload;
    qsizetype sent = 0;
    // libcurl keeps pointers to option strings only where it says so; these
    // live as long as the transfer anyway.
    std::string url, from, user, password, caBundle;
    // libcurl writes a failure's detail here. Zeroing it first makes an unused buffer read as
    // empty in finish.
    char errorText[CURL_ERROR_SIZE] = {};
    // The connection's socket while it is open (each mail has its own), so a
    // mail given up can be cut off.
    curl_socket_t socket = CURL_SOCKET_BAD;

    // Records the socket libcurl has just opened so that the stop path can shut it down.
    // CURL_SOCKOPT_OK lets the connection go ahead.
    static int opened(void* data, curl_socket_t socket, curlsocktype)
    {
        static_cast<Job*>(data)->socket = socket;
        return CURL_SOCKOPT_OK;
    }
    // Replaces libcurl's own close, so it has to close the socket itself. The record is cleared
    // only when it names this socket.
    static int closed(void* data, curl_socket_t socket)
    {
        Job& job = *static_cast<Job*>(data);
        if (job.socket == socket)
            job.socket = CURL_SOCKET_BAD;
        return ::close(socket);
    }
};

CurlSmtpMail::CurlSmtpMail(SmtpTimeouts timeouts, QObject* parent)
    : SmtpMailControl(parent)
    , m_timeouts(timeouts)
{
    // The worker is not started here; the first SendEmail starts it.
    initCurlOnce();
    m_multi = curl_multi_init();
}

// The flag is set under the mutex, so the worker sees it at the top of its next loop. The wakeup
// cuts short its up-to-1000 ms poll. Jobs still queued were never given to libcurl and are simply
// freed, and the multi handle goes last, after the worker has removed its transfers.
CurlSmtpMail::~CurlSmtpMail()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    if (m_worker.joinable()) {
        curl_multi_wakeup(m_multi);
        m_worker.join();
    }
    m_pending.clear();
    curl_multi_cleanup(m_multi);
}

SmtpMailControl::MailId CurlSmtpMail::SendEmail(const QString& server, const QString& fromAddress,
    const QString& fromName, const QString& to, const QString& subject, const QString& body,
    const QString& attachment, const QString& userName, const QString& password, const QString&,
    const QString&)
{
    // Ids count up from 1. A rejected mail still gets its id, and its Failed signal is queued, so
    // the caller holds the id before the signal arrives.
    const MailId id = ++m_lastId;
    const std::optional<QByteArray> url = SmtpServerUrl(server);
    // Checked before the parsed URL so that an empty server gets its own message, even though
    // SmtpServerUrl rejects it too.
    if (server.trimmed().isEmpty()) {
        fail(id, CURLE_URL_MALFORMAT, QStringLiteral("No SMTP server is set"));
        return id;
    }
    if (!url) {
        fail(id, CURLE_URL_MALFORMAT, QStringLiteral("Not an SMTP server: ") + MailHeaderLine(server));
        return id;
    }
    const QString recipient = MailAddress(to);
    if (recipient.isEmpty()) {
        fail(id, CURLE_BAD_FUNCTION_ARGUMENT, QStringLiteral("No recipient is set"));
        return id;
    }
    if (!attachment.isEmpty()) {
        fail(id, CURLE_BAD_FUNCTION_ARGUMENT, QStringLiteral("Attachments cannot be sent"));
        return id;
    }

    auto job = std::make_unique<Job>(this, id);
    // curl_easy_init returns null when it cannot allocate.
    if (!job->easy) {
        fail(id, CURLE_OUT_OF_MEMORY, QStringLiteral("Out of memory"));
        return id;
    }
    const MailContent content{fromAddress, fromName, to, subject, body};
    job->payload = ComposeMailMessage(content, Clock::instance().now(), NewMessageId(fromAddress));
    job->url = url->toStdString();
    job->from = '<' + utf8(MailAddress(fromAddress)) + '>';
    job->recipients = curl_slist_append(nullptr, ('<' + utf8(recipient) + '>').c_str());
    job->user = utf8(userName);
    job->password = utf8(password);
    job->caBundle = qEnvironmentVariable("CURL_CA_BUNDLE").toStdString();

    CURL* easy = job->easy;
    curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
    // Only smtp is allowed, so the transfer cannot use any other protocol.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its timeouts, which multithreaded use needs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Mails are far apart: each ends its session (QUIT) instead of keeping
    // an idle connection open to the server.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // Both limits are in milliseconds. A total of 0 means libcurl sets no overall limit.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeouts.connect.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(m_timeouts.total.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorText);
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, job->from.c_str());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, job->recipients);
    // The message is uploaded through Job::read, and its size is declared up front.
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(job->payload.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Job::read);
    // The Job's address stays fixed inside its unique_ptr when it moves between containers, so
    // these pointers stay valid.
    curl_easy_setopt(easy, CURLOPT_READDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Job::opened);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Job::closed);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, job.get());
    if (!job->caBundle.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, job->caBundle.c_str());
    if (userName.isEmpty()) {
        // Without credentials the session upgrades through STARTTLS if the server offers it, and
        // otherwise goes on in plain text.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    } else {
        // Without STARTTLS libcurl stops before AUTH: the password stays here.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(easy, CURLOPT_USERNAME, job->user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, job->password.c_str());
    }

    qCDebug(lcMail) << "mail" << id << "to" << recipient << "through" << *url;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(job));
    }
    // m_worker is touched only here and in the destructor, both on the owner's thread.
    if (!m_worker.joinable())
        m_worker = std::thread(&CurlSmtpMail::run, this);
    // Makes the worker's poll return so that it picks up the new job at once.
    curl_multi_wakeup(m_multi);
    return id;
}

void CurlSmtpMail::fail(MailId id, int errorNumber, const QString& errorText)
{
    qCDebug(lcMail) << "mail" << id << "failed:" << errorNumber << errorText;
    QMetaObject::invokeMethod(
        this, [this, id, errorNumber, errorText] { emit Failed(id, errorNumber, errorText); },
        Qt::QueuedConnection);
}

// Runs on the worker. On failure, the error buffer's text is preferred, and libcurl's generic text
// for the code is used when the buffer is empty.
void CurlSmtpMail::finish(Job& job, CURLcode result)
{
    if (result == CURLE_OK) {
        qCDebug(lcMail) << "mail" << job.id << "sent";
        const MailId id = job.id;
        QMetaObject::invokeMethod(
            this, [this, id] { emit Done(id); }, Qt::QueuedConnection);
        return;
    }
    const QString detail = QString::fromUtf8(job.errorText).trimmed();
    fail(job.id, int(result), detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
}

void CurlSmtpMail::run()
{
    std::map<CURL*, std::unique_ptr<Job>> running;
    for (;;) {
        // Jobs are taken out under the lock, so libcurl's work runs without holding the mutex.
        std::vector<std::unique_ptr<Job>> arrived;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            arrived.swap(m_pending);
        }
        for (std::unique_ptr<Job>& job : arrived) {
            CURL* easy = job->easy;
            if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
                // The job is dropped and freed along with arrived at the end of this pass.
                fail(job->id, CURLE_FAILED_INIT, QStringLiteral("The mail could not be started"));
                continue;
            }
            running.emplace(easy, std::move(job));
        }

        int active = 0;
        // Drives every transfer as far as it can go without blocking.
        curl_multi_perform(m_multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            // The handle leaves the multi handle before its Job is erased, because the Job's
            // destructor cleans up that easy handle.
            curl_multi_remove_handle(m_multi, easy);
            const auto it = running.find(easy);
            if (it == running.end())
                continue;
            finish(*it->second, result);
            running.erase(it);
        }
        // Waits up to 1000 ms for socket activity, a libcurl timeout or a curl_multi_wakeup.
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, job] : running) {
        // Removing a transfer says QUIT and waits for the answer, up to the
        // server's response time; a server that is not answering would hold
        // the owner that much. The mail is given up: its socket is cut first.
        if (job->socket != CURL_SOCKET_BAD)
            ::shutdown(job->socket, SHUT_RDWR);
        // The jobs themselves are freed when running goes out of scope, after their handles have
        // been removed.
        curl_multi_remove_handle(m_multi, easy);
    }
}

// Its own moc code: a program that links the platform library without this
// back-end then does not load its outside library.
#include "moc_CurlSmtpMail.cpp"

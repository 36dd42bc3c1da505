/*
 * Runs systemctl verbs through ServiceManagerControl::runAsync, one at a time and in the order
 * asked. ask queues a Request, and runNext starts the front one only while none is in flight. Each
 * reply handler clears m_inFlight, calls back, then starts the next request. Reads are decoded by
 * ServiceUnitParts::stateOf into the cached installed, state, why and active fields, then
 * stateRead is emitted. Install, Uninstall, Start and Stop chain verbs through nested asks. Waits
 * re-read the state on the clock until an Outcome settles or a deadline passes. m_steps counts
 * waits and pending answers, so isIdle, and with it the poll tick, holds back while any of these
 * is outstanding.
 */
#include "desktop/shell/ServiceController.h"

#include "common/Clock.h"
#include "common/Waits.h"
#include "desktop/shell/NTServiceControl.h"

#include <QPointer>

namespace {

ServiceController::Result resultOf(const ServiceManagerReply& reply)
{
    return {reply.status, reply.error};
}

} // namespace

ServiceController::ServiceController(ServiceManagerControl& manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
{
    m_poll.setInterval(kPollIntervalMs);
    // A tick reads only when idle, so poll reads never pile up behind jobs or waits.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (isIdle())
            ReadState();
    });
}

ServiceController::~ServiceController() = default;

bool ServiceController::isIdle() const
{
    return !m_inFlight && m_queue.empty() && m_steps == 0;
}

void ServiceController::ask(const QString& verb, const QStringList& arguments, Reply done)
{
    m_queue.push_back({verb, arguments, std::move(done)});
    // Otherwise the reply handler of the run in flight starts this one.
    if (!m_inFlight)
        runNext();
}

void ServiceController::runNext()
{
    if (m_queue.empty())
        return;
    Request request = std::move(m_queue.front());
    m_queue.pop_front();
    m_inFlight = true;
    m_manager.runAsync(request.verb, request.arguments, this,
        [this, done = std::move(request.done)](const ServiceManagerReply& reply) {
            // Cleared before done, so done may ask again. That ask finds nothing in flight and
            // starts at once, setting m_inFlight. The check below then skips runNext, which keeps
            // two runs from going at once.
            m_inFlight = false;
            if (done)
                done(reply);
            if (!m_inFlight)
                runNext();
        });
}

void ServiceController::takeState(const ServiceManagerReply& reply)
{
    const ServiceUnitParts::State read = ServiceUnitParts::stateOf(reply);
    m_installed = read.installed;
    m_state = read.state;
    // Set on every answered read, a failed one too.
    m_known = true;
    m_why = read.why;
    m_active = read.active;
    emit stateRead();
}

void ServiceController::ReadState(std::function<void()> done)
{
    ask(QStringLiteral("show"), ServiceUnitParts::showArguments(),
        [this, done = std::move(done)](const ServiceManagerReply& reply) {
            takeState(reply);
            if (done)
                done();
        });
}

void ServiceController::AskManager(QObject* context, std::function<void(const QString& whyNot)> answer)
{
    ask(QStringLiteral("show-environment"), {},
        [context = QPointer<QObject>(context), answer = std::move(answer)](const ServiceManagerReply& reply) {
            if (!context)
                return;
            // Status 0 gives an empty text; a failure with no error text becomes "it does not
            // answer".
            answer(reply.status == 0
                    ? QString()
                    : (reply.error.isEmpty() ? QStringLiteral("it does not answer") : reply.error));
        });
}

void ServiceController::SetPolling(bool on)
{
    // Asking for the state the timer is already in changes nothing and does not restart its
    // interval.
    if (on == m_poll.isActive())
        return;
    if (on)
        m_poll.start();
    else
        m_poll.stop();
}

void ServiceController::Install(
    const QString& programFolder, const QString& account, QString& composedAccount, Done done)
{
    // writeUnit composes the account in place; composedAccount gets it even when writing fails.
    QString typed = account;
    QString why;
    const qint32 written = ServiceUnitParts::writeUnit(programFolder, typed, why);
    composedAccount = typed;
    if (written != 0) {
        // Answered from the loop, like every other result; busy till then.
        ++m_steps;
        QTimer::singleShot(0, this, [this, done = std::move(done), written, why] {
            --m_steps;
            done({written, why});
        });
        return;
    }
    ask(QStringLiteral("daemon-reload"), {},
        [this, done = std::move(done)](const ServiceManagerReply& reload) {
            if (reload.status != 0) {
                // systemd never saw it: a file left behind would make every later
                // install fail as "exists" while the panel offers to install.
                ServiceUnitParts::removeUnitFile();
                done(resultOf(reload));
                return;
            }
            // The result of enable is the result of the whole install.
            ask(QStringLiteral("enable"), {ServiceUnitParts::unitName()},
                [done](const ServiceManagerReply& enable) { done(resultOf(enable)); });
        });
}

void ServiceController::Uninstall(Done done)
{
    const QString unit = ServiceUnitParts::unitName();
    // The stop's result does not matter: a stopped unit is removed as well.
    ask(QStringLiteral("stop"), {unit}, {});
    ask(QStringLiteral("disable"), {unit},
        [this, done = std::move(done)](const ServiceManagerReply& disable) {
            if (disable.status != 0) {
                done(resultOf(disable));
                return;
            }
            // The file goes only after a successful disable; daemon-reload then gives the final
            // result.
            if (!ServiceUnitParts::removeUnitFile()) {
                done({ServiceControlError::UnitNotRemoved,
                    QStringLiteral("cannot remove ") + ServiceUnitPath()});
                return;
            }
            ask(QStringLiteral("daemon-reload"), {},
                [done](const ServiceManagerReply& reload) { done(resultOf(reload)); });
        });
}

void ServiceController::Start(Done done)
{
    ask(QStringLiteral("start"), {ServiceUnitParts::unitName()},
        [done = std::move(done)](const ServiceManagerReply& reply) {
            if (done)
                done(resultOf(reply));
        });
}

void ServiceController::Stop(Done done)
{
    ask(QStringLiteral("stop"), {ServiceUnitParts::unitName()},
        [done = std::move(done)](const ServiceManagerReply& reply) {
            if (done)
                done(resultOf(reply));
        });
}

void ServiceController::WaitForState(qint32 state, std::function<void(bool)> done)
{
    waitFor(
        [this, state]() -> std::optional<bool> {
            // Any other state keeps reading until the deadline, which ends with false.
            if (m_state == state)
                return true;
            return std::nullopt;
        },
        std::move(done));
}

void ServiceController::WaitForRunning(std::function<void(bool)> done)
{
    waitFor(
        [this]() -> std::optional<bool> {
            // A non-zero installed means the last read found no loaded unit.
            if (m_state == kRunning)
                return true;
            // Past its restarts: nothing starts it again by itself.
            if (m_installed != 0 || m_active == u"failed")
                return false;
            return std::nullopt;
        },
        std::move(done));
}

void ServiceController::waitFor(Outcome outcome, std::function<void(bool)> done)
{
    ++m_steps;
    // The deadline is now plus 30000 ms: started at 1000 ms, the wait ends by 31000. Because a
    // read's own time comes on top of the 500 ms pause, there are fewer than about 61 reads.
    pollState(std::move(outcome), Clock::instance().elapsedMs() + kStateWaitMs,
        [this, done = std::move(done)](bool reached) {
            --m_steps;
            done(reached);
        });
}

void ServiceController::pollState(Outcome outcome, qint64 deadline, std::function<void(bool)> done)
{
    ReadState([this, outcome = std::move(outcome), deadline, done = std::move(done)] {
        // The outcome is checked before the deadline, so a read that settles it still counts even
        // if it arrives late.
        if (const std::optional<bool> settled = outcome()) {
            done(*settled);
            return;
        }
        if (Clock::instance().elapsedMs() >= deadline) {
            done(false);
            return;
        }
        // Each round is a new read kStatePollMs later, tied to this object.
        RunAfter(kStatePollMs, this, [this, outcome, deadline, done] { pollState(outcome, deadline, done); });
    });
}

#include "moc_ServiceController.cpp"

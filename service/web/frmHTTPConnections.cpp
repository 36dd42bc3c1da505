#include "service/web/frmHTTP.h"

#include "platform/AcceptLoop.h"
#include "service/web/HttpRequest.h"
#include "service/web/HttpSlot.h"
#include "service/web/WebLog.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

// The web server's connections: accepting them, their slots, and which of
// them makes room for a newcomer.

int frmHTTP::slotsTaken() const
{
    int taken = 0;
    for (const HttpSlot* slot : m_slots)
        taken += slot ? 1 : 0;
    return taken;
}

void frmHTTP::takeConnection(int fd)
{
    m_descriptors.took(1);
    // With every slot taken, a connection over its address's share is told
    // so before it costs a slot's making: one address that connects again
    // each time it is turned away must not slow the others' accepting.
    if (!std::count(m_slots.begin(), m_slots.end(), nullptr)
        && m_waitingOf.value(HttpSlot::peerOf(fd)) >= m_options.waitingPerAddress
        && !HttpSlot::headHasCome(fd, m_options.maxRequestBytes)) {
        HttpSlot::turnAway(fd, m_unavailable);
        return;
    }
    auto* const slot = new HttpSlot(fd, m_options.limits, m_options.maxRequestBytes, this);
    slot->takeWhatCame();
    if (slot->isOver()) {
        delete slot; // gone before it was taken
        return;
    }
    // Only connections that make the server wait for their head are held to
    // a share per address: many clients behind one address (a proxy, a NAT)
    // that send their requests are all served. One over the share has a
    // moment for its head (it may be on its way), else it is told so.
    const bool overShare
        = slot->awaitsHead() && m_waitingOf.value(slot->peer()) >= m_options.waitingPerAddress;
    if (overShare && !std::count(m_slots.begin(), m_slots.end(), nullptr)) {
        slot->turnAway(m_unavailable);
        delete slot;
        return;
    }
    if (overShare) {
        qCDebug(lcWeb) << slot->peer() << "has its share of connections waiting already";
        slot->limitHeadTime(kOverShareHeadMs, m_unavailable);
    }
    if (!makeRoom()) {
        // Every slot holds a whole request after all: this one waits for a
        // place as it would in the kernel's queue, and accepting pauses.
        m_next = slot;
        updateAccepting();
        return;
    }
    place(slot);
}

bool frmHTTP::makeRoom()
{
    while (std::find(m_slots.begin(), m_slots.end(), nullptr) == m_slots.end()) {
        if (!endOneForRoom())
            return false;
    }
    return true;
}

bool frmHTTP::endOneForRoom()
{
    HttpSlot* const waiting = longestWaitingForHead();
    if (!waiting || m_clock.elapsed() - m_placedAtMs.at(waiting->index()) < kFreshHeadMs) {
        bool waitsForPeer = false;
        if (HttpSlot* const stalled = stalledOfBusiestAddress(waitsForPeer)) {
            qCDebug(lcWeb) << "slot" << stalled->index()
                           << "makes room: its peer takes nothing of the answer";
            stalled->abort();
            return true;
        }
        // An answer that may yet stall goes before a head that may be on its
        // way: the newcomer waits for it.
        if (waitsForPeer)
            return false;
    }
    if (waiting) {
        const int index = waiting->index();
        // A head already in the kernel's buffer is whole, only not read yet:
        // it is served, not ended.
        waiting->readNow();
        if (m_slots.at(index) == waiting && m_waiting.at(index)) {
            qCDebug(lcWeb) << "slot" << index << "makes room";
            waiting->abort(); // released: its place is free now
        }
        return true;
    }
    return false;
}

HttpSlot* frmHTTP::stalledOfBusiestAddress(bool& waitsForPeer)
{
    QHash<QString, int> held;
    std::vector<int> stalled;
    waitsForPeer = false;
    for (int i = 0; i < kSlotCount; ++i) {
        HttpSlot* const slot = m_slots.at(i);
        if (!slot)
            continue;
        ++held[slot->peer()];
        waitsForPeer = waitsForPeer || slot->answerWaitsForPeer();
        if (slot->answerStalledFor(kStalledAnswerMs))
            stalled.push_back(i);
    }
    // Many clients behind one address that read their answers are all
    // served; one that reads nothing, of the address that holds the most,
    // goes first.
    const auto before = [&](int a, int b) {
        const int heldA = held.value(m_slots.at(a)->peer());
        const int heldB = held.value(m_slots.at(b)->peer());
        return heldA != heldB ? heldA > heldB : m_acceptedOrder.at(a) < m_acceptedOrder.at(b);
    };
    const auto first = std::min_element(stalled.begin(), stalled.end(), before);
    return first == stalled.end() ? nullptr : m_slots.at(*first);
}

void frmHTTP::retryNext()
{
    // A place that comes free goes to m_next at once (onReleased).
    while (m_next && std::find(m_slots.begin(), m_slots.end(), nullptr) == m_slots.end() && endOneForRoom()) {
    }
    updateAccepting();
}

void frmHTTP::place(HttpSlot* slot)
{
    const auto free = std::find(m_slots.begin(), m_slots.end(), nullptr);
    const int index = int(free - m_slots.begin());
    *free = slot;
    m_acceptedOrder.at(index) = ++m_accepted;
    m_placedAtMs.at(index) = m_clock.elapsed();
    if (slot->awaitsHead()) {
        m_waiting.at(index) = true;
        ++m_waitingOf[slot->peer()];
    }
    connect(slot, &HttpSlot::requestArrived, this, &frmHTTP::handleRequest);
    connect(slot, &HttpSlot::requestTooLarge, this, [this](HttpSlot* s, const QByteArray& start) {
        headEnded(s);
        refuse(s, HttpAnswer::badRequest(), HttpRequest::shortJournalText(start, 400),
            QStringLiteral("errDataArrival:The request is too large (0)"));
    });
    connect(slot, &HttpSlot::socketError, this, &frmHTTP::onSocketError);
    connect(slot, &HttpSlot::released, this, &frmHTTP::onReleased);
    updateAccepting();
    slot->start(index); // may answer, and release the slot, at once
}

void frmHTTP::updateAccepting()
{
    if (!m_accepting)
        return;
    // The connections after the one waiting for a place wait in the
    // kernel's queue.
    m_accepting->setPaused(m_next != nullptr);
    if (!m_next)
        m_nextRetry.stop();
    else if (!m_nextRetry.isActive())
        m_nextRetry.start();
}

void frmHTTP::headEnded(HttpSlot* slot)
{
    const int index = slot->index();
    if (index < 0 || index >= kSlotCount || m_slots.at(index) != slot || !m_waiting.at(index))
        return;
    m_waiting.at(index) = false;
    const auto held = m_waitingOf.find(slot->peer());
    if (held != m_waitingOf.end() && --*held <= 0)
        m_waitingOf.erase(held);
    updateAccepting();
}

void frmHTTP::onOutOfDescriptors()
{
    // Said once for a shortage, however often accepting fails, and once
    // more for one that comes back after a quiet while.
    const bool said = m_shortSaid.isValid() && m_shortSaid.elapsed() < kShortageQuietMs;
    m_shortSaid.start();
    if (said)
        return;
    const QString text = QStringLiteral(
        "The web server ran short of descriptors: it holds fewer connections until some are free");
    sys(text, 0, QStringLiteral("listener_ConnectionRequest"));
    if (m_options.say)
        m_options.say(text);
}

bool frmHTTP::hasDescriptorsForAnother()
{
    // A connection may come to hold a file it sends besides its socket, and
    // the page builder reads one file at a time: room is kept for those too.
    const auto leavesReserve = [this] {
        const int held = slotsTaken() + (m_next ? 1 : 0);
        return m_descriptors.leaves(kDescriptorReserve + held + 1, 2);
    };
    if (leavesReserve())
        return true;
    onOutOfDescriptors();
    // The reserve may leave room for fewer slots than one address's share
    // of those waiting for their heads: a connection that keeps the server
    // waiting gives its place to one in the queue, as when every slot is
    // taken, so that no stranger keeps others out.
    while (m_accepting && m_accepting->hasWaiting() && endOneForRoom()) {
        if (leavesReserve())
            return true;
    }
    return false;
}

HttpSlot* frmHTTP::longestWaitingForHead() const
{
    HttpSlot* oldest = nullptr;
    quint64 oldestOrder = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        HttpSlot* const slot = m_slots.at(i);
        if (slot && m_waiting.at(i) && (!oldest || m_acceptedOrder.at(i) < oldestOrder)) {
            oldest = slot;
            oldestOrder = m_acceptedOrder.at(i);
        }
    }
    return oldest;
}

void frmHTTP::onReleased(HttpSlot* slot)
{
    const int index = slot->index();
    if (index >= 0 && index < kSlotCount && m_slots.at(index) == slot) {
        headEnded(slot);
        m_slots.at(index) = nullptr;
    }
    slot->disconnect(this);
    slot->deleteLater();
    if (m_next && std::find(m_slots.begin(), m_slots.end(), nullptr) != m_slots.end())
        place(std::exchange(m_next, nullptr));
    updateAccepting();
}

#include "service/web/frmHTTP.h"

#include "platform/AcceptLoop.h"
#include "service/web/HttpRequest.h"
#include "service/web/HttpSlot.h"
#include "service/web/WebLog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/resource.h>

// The web server's connections: accepting them, their slots, the line of
// those waiting for one, and which of them makes room for a newcomer.

int frmHTTP::slotsTaken() const
{
    return m_slotsTaken;
}

bool frmHTTP::hasFreeSlot() const
{
    return m_slotsTaken < kSlotCount;
}

frmHTTP::Peer& frmHTTP::peerNamed(const QString& name)
{
    return m_peers[name];
}

void frmHTTP::forgetIfUnused(const Peer& peer)
{
    if (peer.held > 0)
        return;
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (&it->second == &peer) {
            m_peers.erase(it);
            return;
        }
    }
}

void frmHTTP::hold(Held& held)
{
    ++held.peer->held;
    held.rank = inLineRank(held);
}

void frmHTTP::unhold(Held& held)
{
    if (held.waiting)
        --held.peer->waiting;
    held.waiting = false;
    --held.peer->held;
    if (held.peer->held <= 0) {
        const auto it = m_peers.find(held.connection->countedAs());
        if (it != m_peers.end() && &it->second == held.peer)
            m_peers.erase(it);
        else
            forgetIfUnused(*held.peer);
    }
    held.peer = nullptr;
}

void frmHTTP::takeConnection(int fd)
{
    m_descriptors.took(1);
    Peer& peer = peerNamed(HttpSlot::countedPeerOf(fd));
    const int share = m_options.waitingPerAddress;
    // Over its address's share of connections without a request, with no
    // slot free and the line full: told so before it costs a slot's making,
    // so that one address that connects again each time it is turned away
    // does not slow the others' accepting. Heads that have come count as
    // come.
    if (peer.waiting >= share && !hasFreeSlot() && int(m_line.size()) >= kLineLength
        && !HttpSlot::headHasCome(fd, m_options.maxRequestBytes)) {
        readHeadsOf(&peer);
        if (peer.waiting >= share) {
            HttpSlot::turnAway(fd, m_unavailable);
            forgetIfUnused(peer);
            return;
        }
    }
    auto* const connection = new HttpSlot(fd, m_options.limits, m_options.maxRequestBytes, this);
    connection->takeWhatCame();
    if (connection->isOver()) {
        delete connection; // gone before it was taken
        forgetIfUnused(peer);
        return;
    }
    Held held;
    held.connection = connection;
    held.peer = &peer;
    held.order = ++m_accepted;
    held.acceptedMs = m_clock.elapsed();
    // A request that will be refused is answered now: it takes no place
    // and makes no room.
    if (!judgeArrived(held)) {
        delete connection;
        forgetIfUnused(peer);
        return;
    }
    hold(held);
    // A head on its way takes a free place in the line before it ends
    // another's: a crowd's heads on their way are not ended for strangers'
    // connections.
    const bool placed = connection->awaitsHead()
        ? admit(held, false) || takeLinePlace(held) || admit(held) || enterLine(held)
        : admit(held) || enterLine(held);
    if (!placed) {
        if (connection->awaitsHead()) {
            waitForHead(held);
        } else {
            qCDebug(lcWeb) << connection->peer() << "finds no place, nor one in the line";
            turnAway(held);
        }
    }
    // A place its answer, or one ended, left free meanwhile.
    serveLine(false);
}

void frmHTTP::turnAway(Held& held)
{
    HttpSlot* const connection = held.connection;
    unhold(held);
    connection->turnAway(m_unavailable);
    delete connection;
}

bool frmHTTP::judgeArrived(Held& held)
{
    bool tooLarge = false;
    const std::optional<QByteArray> head
        = held.verdict ? std::nullopt : held.connection->headThatCame(tooLarge);
    if (!head)
        return true;
    RequestVerdict verdict = tooLarge ? RequestVerdict::tooLarge(*head) : judge(held.connection, *head);
    if (!verdict.isRefused()) {
        held.verdict = std::make_shared<const RequestVerdict>(std::move(verdict));
        return true;
    }
    journalRefusal(held.connection->peer(), verdict);
    held.connection->setHeadOnly(verdict.headOnly);
    held.connection->turnAway(verdict.answer);
    return false;
}

bool frmHTTP::admit(Held& held, bool makeRoom)
{
    const bool wasMaking = std::exchange(m_makingRoom, true);
    bool placed = false;
    for (;;) {
        const bool room = hasDescriptorsForAnother(true);
        if (room && hasFreeSlot()) {
            const auto free
                = std::find_if(m_slots.begin(), m_slots.end(), [](const Held& h) { return !h.connection; });
            place(held, int(free - m_slots.begin()));
            placed = true;
            break;
        }
        // Short of descriptors, a place in the line frees some too, and for
        // a request a moment of one without its head.
        if (!makeRoom)
            break;
        if (!endOneForRoom(held, !room)
            && (room || held.connection->awaitsHead() || !endAMomentForARequest()))
            break;
    }
    m_makingRoom = wasMaking;
    return placed;
}

bool frmHTTP::takeLinePlace(Held& held)
{
    // The line waits for a slot's end: with no slot held, and none that the
    // descriptors let it have, it would wait for nothing.
    if (m_slotsTaken == 0 || int(m_line.size()) >= kLineLength || !hasDescriptorsForAnother(false))
        return false;
    m_line.push_back(held);
    if (!m_lineRetry.isActive())
        m_lineRetry.start();
    return true;
}

bool frmHTTP::enterLine(Held& held)
{
    if (m_slotsTaken == 0)
        return false;
    for (;;) {
        if (takeLinePlace(held))
            return true;
        // A full line turns one of its own away by the same rule.
        const quint64 pass = countRanks();
        RoomRule::Choice choice(newcomerRank(held), heldOf(held.peer, pass));
        for (size_t i = 0; i < m_line.size(); ++i)
            choice.consider(int(i), holderOf(m_line[i], held));
        if (choice.chosen() < 0)
            return false;
        Held out = m_line.at(size_t(choice.chosen()));
        m_line.erase(m_line.begin() + choice.chosen());
        qCDebug(lcWeb) << out.connection->peer() << "is turned away from the line for"
                       << held.connection->peer();
        turnAway(out);
    }
}

quint64 frmHTTP::countRanks()
{
    const quint64 pass = ++m_countPass;
    const auto count = [pass](Held& held, RoomRule::Rank rank) {
        held.rank = rank;
        Peer& peer = *held.peer;
        if (peer.counted != pass) {
            peer.byRank.fill(0);
            peer.counted = pass;
        }
        ++peer.byRank.at(size_t(rank));
    };
    for (Held& held : m_slots) {
        if (!held.connection)
            continue;
        RoomRule::Rank rank = RoomRule::Rank::Answer;
        if (held.connection->awaitsHead())
            rank = m_clock.elapsed() - held.acceptedMs < kHeadOnItsWayMs ? RoomRule::Rank::Arriving
                                                                         : RoomRule::Rank::AwaitsRequest;
        else if (held.connection->answerStalledFor(m_options.limits.yieldMs, false))
            rank = RoomRule::Rank::StalledAnswer;
        count(held, rank);
    }
    for (Held& held : m_line)
        count(held, held.rank);
    return pass;
}

RoomRule::Rank frmHTTP::newcomerRank(const Held& held) const
{
    return held.connection->awaitsHead() ? RoomRule::Rank::Arriving : RoomRule::Rank::Request;
}

RoomRule::Rank frmHTTP::inLineRank(const Held& held) const
{
    // It has had no answer yet, nor more than a moment for its head.
    return held.connection->awaitsHead() ? RoomRule::Rank::Arriving : RoomRule::Rank::Queued;
}

RoomRule::HeldByRank frmHTTP::heldOf(const Peer* peer, quint64 pass) const
{
    return peer->counted == pass ? peer->byRank : RoomRule::HeldByRank{};
}

RoomRule::Holder frmHTTP::holderOf(const Held& held, const Held& newcomer)
{
    return {
        held.rank, RoomRule::heldLike(held.peer->byRank, held.rank), held.order, held.peer == newcomer.peer};
}

bool frmHTTP::endOneForRoom(const Held& newcomer, bool lineToo)
{
    // Each pass that finds its choice mistaken (a head that had come, an
    // answer taken meanwhile) has learnt that of one connection; one whose
    // connection ended meanwhile (a head served at once, a peer gone) has
    // room.
    const int takenBefore = m_slotsTaken;
    const size_t lineBefore = m_line.size();
    for (int tries = 0; tries <= kSlotCount; ++tries) {
        if (m_slotsTaken < takenBefore || m_line.size() < lineBefore)
            return true;
        const quint64 pass = countRanks();
        RoomRule::Choice choice(newcomerRank(newcomer), heldOf(newcomer.peer, pass));
        for (int i = 0; i < kSlotCount; ++i) {
            const Held& h = m_slots.at(size_t(i));
            if (h.connection)
                choice.consider(i, holderOf(h, newcomer));
        }
        for (size_t i = 0; lineToo && i < m_line.size(); ++i)
            choice.consider(kSlotCount + int(i), holderOf(m_line[i], newcomer));
        const int chosen = choice.chosen();
        if (chosen < 0)
            return false;
        if (chosen >= kSlotCount) {
            Held& inLine = m_line.at(size_t(chosen - kSlotCount));
            const RoomRule::Rank was = inLine.rank;
            const bool stays = readLineHead(inLine); // its head may have come meanwhile
            Held out = inLine;
            if (!stays || out.rank == was) {
                m_line.erase(m_line.begin() + (chosen - kSlotCount));
                if (stays) {
                    qCDebug(lcWeb) << out.connection->peer() << "is turned away from the line to make room";
                    turnAway(out);
                } else {
                    unhold(out); // gone, or refused and answered: room all the same
                    delete out.connection;
                }
                return true;
            }
            continue;
        }
        HttpSlot* const slot = m_slots.at(size_t(chosen)).connection;
        if (m_slots.at(size_t(chosen)).rank <= RoomRule::Rank::Arriving) {
            // A head already in the kernel's buffer is whole, only not read
            // yet: it is served, not ended.
            slot->readNow();
            if (m_slots.at(size_t(chosen)).connection != slot || !slot->awaitsHead())
                continue;
        } else if (!slot->answerStalledFor(m_options.limits.yieldMs, true)) {
            continue; // its peer took some since the last look
        } else {
            journalEndedAnswer(slot, newcomer);
        }
        qCDebug(lcWeb) << "slot" << chosen << "makes room, ranked" << int(m_slots.at(size_t(chosen)).rank)
                       << "for" << newcomer.connection->peer();
        slot->abort(); // released: its place is free now
        return true;
    }
    return false;
}

void frmHTTP::readHeadsOf(const Peer* peer)
{
    std::vector<pollfd> waiting;
    std::vector<HttpSlot*> connections;
    for (const Held& held : m_slots) {
        if (held.connection && held.peer == peer && held.waiting) {
            waiting.push_back({held.connection->socketDescriptor(), POLLIN, 0});
            connections.push_back(held.connection);
        }
    }
    if (!waiting.empty() && ::poll(waiting.data(), waiting.size(), 0) > 0) {
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i].revents)
                connections[i]->readNow(); // a whole head is handed on, and counts no more
        }
    }
}

void frmHTTP::journalEndedAnswer(const HttpSlot* ended, const Held& newcomer)
{
    // Within the allowance of the address whose answer ends: a flood of
    // requests cannot fill the journals through it.
    const QString text = QStringLiteral("errDataArrival:The answer to ") + ended->peer()
        + QStringLiteral(" was ended to make room for a request of ") + newcomer.connection->peer()
        + QStringLiteral(": its peer had taken none of it for ")
        + QString::number(ended->untakenForMs() / 1000) + QStringLiteral(" s (0)");
    journalRefusal(ended->peer(), text, text);
}

bool frmHTTP::readLineHead(Held& held)
{
    held.connection->takeWhatCame();
    if (held.connection->isOver() || !judgeArrived(held))
        return false;
    held.rank = inLineRank(held);
    return true;
}

void frmHTTP::lookAtLine()
{
    // What came meanwhile, and who has waited too long for its head.
    const qint64 now = m_clock.elapsed();
    std::vector<Held> gone;
    const auto leaves = [&](Held& held) {
        const bool over = !readLineHead(held);
        const bool late
            = !over && held.rank == RoomRule::Rank::Arriving && now - held.acceptedMs >= kHeadOnItsWayMs;
        if (over || late)
            gone.push_back(held);
        return over || late;
    };
    m_line.erase(std::remove_if(m_line.begin(), m_line.end(), leaves), m_line.end());
    for (Held& held : gone) {
        if (held.connection->isOver()) {
            unhold(held);
            delete held.connection;
        } else {
            turnAway(held);
        }
    }
    serveLine(true);
    // No slot held, and none that the descriptors let one of the line have:
    // nothing will come free for those left.
    if (m_slotsTaken == 0 && !m_line.empty()) {
        qCDebug(lcWeb) << "no slot can be had: the line of" << m_line.size() << "is turned away";
        for (Held& held : std::exchange(m_line, {}))
            turnAway(held);
        m_lineRetry.stop();
    }
}

void frmHTTP::serveLine(bool endToo)
{
    if (m_servingLine || m_line.empty() || (!endToo && !hasFreeSlot()))
        return;
    m_servingLine = true;
    // Whole requests first, then the address that holds the fewest, then
    // the one accepted first.
    const auto before = [](const Held& a, const Held& b) {
        if (a.rank != b.rank)
            return a.rank > b.rank;
        if (a.peer->held != b.peer->held)
            return a.peer->held < b.peer->held;
        return a.order < b.order;
    };
    if (!endToo) {
        // The free slots, as they came free.
        while (hasFreeSlot() && !m_line.empty()) {
            const auto next = std::min_element(m_line.begin(), m_line.end(), before);
            Held held = *next;
            m_line.erase(next);
            if (!admit(held)) {
                m_line.push_back(held); // short of descriptors
                break;
            }
        }
    } else {
        // One that may end nobody now may once an answer has stalled; a turn
        // gives up after a few such.
        std::vector<Held> turn = m_line;
        std::sort(turn.begin(), turn.end(), before);
        int failed = 0;
        for (const Held& next : turn) {
            if (failed >= kLineTriesPerTurn)
                break;
            const auto at = std::find_if(
                m_line.begin(), m_line.end(), [&](const Held& h) { return h.connection == next.connection; });
            if (at == m_line.end())
                continue; // turned away meanwhile
            // Out of the line while it looks for a slot, as a newcomer does;
            // one without its head takes only a slot that is free.
            Held held = *at;
            m_line.erase(at);
            if (!admit(held, held.rank != RoomRule::Rank::Arriving)) {
                m_line.push_back(held);
                ++failed;
            }
        }
    }
    if (m_line.empty())
        m_lineRetry.stop();
    m_servingLine = false;
}

void frmHTTP::place(Held held, int index)
{
    HttpSlot* const slot = held.connection;
    held.waiting = slot->awaitsHead();
    if (held.waiting)
        ++held.peer->waiting;
    m_slots.at(size_t(index)) = held;
    ++m_slotsTaken;
    // Only connections that make the server wait for their heads are held
    // to a share per address: many clients behind one address (a proxy, a
    // NAT) that send their requests are all served. One over the share has
    // a moment for its head (it may be on its way), else it is told so.
    if (held.waiting && held.peer->waiting > m_options.waitingPerAddress) {
        qCDebug(lcWeb) << slot->peer() << "has its share of connections waiting already";
        slot->limitHeadTime(kHeadOnItsWayMs, m_unavailable);
    }
    connect(slot, &HttpSlot::requestArrived, this, &frmHTTP::handleRequest);
    connect(slot, &HttpSlot::requestTooLarge, this, [this](HttpSlot* s, const QByteArray& start) {
        headEnded(s);
        const RequestVerdict verdict = RequestVerdict::tooLarge(start);
        journalRefusal(s->peer(), verdict);
        s->answer(verdict.answer);
    });
    connect(slot, &HttpSlot::socketError, this, &frmHTTP::onSocketError);
    connect(slot, &HttpSlot::released, this, &frmHTTP::onReleased);
    slot->start(index); // may answer, and release the slot, at once
}

void frmHTTP::headEnded(HttpSlot* slot)
{
    const int index = slot->index();
    if (index < 0 || index >= kSlotCount)
        return;
    Held& held = m_slots.at(size_t(index));
    if (held.connection != slot || !held.waiting)
        return;
    held.waiting = false;
    --held.peer->waiting;
}

void frmHTTP::onReleased(HttpSlot* slot)
{
    const int index = slot->index();
    if (index >= 0 && index < kSlotCount && m_slots.at(size_t(index)).connection == slot) {
        unhold(m_slots.at(size_t(index)));
        m_slots.at(size_t(index)) = Held();
        --m_slotsTaken;
    }
    slot->disconnect(this);
    slot->deleteLater();
    // A newcomer making room takes the place itself.
    if (!m_makingRoom)
        serveLine(false);
}

bool frmHTTP::hasDescriptorsForAnother(bool forSlot)
{
    // A connection in a slot may come to hold a file it sends besides its
    // socket, and the page builder reads one file at a time: room is kept
    // for those too. The newcomer's socket is open already.
    if (m_descriptors.leaves(kDescriptorReserve + slotsTaken() + 1, forSlot ? 1 : 0))
        return true;
    sayShortage();
    return false;
}

void frmHTTP::sayShortage()
{
    // Said once for a shortage, however often accepting fails, and once
    // more for one that comes back after a quiet while.
    const bool said = m_shortSaid.isValid() && m_shortSaid.elapsed() < kShortageQuietMs;
    if (said)
        return;
    m_shortSaid.start();
    if (slotsTaken() == 0 && m_line.empty()) {
        sayTooFewDescriptors();
        return;
    }
    const QString text = QStringLiteral(
        "The web server ran short of descriptors: it holds fewer connections until some are free");
    sys(text, 0, QStringLiteral("listener_ConnectionRequest"));
    if (m_options.say)
        m_options.say(text);
}

bool frmHTTP::hasRoomForOne() const
{
    const qint64 limit = DescriptorRoom::limit();
    const int open = DescriptorRoom::countOpen();
    return limit < 0 || open < 0 || limit >= open + kDescriptorReserve + kDescriptorsForOne;
}

void frmHTTP::checkDescriptorLimit()
{
    if (hasRoomForOne())
        return;
    const bool said = m_shortSaid.isValid() && m_shortSaid.elapsed() < kShortageQuietMs;
    if (said)
        return;
    m_shortSaid.start();
    sayTooFewDescriptors();
}

void frmHTTP::sayTooFewDescriptors()
{
    const qint64 limit = DescriptorRoom::limit();
    const int open = qMax(0, DescriptorRoom::countOpen());
    // A connection's socket and the file it sends, and the page builder's;
    // each of all the slots' two. What the rest of the service holds comes
    // and goes by a few (a tool's channel connections): room for those too.
    const qint64 forOne = open + kDescriptorReserve + kDescriptorsForOne + kComingAndGoing;
    const qint64 forAll = open + kDescriptorReserve + 2 * qint64(kSlotCount) + 1 + kComingAndGoing;
    const QString text
        = QStringLiteral("The web server has too few descriptors for a connection: the limit of "
                         "open files is %1, it needs at least %2 (%3 for all %4 connections); "
                         "it turns connections away until there are more")
              .arg(limit)
              .arg(forOne)
              .arg(forAll)
              .arg(kSlotCount);
    sys(text, 0, QStringLiteral("listener_ConnectionRequest"));
    if (m_options.say)
        m_options.say(text);
}

#include "service/web/frmHTTP.h"

#include "service/web/HttpSlot.h"
#include "service/web/WebLog.h"

#include <algorithm>
#include <vector>

// Newcomers whose heads have not come yet and that find no place: each has
// a moment for its head, outside the slots and the line, before it is told
// no.

void frmHTTP::waitForHead(Held& held)
{
    // A moment that has just begun is not ended for another's: a head sent
    // right behind its connection comes within it. Of the others: the
    // newcomer's own address's, then the address that holds the most
    // connections, then the one that came first.
    const qint64 now = m_clock.elapsed();
    auto ended = m_onTheirWay.end();
    for (auto it = m_onTheirWay.begin(); it != m_onTheirWay.end(); ++it) {
        if (it->peer == held.peer) {
            ended = it;
            break;
        }
        if (int(m_onTheirWay.size()) < kHeadPlaces || now - it->acceptedMs < kHeadMinimumMs)
            continue;
        if (ended == m_onTheirWay.end() || it->peer->held > ended->peer->held)
            ended = it;
    }
    if (ended == m_onTheirWay.end() && int(m_onTheirWay.size()) >= kHeadPlaces) {
        qCDebug(lcWeb) << held.connection->peer() << "finds no moment for its head";
        settleHead(held);
        return;
    }
    if (ended != m_onTheirWay.end()) {
        Held out = *ended;
        m_onTheirWay.erase(ended);
        settleHead(out);
    }
    m_onTheirWay.push_back(held);
    if (!m_headLook.isActive())
        m_headLook.start();
}

void frmHTTP::lookAtHeads()
{
    // Those whose heads came, whose peers went, or whose moments are over
    // leave first, so that a request among them may end the moment of one
    // that is still without its head.
    const qint64 now = m_clock.elapsed();
    std::vector<Held> settling;
    for (auto it = m_onTheirWay.begin(); it != m_onTheirWay.end();) {
        it->connection->takeWhatCame();
        if (it->connection->isOver() || !it->connection->awaitsHead()
            || now - it->acceptedMs >= kHeadMomentMs) {
            settling.push_back(*it);
            it = m_onTheirWay.erase(it);
        } else {
            ++it;
        }
    }
    // Those without their heads first: their descriptors are free before a
    // request looks for room.
    std::stable_partition(
        settling.begin(), settling.end(), [](const Held& h) { return h.connection->awaitsHead(); });
    for (Held& held : settling)
        settleHead(held);
    if (m_onTheirWay.empty())
        m_headLook.stop();
}

void frmHTTP::settleHead(Held& held)
{
    HttpSlot* const connection = held.connection;
    connection->takeWhatCame();
    if (connection->isOver() || !judgeArrived(held)) {
        unhold(held); // gone, or refused and answered
        delete connection;
        return;
    }
    if (connection->awaitsHead()) {
        qCDebug(lcWeb) << connection->peer() << "had its moment for its head";
        turnAway(held);
        return;
    }
    if (!admit(held) && !enterLine(held)) {
        qCDebug(lcWeb) << connection->peer() << "finds no place, nor one in the line";
        turnAway(held);
    }
}

bool frmHTTP::endAMomentForARequest()
{
    for (auto it = m_onTheirWay.begin(); it != m_onTheirWay.end(); ++it) {
        it->connection->takeWhatCame();
        if (it->connection->isOver() || it->connection->awaitsHead()) {
            Held ended = *it;
            m_onTheirWay.erase(it);
            if (ended.connection->isOver()) {
                unhold(ended);
                delete ended.connection;
            } else {
                turnAway(ended);
            }
            return true;
        }
    }
    return false;
}

#include "service/web/RoomRule.h"

namespace RoomRule {

namespace {

bool hasWholeRequest(Rank rank)
{
    return rank > Rank::Arriving;
}

// The ranks that give way in the same turn: those without a whole request
// are one.
int turnOf(Rank rank)
{
    return hasWholeRequest(rank) ? int(rank) : int(Rank::Arriving);
}

// The one that goes first of two that may: the lower rank, then the address
// that holds more of it, then the one accepted first.
bool goesBefore(const Holder& a, const Holder& b)
{
    if (turnOf(a.rank) != turnOf(b.rank))
        return turnOf(a.rank) < turnOf(b.rank);
    if (a.held != b.held)
        return a.held > b.held;
    return a.order < b.order;
}

} // namespace

int heldLike(const HeldByRank& held, Rank rank)
{
    if (hasWholeRequest(rank))
        return held.at(size_t(rank));
    return held.at(size_t(Rank::AwaitsRequest)) + held.at(size_t(Rank::Arriving));
}

bool mayEnd(Rank rank, const HeldByRank& held, const Holder& holder)
{
    if (holder.rank == Rank::Answer || holder.rank > rank)
        return false;
    // A request that has come, and is admitted, goes before any that has
    // not: of any other address, and of its own once that has had its while
    // (a crowd's heads on their way are not ended by its own requests).
    if (!hasWholeRequest(holder.rank) && hasWholeRequest(rank))
        return !holder.ownAddress || holder.rank == Rank::AwaitsRequest;
    // One that has had its while to send a request goes for any newcomer
    // that may yet send one.
    if (holder.rank == Rank::AwaitsRequest && rank > holder.rank)
        return true;
    // Else only from an address that, without the one ended, would still
    // hold no fewer than the newcomer's with it: a lone client is never
    // ended for a busier address, and one address's many take turns among
    // themselves.
    return holder.held >= heldLike(held, holder.rank) + 2;
}

void Choice::consider(int index, const Holder& holder)
{
    if (!mayEnd(m_rank, m_held, holder))
        return;
    if (m_chosen < 0 || goesBefore(holder, m_best)) {
        m_chosen = index;
        m_best = holder;
    }
}

} // namespace RoomRule

#include "service/web/RoomRule.h"

namespace RoomRule {

namespace {

// The one that goes first of two that may: the lower rank, then the address
// that holds more of it, then the one accepted first.
bool goesBefore(const Holder& a, const Holder& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    if (a.held != b.held)
        return a.held > b.held;
    return a.order < b.order;
}

} // namespace

bool mayEnd(Rank rank, const HeldByRank& held, const Holder& holder)
{
    if (holder.rank == Rank::Answer || holder.rank >= rank)
        return false;
    // One that has had its while to send a request goes for any newcomer
    // that has sent one or may yet.
    if (holder.rank == Rank::AwaitsRequest)
        return true;
    // Else only from an address that, without the one ended, would still
    // hold more than the newcomer's with it: a lone client is never ended for
    // a busier address, and one address's many take turns among themselves.
    return holder.held >= held.at(size_t(holder.rank)) + 2;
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

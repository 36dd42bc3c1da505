#pragma once

#include <QtGlobal>

#include <array>

// Which connection the web server ends to make room for a newcomer, when
// every place is taken (docs/architecture.md, "Web access", says the same
// rule in words). Every connection has a rank. A newcomer ends only one of a
// lower rank than its own, or of its own, and never an answer in progress:
// an admitted request ends one without a whole request of any other address
// (of its own only one that has waited a while), and any newcomer one that
// has waited a while without a request; any other only
// from an address that holds at least two more of that rank than the
// newcomer's does. Of those it may end: the lowest rank (the two without a
// whole request as one), then the address that holds the most of that rank,
// then the one accepted first. A request that will be refused never comes
// here: it is answered at once and ends nobody.
namespace RoomRule {

// Lowest first.
enum class Rank {
    // Its request head has not all come a while after its acceptance.
    AwaitsRequest,
    // Its request head has not all come, but it was accepted a moment ago:
    // the head may be on its way.
    Arriving,
    // Bytes of its answer wait for the peer, which has taken none of them
    // for a while.
    StalledAnswer,
    // Its whole request has come and is admitted, and it waits in the line
    // for a slot.
    Queued,
    // A newcomer's admitted request, or one of the line's looking for a slot
    // (a newcomer without one is Arriving).
    Request,
    // Its answer is being built, or goes out to a peer that takes it.
    Answer,
};
constexpr int kRanks = 6;

// How many connections of each rank one address holds (placed or waiting
// for a place).
using HeldByRank = std::array<int, kRanks>;

// Of held, the connections an address holds that count with one of rank: the
// two ranks without a whole request count together.
int heldLike(const HeldByRank& held, Rank rank);

struct Holder {
    Rank rank = Rank::Answer;
    // Connections that count with it (heldLike) that the holder's address
    // holds, itself among them.
    int held = 0;
    // When it was accepted: lower is earlier.
    quint64 order = 0;
    // It is of the newcomer's own address.
    bool ownAddress = false;
};

// Whether a newcomer of rank `rank`, whose address holds `held` (the
// newcomer not counted), may end holder.
bool mayEnd(Rank rank, const HeldByRank& held, const Holder& holder);

// Of the holders considered, the one a newcomer ends; -1 while none may go.
class Choice {
public:
    Choice(Rank rank, const HeldByRank& held)
        : m_rank(rank)
        , m_held(held)
    {
    }
    void consider(int index, const Holder& holder);
    int chosen() const { return m_chosen; }

private:
    Rank m_rank;
    HeldByRank m_held;
    int m_chosen = -1;
    Holder m_best;
};

} // namespace RoomRule

#pragma once

#include <QtGlobal>

#include <array>

// Which connection the web server ends to make room for a newcomer, when
// every place is taken (docs/architecture.md, "Web access", says the same
// rule in words). Every connection has a rank; a newcomer only ever ends one
// of a lower rank: one that has waited a while without a request of any
// address, any other only from an address that holds at least two more of
// that rank than the newcomer's does; an answer in progress is never ended.
// Of those it may end: the lowest rank, then the address that holds the most
// of that rank, then the one accepted first.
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
    // Its whole request has come, and it waits in the line for a slot.
    Queued,
    // A newcomer's whole request, or one of the line's looking for a slot
    // (a newcomer without one is Arriving).
    Request,
    // Its answer is being built, or goes out to a peer that takes it.
    Answer,
};
constexpr int kRanks = 6;

// How many connections of each rank one address holds (placed or waiting
// for a place).
using HeldByRank = std::array<int, kRanks>;

struct Holder {
    Rank rank = Rank::Answer;
    // Connections of this rank that the holder's address holds, itself among
    // them.
    int held = 0;
    // When it was accepted: lower is earlier.
    quint64 order = 0;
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

#include "service/web/RoomRule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using RoomRule::Holder;
using RoomRule::Rank;

constexpr Rank kNone = Rank::AwaitsRequest;
constexpr Rank kArriving = Rank::Arriving;
constexpr Rank kStalled = Rank::StalledAnswer;
constexpr Rank kWaiting = Rank::Queued;
constexpr Rank kRequest = Rank::Request;
constexpr Rank kAnswer = Rank::Answer;

// What a newcomer's address holds of each rank, itself not counted.
RoomRule::HeldByRank holds(int none, int arriving, int stalled, int waiting)
{
    return {none, arriving, stalled, waiting, 0, 0};
}

struct ChoiceRow {
    const char* name;
    Rank newcomer;
    RoomRule::HeldByRank newcomerHeld;
    std::vector<Holder> holders;
    int ends; // the index of the one ended; -1: none
};

void PrintTo(const ChoiceRow& row, std::ostream* out)
{
    *out << row.name;
}

class RoomRuleTest : public ::testing::TestWithParam<ChoiceRow> { };

// Each row's answer is read off the written rule: only a lower rank or its
// own; an admitted request ends one without a whole request of any other
// address (of its own only one that has waited a while), any newcomer one
// that has waited a while without a request; any other only
// from an address holding two more of that rank (those without a whole
// request counted together); an answer in progress never goes; of those that
// may, the lowest rank (those without a whole request as one), the busiest
// address, the one accepted first.
TEST_P(RoomRuleTest, EndsWhatTheWrittenRuleNames)
{
    const ChoiceRow& row = GetParam();
    RoomRule::Choice choice(row.newcomer, row.newcomerHeld);
    for (size_t i = 0; i < row.holders.size(); ++i)
        choice.consider(int(i), row.holders[i]);
    EXPECT_EQ(choice.chosen(), row.ends);
}

INSTANTIATE_TEST_SUITE_P(Rows, RoomRuleTest,
    ::testing::Values(
        // A request ends a connection that has waited a while without one,
        // of any address, even of one that holds fewer than its own.
        ChoiceRow{"RequestEndsALoneHeadlessOne", kRequest, holds(30, 0, 0, 0), {{kNone, 1, 5}}, 0},
        // One accepted a moment ago goes too, however few its address
        // holds: strangers with one connection each keep no request out.
        ChoiceRow{"RequestEndsALoneArrivingOneOfAnotherAddress", kRequest, holds(0, 0, 0, 0),
            {{kArriving, 1, 1}}, 0},
        // Of its own address, only one that has waited: a crowd's requests
        // do not end its own heads on their way.
        ChoiceRow{"RequestSparesArrivingOnesOfItsOwnAddress", kRequest, holds(0, 3, 0, 0),
            {{kArriving, 3, 1, true}}, -1},
        ChoiceRow{"RequestEndsOneOfItsOwnAddressThatHasWaited", kRequest, holds(1, 3, 0, 0),
            {{kArriving, 4, 1, true}, {kNone, 4, 2, true}}, 1},
        ChoiceRow{"RequestEndsArrivingOnesOfAnotherAddressBeforeItsOwn", kRequest, holds(0, 5, 0, 0),
            {{kArriving, 5, 1, true}, {kArriving, 1, 9}}, 1},
        // Among those without a whole request, the address that holds the
        // most of them goes first, whether their second is over or not,
        // then the one accepted first.
        ChoiceRow{"HeadlessOnesGoByTheirAddressNotByTheirSecond", kRequest, holds(0, 0, 0, 0),
            {{kNone, 1, 1}, {kArriving, 5, 9}, {kNone, 3, 2}}, 1},
        ChoiceRow{"HeadlessOnesOfEqualAddressesGoOldestFirst", kRequest, holds(0, 0, 0, 0),
            {{kArriving, 4, 9}, {kNone, 4, 3}, {kArriving, 4, 5}}, 1},
        // Before any answer, however many its address holds.
        ChoiceRow{"RequestEndsAHeadlessOneBeforeAStalledAnswer", kRequest, holds(0, 0, 0, 0),
            {{kStalled, 200, 1}, {kArriving, 1, 50}}, 1},
        ChoiceRow{
            "ArrivingEndsOneThatHasWaitedOfAnyAddress", kArriving, holds(5, 5, 0, 0), {{kNone, 1, 1}}, 0},
        // A head on its way takes the place of one of its own rank only from
        // an address that holds two more without a whole request than its
        // own does, the two ranks counted together.
        ChoiceRow{
            "ArrivingEndsArrivingOfAnAddressOfTwoMore", kArriving, holds(0, 0, 0, 0), {{kArriving, 2, 1}}, 0},
        ChoiceRow{"ArrivingSparesArrivingOfAnAddressOfOneMore", kArriving, holds(0, 1, 0, 0),
            {{kArriving, 2, 1}}, -1},
        ChoiceRow{"ArrivingSparesALoneArrivingOne", kArriving, holds(0, 0, 0, 0), {{kArriving, 1, 1}}, -1},
        ChoiceRow{
            "ArrivingCountsBothRanksOfItsOwnAddress", kArriving, holds(2, 1, 0, 0), {{kArriving, 4, 1}}, -1},
        ChoiceRow{"ArrivingEndsArrivingOfTwoMoreThanBothRanks", kArriving, holds(2, 1, 0, 0),
            {{kArriving, 5, 1}}, 0},
        // Never an answer in progress, however busy its address.
        ChoiceRow{"NothingEndsAnAnswerInProgress", kRequest, holds(0, 0, 0, 0), {{kAnswer, 256, 1}}, -1},
        // A lone answer that seems stalled (a slow reader's shut window)
        // stays; one of an address that holds two more goes.
        ChoiceRow{"ALoneStalledAnswerStays", kRequest, holds(0, 0, 0, 0), {{kStalled, 1, 1}}, -1},
        ChoiceRow{"AStalledAnswerOfTwoMoreGoes", kRequest, holds(0, 0, 0, 0), {{kStalled, 2, 1}}, 0},
        ChoiceRow{"AStalledAnswerOfOneMoreStays", kRequest, holds(0, 0, 3, 0), {{kStalled, 4, 1}}, -1},
        ChoiceRow{"AStalledAnswerOfTwoMoreThanTheNewcomersGoes", kRequest, holds(0, 0, 3, 0),
            {{kStalled, 5, 1}}, 0},
        // Requests in the line give way to a newcomer's only from an address
        // that holds two more of them.
        ChoiceRow{"AWaitingRequestOfTwoMoreGoes", kRequest, holds(0, 0, 0, 8), {{kWaiting, 10, 1}}, 0},
        ChoiceRow{"AWaitingRequestOfOneMoreStays", kRequest, holds(0, 0, 0, 9), {{kWaiting, 10, 1}}, -1},
        // A newcomer without a request never ends a request or an answer.
        ChoiceRow{"HeadlessNeverEndsAStalledAnswer", kArriving, holds(0, 0, 0, 0), {{kStalled, 256, 1}}, -1},
        ChoiceRow{"HeadlessNeverEndsAWaitingRequest", kArriving, holds(0, 0, 0, 0), {{kWaiting, 256, 1}}, -1},
        // The lowest rank first, though a stalled answer is older and its
        // address busier.
        ChoiceRow{"LowestRankFirst", kRequest, holds(0, 0, 0, 0), {{kWaiting, 20, 1}, {kStalled, 200, 9}}, 1},
        // Of one rank, the address that holds the most of it, then the
        // one accepted first.
        ChoiceRow{"BusiestAddressThenEarliest", kRequest, holds(0, 0, 0, 0),
            {{kAnswer, 9, 1}, {kStalled, 3, 8}, {kStalled, 5, 9}, {kStalled, 5, 4}, {kStalled, 2, 2}}, 3},
        ChoiceRow{"NoneThatMayGo", kRequest, holds(0, 0, 5, 0),
            {{kAnswer, 9, 1}, {kStalled, 6, 2}, {kWaiting, 1, 3}}, -1}),
    [](const ::testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

} // namespace

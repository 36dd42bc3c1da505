#include "service/web/RoomRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RoomRule::Holder;
using RoomRule::Rank;

constexpr Rank kNone = Rank::AwaitsRequest;
constexpr Rank kStalled = Rank::StalledAnswer;
constexpr Rank kWaiting = Rank::Request;
constexpr Rank kAnswer = Rank::Answer;

struct ChoiceRow {
    const char* name;
    Rank newcomer;
    // What the newcomer's address holds of each rank, the newcomer not
    // counted: none, stalled, waiting, answers.
    RoomRule::HeldByRank newcomerHeld;
    std::vector<Holder> holders;
    int ends; // the index of the one ended; -1: none
};

class RoomRuleTest : public ::testing::TestWithParam<ChoiceRow> { };

// Each row's answer is read off the written rule: lower rank, or the same
// rank from an address holding two more of it; a connection without a whole
// request goes for any request; an answer in progress never goes; of those
// that may, the lowest rank, the busiest address, the one accepted first.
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
        // A request ends a connection without one of any address, even of
        // an address that holds fewer than its own.
        ChoiceRow{"RequestEndsALoneHeadlessOne", kWaiting, {30, 0, 0, 0}, {{kNone, 1, 5}}, 0},
        // Never an answer in progress, however busy its address.
        ChoiceRow{"NothingEndsAnAnswerInProgress", kWaiting, {0, 0, 0, 0}, {{kAnswer, 256, 1}}, -1},
        // A lone answer that seems stalled (a slow reader's shut window)
        // stays; one of an address that holds two more goes.
        ChoiceRow{"ALoneStalledAnswerStays", kWaiting, {0, 0, 0, 0}, {{kStalled, 1, 1}}, -1},
        ChoiceRow{"AStalledAnswerOfTwoMoreGoes", kWaiting, {0, 0, 0, 0}, {{kStalled, 2, 1}}, 0},
        ChoiceRow{"AStalledAnswerOfOneMoreStays", kWaiting, {0, 3, 0, 0}, {{kStalled, 4, 1}}, -1},
        ChoiceRow{
            "AStalledAnswerOfTwoMoreThanTheNewcomersGoes", kWaiting, {0, 3, 0, 0}, {{kStalled, 5, 1}}, 0},
        // Requests in the line: of their own rank, only two more.
        ChoiceRow{"AWaitingRequestOfTwoMoreGoes", kWaiting, {0, 0, 8, 0}, {{kWaiting, 10, 1}}, 0},
        ChoiceRow{"AWaitingRequestOfOneMoreStays", kWaiting, {0, 0, 9, 0}, {{kWaiting, 10, 1}}, -1},
        // A newcomer without a request ends only its equals of a busier
        // address, never a request or an answer.
        ChoiceRow{"HeadlessEndsHeadlessOfTwoMore", kNone, {0, 0, 0, 0}, {{kNone, 2, 1}}, 0},
        ChoiceRow{"HeadlessSparesHeadlessOfOneMore", kNone, {1, 0, 0, 0}, {{kNone, 2, 1}}, -1},
        ChoiceRow{"HeadlessNeverEndsAStalledAnswer", kNone, {0, 0, 0, 0}, {{kStalled, 256, 1}}, -1},
        ChoiceRow{"HeadlessNeverEndsAWaitingRequest", kNone, {0, 0, 0, 0}, {{kWaiting, 256, 1}}, -1},
        // The lowest rank first, though a stalled answer is older and its
        // address busier.
        ChoiceRow{"LowestRankFirst", kWaiting, {0, 0, 0, 0}, {{kStalled, 200, 1}, {kNone, 1, 50}}, 1},
        // Of one rank, the address that holds the most of it, then the
        // one accepted first.
        ChoiceRow{"BusiestAddressThenEarliest", kWaiting, {0, 0, 0, 0},
            {{kAnswer, 9, 1}, {kNone, 3, 8}, {kNone, 5, 9}, {kNone, 5, 4}, {kNone, 1, 2}}, 3},
        ChoiceRow{"NoneThatMayGo", kWaiting, {0, 5, 0, 0},
            {{kAnswer, 9, 1}, {kStalled, 6, 2}, {kWaiting, 1, 3}}, -1}),
    [](const ::testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

} // namespace

/*
 * Drives the queue and resource records by hand with enter, leave and close calls and checks the
 * figures they leave. Each call carries its own time, and area grows by the content times the span
 * since lastChange. A leave adds the entity's stay to totalTime, looking up its entry by id, while
 * close adds the last span to area and sets endTime. The times are small exact values, so the
 * expected sums can be worked out by hand.
 */
#include "core/element_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tracestat {
namespace {

TEST(QueueStatsTest, TwoOverlappingWaitsGiveAreaAndTotalTime) {
  QueueStats queue;
  queue.enter(3, 2.0);
  queue.enter(5, 2.5);
  queue.leave(3, 3.0);
  queue.leave(5, 5.0);
  queue.close(6.0);
  // One waits from 2.0 to 2.5 (0.5), two until 3.0 (1.0), one until 5.0 (2.0), and nobody until
  // 6.0, in all 3.5. The stays, 1.0 and 2.5, give the same sum because everybody has left.
  EXPECT_DOUBLE_EQ(queue.area, 3.5);
  EXPECT_DOUBLE_EQ(queue.totalTime, 3.5);
  EXPECT_EQ(queue.entries, 2);
  EXPECT_EQ(queue.content, 0);
  EXPECT_EQ(queue.maxContent, 2);
  EXPECT_EQ(queue.zeroEntries, 0);
  EXPECT_EQ(queue.endTime, 6.0);
}

TEST(ResourceStatsTest, EntitiesStillInsideAtCloseCountInAreaButNotInTotalTime) {
  ResourceStats resource;
  resource.enter(1, 0.0);
  resource.enter(2, 1.0);
  resource.leave(1, 3.0);
  resource.enter(3, 3.0);
  resource.leave(2, 5.0);
  resource.enter(4, 5.0);
  resource.close(6.0);
  // Spans 0-1, 1-3, 3-5 and 5-6 hold 1, 2, 2 and 2 entities: 1 + 4 + 4 + 2 = 11. Entities 1 and 2
  // stayed 3 + 4 = 7; the missing 4 belong to entities 3 and 4, still inside.
  EXPECT_DOUBLE_EQ(resource.area, 11.0);
  EXPECT_DOUBLE_EQ(resource.totalTime, 7.0);
  EXPECT_EQ(resource.content, 2);
  EXPECT_EQ(resource.list.count, 2);
  EXPECT_EQ(resource.maxContent, 2);
}

struct ZeroWaitCase {
  const char* label;
  double enterAt;
  double leaveAt;
  bool countsAsZeroWait;
};

class ZeroWaitTest : public testing::TestWithParam<ZeroWaitCase> {};

// There is no tolerance: a wait of about 1e-9 is not zero. NaN times are not counted either, as
// NaN compares equal to nothing.
TEST_P(ZeroWaitTest, OnlyAnExactlyZeroWaitCounts) {
  const ZeroWaitCase& c = GetParam();
  QueueStats queue;
  queue.enter(1, c.enterAt);
  queue.leave(1, c.leaveAt);
  EXPECT_EQ(queue.zeroEntries, c.countsAsZeroWait ? 1 : 0);
  EXPECT_EQ(queue.content, 0);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Cases, ZeroWaitTest,
                         testing::Values(ZeroWaitCase{"SameInstant", 2.5, 2.5, true},
                                         ZeroWaitCase{"OneNanoLater", 2.5, 2.5 + 1e-9, false},
                                         ZeroWaitCase{"EarlierThanEntry", 2.5, 2.0, false},
                                         ZeroWaitCase{"NotANumber", kNaN, kNaN, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ElementStatsTest, LeaveOfAnAbsentEntityChangesNothing) {
  QueueStats queue;
  queue.enter(1, 1.0);
  queue.enter(2, 2.0);
  const QueueStats before = queue;
  queue.leave(7, 3.0);
  EXPECT_EQ(queue, before);

  QueueStats empty;
  empty.leave(7, 3.0);
  EXPECT_EQ(empty, QueueStats{});
}

TEST(ElementStatsTest, CloseOfAnUnusedRecordOnlySetsEndTime) {
  ResourceStats resource;
  resource.close(4.0);
  ResourceStats expected;
  expected.endTime = 4.0;
  EXPECT_EQ(resource, expected);
}

TEST(ElementStatsTest, OperationsAfterCloseGoOnFromTheUnchangedLastChange) {
  QueueStats queue;
  queue.enter(1, 1.0);
  queue.close(4.0);  // area 3
  EXPECT_DOUBLE_EQ(queue.area, 3.0);
  EXPECT_EQ(queue.lastChange, 1.0);
  queue.enter(2, 5.0);  // adds (5 - 1) * 1 again from lastChange
  EXPECT_DOUBLE_EQ(queue.area, 7.0);
  queue.close(6.0);  // adds (6 - 5) * 2
  EXPECT_DOUBLE_EQ(queue.area, 9.0);
  EXPECT_EQ(queue.endTime, 6.0);
  EXPECT_EQ(queue.content, 2);
}

TEST(ElementStatsTest, TimesOutOfOrderGiveNegativeFiguresUnchanged) {
  ResourceStats resource;
  resource.enter(1, 5.0);
  resource.leave(1, 3.0);
  resource.close(1.0);
  EXPECT_DOUBLE_EQ(resource.totalTime, -2.0);
  EXPECT_DOUBLE_EQ(resource.area, -2.0);  // (3 - 5) * 1, then nothing inside
}

TEST(ElementStatsTest, MaxContentKeepsThePeak) {
  ResourceStats resource;
  resource.enter(1, 0.0);
  resource.enter(2, 0.0);
  resource.enter(3, 0.0);
  resource.leave(1, 1.0);
  resource.leave(2, 1.0);
  resource.enter(4, 2.0);
  // The peak is reached at time 0; entity 4 later raises the content from 1 to 2, which must not
  // lower it.
  EXPECT_EQ(resource.maxContent, 3);
  EXPECT_EQ(resource.content, 2);
  EXPECT_EQ(resource.entries, 4);
}

}  // namespace
}  // namespace tracestat

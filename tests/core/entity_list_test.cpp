/*
 * Checks the fixed-size EntityList and the WideEntityList, whose capacity is chosen at run time,
 * as sequences of id and time pairs ordered from oldest to youngest. Small lists pin down single
 * operations, and a long random run compares both kinds with a std::deque after each step. Callers
 * use find to get a position and removeAt to take that entry out, so the two must agree on
 * positions. Adding to a full list ends the process, which the death tests check.
 */
#include "core/entity_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

namespace tracestat {
namespace {

EntityList listOf(std::initializer_list<std::pair<EntityId, double>> entries) {
  EntityList list;
  for (const auto& [id, t] : entries) {
    list.add(id, t);
  }
  return list;
}

TEST(EntityListTest, FindScansFromTheOldestAndReportsCountWhenAbsent) {
  const EntityList list = listOf({{4, 1.0}, {9, 2.0}, {4, 3.0}});
  // Ids may repeat, and the oldest match wins. The result for an absent id is count, so on an
  // empty list it is 0: a caller must compare with count before using the position.
  EXPECT_EQ(list.find(4), 0);
  EXPECT_EQ(list.find(9), 1);
  EXPECT_EQ(list.find(7), 3);
  EXPECT_EQ(EntityList{}.find(0), 0);
}

TEST(EntityListTest, RemovingTheOldestDuplicateExposesTheYoungerOne) {
  EntityList list = listOf({{4, 1.0}, {9, 2.0}, {4, 3.0}});
  list.removeAt(list.find(4));
  ASSERT_EQ(list.find(4), 1);
  EXPECT_EQ(list.timeAt(1), 3.0);
}

TEST(EntityListTest, RemoveAtFrontMovesIdsAndTimesTogetherInOrder) {
  EntityList list = listOf({{1, 0.5}, {2, 1.5}, {3, 2.5}});
  list.removeAt(0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.idAt(0), 2);
  EXPECT_EQ(list.timeAt(0), 1.5);
  EXPECT_EQ(list.idAt(1), 3);
  EXPECT_EQ(list.timeAt(1), 2.5);
}

TEST(EntityListTest, RemoveAtLastOnlyLowersCount) {
  EntityList list = listOf({{1, 0.5}, {2, 1.5}, {3, 2.5}});
  EntityList expected = list;
  // Positions 0 and 1 keep their entries, so lowering count by hand describes the same list as
  // removing position 2.
  expected.count = 2;
  list.removeAt(2);
  EXPECT_EQ(list, expected);
}

TEST(EntityListTest, HoldsExactlyCapacityEntries) {
  EntityList list;
  for (int i = 0; i < EntityList::kCapacity; ++i) {
    list.add(i, static_cast<double>(i));
  }
  EXPECT_EQ(list.count, EntityList::kCapacity);
  EXPECT_EQ(list.find(EntityList::kCapacity - 1), EntityList::kCapacity - 1);
}

// Adds and removals at every position, again and again, so that the entries
// wrap around the ring at every offset: the list must always hold what a
// plain sequence holds. A wide list fills in long runs of adds, so that its
// ring grows at every size while entries wrap round it, and empties again.
template <class List>
void keepsThePlainSequence(List list, int steps) {
  // The fixed seed makes the same sequence of steps on each run, so a failure at a reported step
  // can be repeated.
  std::mt19937 random(20);
  const auto capacity = static_cast<std::size_t>(list.capacity());
  std::deque<std::pair<EntityId, double>> expected;
  for (int step = 0; step < steps; ++step) {
    // Mostly adds in the first half of every thousand steps, else mostly removals.
    const unsigned addShare = (step / 500) % 2 == 0 ? 6 : 4;
    // An empty list must take an add, as there is nothing to remove, and a full one must take a
    // removal, as an add would end the process. With capacity 1 adds and removals therefore
    // alternate.
    const bool adding = expected.empty() || (expected.size() < capacity && random() % 10 < addShare);
    if (adding) {
      // Just eight ids are in use, so duplicates are frequent as soon as the list grows, and find
      // has to pick the oldest of them.
      const auto id = static_cast<EntityId>(random() % 8);
      list.add(id, static_cast<double>(step));
      expected.emplace_back(id, static_cast<double>(step));
    } else {
      // Mostly the oldest, as entities usually leave, else anywhere.
      const int pos = random() % 3 == 0 ? static_cast<int>(random() % expected.size()) : 0;
      list.removeAt(pos);
      expected.erase(expected.begin() + pos);
    }
    ASSERT_EQ(list.count, static_cast<int>(expected.size()));
    for (int pos = 0; pos < list.count; ++pos) {
      ASSERT_EQ(list.idAt(pos), expected[pos].first) << "step " << step << " position " << pos;
      ASSERT_EQ(list.timeAt(pos), expected[pos].second) << "step " << step << " position " << pos;
    }
    for (EntityId id = 0; id < 8; ++id) {
      const auto found =
          std::find_if(expected.begin(), expected.end(), [id](const auto& e) { return e.first == id; });
      // For an absent id found is the end of the deque, and the distance is its size, the same as
      // the count that find reports.
      ASSERT_EQ(list.find(id), static_cast<int>(found - expected.begin()));
    }
  }
}

TEST(EntityListTest, KeepsTheOrderOfAPlainSequenceWhereverTheRingStarts) {
  keepsThePlainSequence(EntityList{}, 20000);
}

TEST(WideEntityListTest, KeepsTheOrderOfAPlainSequenceAsItsRingGrows) {
  for (const int capacity : {1, 33, 300}) {
    SCOPED_TRACE(capacity);
    keepsThePlainSequence(WideEntityList(capacity), 20000);
  }
}

TEST(WideEntityListTest, HoldsExactlyItsCapacityAndCopiesWithIt) {
  WideEntityList list(1000);
  for (int i = 0; i < 1000; ++i) {
    list.add(i, static_cast<double>(i));
  }
  // Taking out id 0 makes room for exactly one more entry, so the list is full again with ids 1 to
  // 1000, each one position below its id: id 500 is at 499.
  list.removeAt(0);
  list.add(1000, 1000.0);
  const WideEntityList copy = list;
  ASSERT_EQ(copy.count, 1000);
  EXPECT_EQ(copy.idAt(0), 1);
  EXPECT_EQ(copy.idAt(999), 1000);
  EXPECT_EQ(copy.find(500), 499);
  EXPECT_EQ(copy, list);
  // Alike in entries, not in capacity.
  EXPECT_NE(WideEntityList(5), WideEntityList(6));
}

TEST(WideEntityListDeathTest, AddToAFullListReportsAndExitsWithStatusOne) {
  WideEntityList list(3);
  for (int i = 0; i < 3; ++i) {
    list.add(i, 0.0);
  }
  // The add runs in a child process, so the exit does not end the test program. The anchored
  // pattern allows no other text on the error stream.
  EXPECT_EXIT(list.add(99, 1.0), testing::ExitedWithCode(1), "^Greska dodaj id\n$");
}

TEST(OverflowWordsTest, NameTheEntityPastTheCapacity) {
  // Numbers ending in 11, 12 or 13 take "th" although their last digit alone would give "st", "nd"
  // or "rd"; 111 and 112 check that this looks at the last two digits, not at the whole number.
  const std::pair<int, const char*> ordinals[] = {
      {1, "1st"},     {2, "2nd"},     {3, "3rd"},       {4, "4th"},          {11, "11th"},
      {12, "12th"},   {13, "13th"},   {21, "21st"},     {22, "22nd"},        {101, "101st"},
      {111, "111th"}, {112, "112th"}, {1001, "1001st"}, {100001, "100001st"}};
  for (const auto& [n, text] : ordinals) {
    EXPECT_EQ(ordinal(n), text);
  }
  EXPECT_EQ(overflowConsequence(EntityList::kCapacity), "where tracestat stops " + noReportAtOverflow());
  EXPECT_EQ(overflowConsequence(60), "beyond the lists' capacity of 60");
}

TEST(EntityListTest, ListsWithTheSameEntriesAreEqualWhereverTheirRingsStart) {
  EntityList shifted = listOf({{7, 0.5}, {1, 0.5}, {2, 1.5}});
  shifted.removeAt(0);
  EXPECT_EQ(shifted, listOf({{1, 0.5}, {2, 1.5}}));
  // The second list differs in one time alone, so equality must compare times as well as ids.
  EXPECT_NE(shifted, listOf({{1, 0.5}, {2, 2.5}}));
}

TEST(EntityListDeathTest, AddToAFullListReportsAndExitsWithStatusOne) {
  EntityList list;
  for (int i = 0; i < EntityList::kCapacity; ++i) {
    list.add(i, 0.0);
  }
  EXPECT_EXIT(list.add(99, 1.0), testing::ExitedWithCode(1), "^Greska dodaj id\n$");
}

}  // namespace
}  // namespace tracestat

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
// plain sequence holds.
TEST(EntityListTest, KeepsTheOrderOfAPlainSequenceWhereverTheRingStarts) {
  std::mt19937 random(20);
  EntityList list;
  std::deque<std::pair<EntityId, double>> expected;
  for (int step = 0; step < 20000; ++step) {
    const bool adding = expected.empty() || (expected.size() < EntityList::kCapacity && random() % 2 == 0);
    if (adding) {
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
      ASSERT_EQ(list.find(id), static_cast<int>(found - expected.begin()));
    }
  }
}

TEST(EntityListTest, ListsWithTheSameEntriesAreEqualWhereverTheirRingsStart) {
  EntityList shifted = listOf({{7, 0.5}, {1, 0.5}, {2, 1.5}});
  shifted.removeAt(0);
  EXPECT_EQ(shifted, listOf({{1, 0.5}, {2, 1.5}}));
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

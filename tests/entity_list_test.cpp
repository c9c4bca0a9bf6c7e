/*
 * Checks a list of ids and times kept in order of entry, built through add() and read back by
 * position. find() gives a position that can be handed to removeAt(), or the count when the id is
 * absent, so its result has to be compared with the count first. The last tests fill the list to
 * its capacity and one beyond.
 */
#include "entity_list.h"

#include <gtest/gtest.h>

namespace tracestat {
namespace {

// Pairs are added in the order written, so the first is the oldest. More than kCapacity of them
// would end the process.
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
  // On an empty list 0 is the count and so means absent, not the first position.
  EXPECT_EQ(EntityList{}.find(0), 0);
}

TEST(EntityListTest, RemovingTheOldestDuplicateExposesTheYoungerOne) {
  EntityList list = listOf({{4, 1.0}, {9, 2.0}, {4, 3.0}});
  list.removeAt(list.find(4));
  // With position 0 gone, 9 moves to 0 and the younger 4 from 2 to 1, bringing its time 3.0 along.
  ASSERT_EQ(list.find(4), 1);
  EXPECT_EQ(list.timeAt(1), 3.0);
}

TEST(EntityListTest, RemoveAtFrontMovesIdsAndTimesTogetherInOrder) {
  EntityList list = listOf({{1, 0.5}, {2, 1.5}, {3, 2.5}});
  list.removeAt(0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.ids[0], 2);
  EXPECT_EQ(list.timeAt(0), 1.5);
  EXPECT_EQ(list.ids[1], 3);
  EXPECT_EQ(list.timeAt(1), 2.5);
}

TEST(EntityListTest, RemoveAtLastOnlyLowersCount) {
  EntityList list = listOf({{1, 0.5}, {2, 1.5}, {3, 2.5}});
  EntityList expected = list;
  // The copy was taken before the removal and differs in its count alone, so no other entry may
  // have moved.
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
  // Ids equal their positions, so this shows that the search reaches the last slot of a full list.
  EXPECT_EQ(list.find(EntityList::kCapacity - 1), EntityList::kCapacity - 1);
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

/*
 * Checks that findEvent() maps each known name to its own event and gives Event::none for whatever
 * differs from one by even a single character.
 */
#include "event_table.h"

#include <gtest/gtest.h>

#include <string>

namespace tracestat {
namespace {

TEST(FindEventTest, EveryNameFindsItsOwnEvent) {
  for (int i = 0; i < static_cast<int>(kEventNames.size()); ++i) {
    // Holds only while the enumerators stand in the same order as kEventNames, counted from 0.
    EXPECT_EQ(findEvent(kEventNames[i]), static_cast<Event>(i)) << kEventNames[i];
  }
}

TEST(FindEventTest, NearNamesAreNoEvent) {
  for (const char* name : {"", "vsi", "vsimm", "Vsim", "ured_Uni", "URED_UNI", "ured_uni ", " ured_uni",
                           "ured_un", "ured_unii", "izred_unj", "izred_pa", "izred_pakk", "ured_uni\r",
                           "izsal_pai", "usal_uni,"}) {
    EXPECT_EQ(findEvent(name), Event::none) << '"' << name << '"';
  }
}

TEST(FindEventTest, ANulInsideTheNameIsPartOfIt) {
  // The explicit length keeps the NUL in the view; built from the pointer alone it would end there
  // and match "vsim".
  EXPECT_EQ(findEvent(std::string_view("vsim\0", 5)), Event::none);
  EXPECT_EQ(findEvent(std::string_view("ured\0uni", 8)), Event::none);
}

}  // namespace
}  // namespace tracestat

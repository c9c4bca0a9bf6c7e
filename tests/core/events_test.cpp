#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/event_names.h"
#include "core/line_scan.h"
#include "support/padded_line.h"

namespace tracestat {
namespace {

TEST(FindEventTest, EveryNameFindsItsOwnEvent) {
  for (int i = 0; i < static_cast<int>(kEventNames.size()); ++i) {
    EXPECT_EQ(findEvent(kEventNames[i]), static_cast<Event>(i)) << kEventNames[i];
  }
}

TEST(FindEventTest, NearNamesAreNoEvent) {
  for (const char* name :
       {"", "vsi", "vsimm", "Vsim", "ured_Uni", "URED_UNI", "ured_uni ", " ured_uni", "ured_un", "ured_unii",
        "izred_unj", "izred_pa", "izred_pakk", "ured_uni\r", "izsal_pai", "usal_uni,"}) {
    EXPECT_EQ(findEvent(name), Event::none) << '"' << name << '"';
  }
}

TEST(FindEventTest, ANulInsideTheNameIsPartOfIt) {
  EXPECT_EQ(findEvent(std::string_view("vsim\0", 5)), Event::none);
  EXPECT_EQ(findEvent(std::string_view("ured\0uni", 8)), Event::none);
}

// Which record an event acts on, and whether it brings an entity in, follow
// from its name: the tools' overflow checks rely on it.
TEST(EventPairsTest, EnterAndLeaveNameTheirRecord) {
  const std::string_view records[] = {"_uni", "_pak", "_uni", "_pak"};
  for (int i = 0; i < static_cast<int>(Event::vsim); ++i) {
    const auto event = static_cast<Event>(i);
    const std::string_view name = kEventNames[static_cast<std::size_t>(i)];
    EXPECT_EQ(isEnter(event), name.starts_with("ured") || name.starts_with("usal")) << name;
    EXPECT_TRUE(name.ends_with(records[recordOf(event)])) << name;
    EXPECT_EQ(name.find("red") != std::string_view::npos, recordOf(event) < 2) << name;
  }
  EXPECT_FALSE(isEnter(Event::vsim));
  EXPECT_FALSE(isEnter(Event::none));
}

TEST(EventPairsTest, OnlyAnEnterIntoAFullListWouldOverflow) {
  RunState state;
  for (EntityId id = 0; id < EntityList::kCapacity; ++id) {
    state.queuePak.enter(id, 0.0);
  }
  EXPECT_TRUE(wouldOverflow(state, Event::uredPak));
  for (const Event event : {Event::izredPak, Event::uredUni, Event::usalPak, Event::vsim, Event::none}) {
    EXPECT_FALSE(wouldOverflow(state, event)) << static_cast<int>(event);
  }
}

// A wide run's lists are full at their own capacity, past tracestat's.
TEST(EventPairsTest, AWideRunIsFullAtItsListsCapacity) {
  RunStateOf<WideEntityList> state = wideRunState(60);
  for (EntityId id = 0; id < 59; ++id) {
    ASSERT_EQ(applyEventUnlessFull(state, Event::uredUni, id, 1.0).effect, Effect::entered);
  }
  EXPECT_FALSE(wouldOverflow(state, Event::uredUni));
  EXPECT_TRUE(applyEventIfRoom(state, Event::uredUni, 59, 2.0));
  EXPECT_TRUE(wouldOverflow(state, Event::uredUni));
  const RunStateOf<WideEntityList> full = state;
  const EventOutcome outcome = applyEventUnlessFull(state, Event::uredUni, 60, 3.0);
  EXPECT_EQ(outcome.effect, Effect::full);
  EXPECT_EQ(outcome.record, 0);
  EXPECT_TRUE(identicalRuns(state, full));
  EXPECT_FALSE(applyEventIfRoom(state, Event::uredUni, 60, 3.0));
  EXPECT_EQ(state.queueUni.content, 60);
  EXPECT_EQ(state.queueUni.maxContent, 60);
  // The others keep the capacity too.
  EXPECT_EQ(emptyLike(state).resourcePak.list.capacity(), 60);
}

// The fast road's apply says only whether the entity found room; it must
// change the run exactly as the outcome-giving form does, on every event,
// with a list full, a leave of the oldest and of a later entry, a leave at
// the instant of entry (a queue's zero wait) and a leave of an absent entity.
TEST(EventPairsTest, ApplyingIfRoomChangesTheRunAsTheOutcomeSays) {
  RunState full;
  for (EntityId id = 0; id < EntityList::kCapacity; ++id) {
    full.queueUni.enter(id, 1.0);
    full.resourcePak.enter(id, 1.0);
  }
  RunState some;
  for (EntityId id = 0; id < 3; ++id) {
    some.queuePak.enter(id, 2.0);
    some.resourceUni.enter(id, 2.0);
  }
  for (const RunState& start : {RunState{}, full, some}) {
    for (int i = 0; i <= static_cast<int>(Event::none); ++i) {
      for (const EntityId id : {0, 1, 7}) {
        for (const double t : {2.0, 3.5}) {
          const auto event = static_cast<Event>(i);
          RunState told = start;
          RunState quiet = start;
          const EventOutcome outcome = applyEventUnlessFull(told, event, id, t);
          EXPECT_EQ(applyEventIfRoom(quiet, event, id, t), outcome.effect != Effect::full) << i << ' ' << id;
          EXPECT_TRUE(identicalRuns(told, quiet)) << i << ' ' << id << ' ' << t;
        }
      }
    }
  }
}

// A line's name is read with the bytes after it, which lie in the line's
// padding when the text is short; the AVX2 reading must agree.
TEST(FindEventTest, ALineTextsNameIsReadUpToItsFirstComma) {
  struct Case {
    std::string_view text;
    Event event;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"vsim,1,2.5", Event::vsim},
           {"vsim", Event::vsim},
           {"vsim,", Event::vsim},
           {"izsal_pak,7,1", Event::izsalPak},
           {"izsal_pak", Event::izsalPak},
           {"izsal_pa,k,1", Event::none},
           {"izsal_pakk,1,2", Event::none},
           {"vsi", Event::none},
           {"", Event::none},
           {",1,2", Event::none},
           {"stanje_modela,1,2", Event::none},
           {"ured_unix,1,2", Event::none},
           {"ured_un,1,2", Event::none},
           {"Vsim,1,2", Event::none},
           {"fourteen_chars,1,2", Event::none},
           {"fifteen_chars__,1,2", Event::none},
           {"sixteen_chars___,1,2", Event::none},
           {"a name of many more characters than sixteen", Event::none},
           {"vsim____________vsim,1,2", Event::none},
           {"vsim_and_then_more,1,2", Event::none},
           {"ured_uni________________________ured_uni,1,2", Event::none},
       }) {
    const testing_support::PaddedLine padded(c.text);
    const LineText& line = padded.line();
    EXPECT_EQ(findEvent(line), c.event) << '"' << c.text << '"';
    if (bestLineScan() == LineScan::avx2) {
      EXPECT_EQ(findEvent<LineScan::avx2>(line), c.event) << "AVX2: \"" << c.text << '"';
    }
  }
}

}  // namespace
}  // namespace tracestat

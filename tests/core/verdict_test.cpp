/*
 * Checks which faults are named for a finished run, comparing the exact messages and their order.
 * A trace goes through readLines() into a guarded run, whose watch gathers what it needs line by
 * line. Only after the reading are the figures taken from the run state and passed to faults(),
 * which combines them with what the watch saw. faultsOf() does this with each available scan,
 * while the test with wider lists does it by hand because its state is of another type.
 */
#include "core/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/trace_reader.h"
#include "support/line_scans.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

// A faultless run of 23 lines. At times 3 and 5 a leave stands before the next entry, so the
// universal service point never holds more than 2. Entities 3 and 5 are still in it at the end.
// The final newline lets two copies be joined without merging lines.
constexpr std::string_view kWorked =
    "ured_uni,1,0\nizred_uni,1,0\nusal_uni,1,0\nured_uni,2,1\nizred_uni,2,1\nusal_uni,2,1\n"
    "ured_uni,3,2\nured_uni,5,2.5\nured_pak,4,2.5\nizred_pak,4,2.5\nusal_pak,4,2.5\nured_pak,6,3\n"
    "izsal_uni,1,3\nizred_uni,3,3\nusal_uni,3,3\nizsal_pak,4,4\nizred_pak,6,4\nusal_pak,6,4\n"
    "izsal_uni,2,5\nizred_uni,5,5\nusal_uni,5,5\nizsal_pak,6,5.5\nvsim,0,6\n";

// The faults of a trace's run, read by the guarded reading with every scan
// the processor has; the scans must agree.
std::vector<std::string> faultsOf(const std::string& trace) {
  std::vector<std::vector<std::string>> byScan;
  const testing_support::MemoryInput in(trace);
  for (const LineScan scan : testing_support::availableLineScans()) {
    RunState state;
    GuardedRun run(state);
    in.rewind();
    EXPECT_EQ(readLines(in.fd(), run, scan), ReadStatus::endOfInput);
    std::vector<std::string> messages;
    // Needs the complete state, so it comes after readLines(); earlier figures would lack the end
    // line and the last changes.
    for (const RunFault& fault : run.watch().faults(reportFigures(state))) {
      messages.push_back(fault.message);
    }
    byScan.push_back(messages);
  }
  for (const auto& faults : byScan) {
    EXPECT_EQ(faults, byScan.front());
  }
  return byScan.front();
}

TEST(VerdictTest, AnOverflowOfWiderListsNamesTheirCapacity) {
  std::string trace;
  for (int i = 0; i <= 30; ++i) {
    trace += "usal_uni," + std::to_string(i) + ",1\n";
  }
  RunStateOf<WideEntityList> state = wideRunState(30);
  // The list type is deduced from the state, so the guarded run works with the capacity of 30
  // chosen there.
  GuardedRunOf run(state);
  const testing_support::MemoryInput in(trace);
  ASSERT_EQ(readLines(in.fd(), run), ReadStatus::endOfInput);
  EXPECT_EQ(run.overflowLine(), 31u);
  const std::vector<RunFault> faults = run.watch().faults(reportFigures(state));
  // The overflow is the sole fault named, although the trace has no end line and far more entities
  // in service than the 2 channels.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].message,
            "line 31 would bring a 31st entity into the universal service point, beyond the lists' capacity "
            "of 30");
}

TEST(VerdictTest, NamesWhatNoReportOfOneRunCanShow) {
  const std::string worked(kWorked);
  struct Case {
    std::string name;
    std::string trace;
    // The complete list in the expected order; an empty one means that no fault may be named.
    std::vector<std::string> faults;
  };
  std::string overflow;
  for (int i = 0; i <= EntityList::kCapacity; ++i) {
    overflow += "ured_pak," + std::to_string(i) + ",1\n";
  }
  overflow += "vsim,0,2\n";
  const Case cases[] = {
      {"a sound run", worked, {}},
      // The second run's times start again at 0 after the first one's end;
      // its entities join those still inside: 4 busy on a point of 2.
      {"two runs joined",
       worked + worked,
       {"resource_uni.max 4 above its 2 channels",
        "times start again at line 24, below the end line's time before it: runs joined?",
        "line 26 puts more entities in the universal service point than its 2 channels"}},
      {"more in service than channels",
       "usal_pak,1,0\nusal_pak,2,1\nizsal_pak,1,2\nizsal_pak,2,2\nvsim,0,4\n",
       {"resource_pak.max 2 above its 1 channel",
        "line 2 puts more entities in the packet service point than its 1 channel"}},
      {"leaves only",
       "izred_uni,1,1\nizsal_uni,2,2\nizsal_pak,3,3\nvsim,0,5\n",
       {"no entity ever entered a queue or a service point"}},
      {"cut short",
       "usal_pak,1,0\nizsal_pak,1,4\nusal_pak,2,4\n",
       {"no end line, so its simulation time was never set"}},
      {"empty",
       "",
       {"no end line, so its simulation time was never set",
        "no entity ever entered a queue or a service point"}},
      {"an overflow",
       overflow,
       {"line 21 would bring a 21st entity into the packet queue, where tracestat stops with \"Greska dodaj "
        "id\" and "
        "writes no report"}},
      // An end line that is not the last, with later times above it, is one
      // run that was closed early, not two runs.
      {"lines after the end, later in time", "usal_uni,1,0\nvsim,0,2\nizsal_uni,1,3\nvsim,0,4\n", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(faultsOf(c.trace), c.faults) << c.name;
  }
}

}  // namespace
}  // namespace tracestat

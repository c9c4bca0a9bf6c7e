/*
 * Checks the figures readRun gives for part of a run: after a fixed warm-up, for batches, and
 * after a warm-up the reading picks by itself. The tests make event lists, write them out as trace
 * text and read that text through a descriptor with Windows set. For the same stretch of time they
 * build a second trace, which starts at 0 with whoever was inside at the cut, and expect its
 * figures, read whole or worked out separately, to agree. Counters such as merged, timed and
 * crowded guard against random input that never reaches the cases a test is about.
 */
#include "summary/windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/numbers.h"
#include "core/report.h"
#include "core/trace_reader.h"
#include "summary/long_queues.h"
#include "summary/runs.h"
#include "summary/stats.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

// One trace line before it is written as text. The tests keep runs in this form so that a cut can
// be worked out on names and times without parsing anything.
struct TraceEvent {
  std::string name;
  unsigned id;
  double time;
};

// A random run whose times come in steps of 0.5 from 0, so that many events
// share a time and some fall exactly on a warm-up's end: entities join a
// queue, go on to its service point and leave, a few leave what they never
// entered, and some traces end early, late or not at all.
std::vector<TraceEvent> randomRun(std::mt19937& random) {
  // The row is picked by the parity of the id, so an entity stays on one path for its whole life:
  // even ids take the first row, odd ids the second. The column is the step, in the order enter
  // queue, leave queue, enter service, leave service.
  static constexpr std::array<std::array<const char*, 4>, 2> kPaths = {{
      {"ured_uni", "izred_uni", "usal_uni", "izsal_uni"},
      {"ured_pak", "izred_pak", "usal_pak", "izsal_pak"},
  }};
  std::vector<TraceEvent> events;
  std::vector<std::pair<unsigned, int>> walking;  // entity and the step it has come to
  // Counts passes of the loop, not events. Each pass adds at least one event, so the list is never
  // empty and callers may use events.back() without a check.
  const int length = std::uniform_int_distribution(5, 60)(random);
  double t = 0.0;
  unsigned next = 1;
  for (int i = 0; i < length; ++i) {
    // The clock moves on about one pass in three, so on average three passes share a time. That is
    // what puts several events exactly on a cut.
    if (std::uniform_int_distribution(0, 2)(random) == 0) {
      t += 0.5;
    }
    // An empty list always gets a new entity, which keeps the modulo below from dividing by zero.
    // At most six walk at once, so entities finish their paths instead of only piling up.
    if (walking.size() < 6 && (walking.empty() || random() % 3 == 0)) {
      walking.emplace_back(next++, 0);
    }
    const std::size_t who = random() % walking.size();
    // These are references into walking, so they have to be taken after the emplace_back above,
    // which may move the elements. Neither is used again once the entity is erased.
    auto& [id, step] = walking[who];
    events.push_back({kPaths[id % 2][static_cast<std::size_t>(step)], id, t});
    // A step of 4 would lie past the end of the path, so the entity goes as soon as its fourth
    // event is written. Entities still walking when the loop ends stay inside for good.
    if (++step == 4) {
      walking.erase(walking.begin() + static_cast<std::ptrdiff_t>(who));
    }
    // At most 60 entities are ever numbered, so 999 cannot be one of them, and this is a leaving
    // without an entry.
    if (random() % 25 == 0) {
      events.push_back({"izred_uni", 999, t});
    }
  }
  // 0 leaves the trace without an end line, 1 ends it with the clock, 2 at half the clock and 3
  // one unit after it. With 2 the last line carries an earlier time than the events before it.
  const int end = std::uniform_int_distribution(0, 3)(random);
  if (end == 1) {
    events.push_back({"vsim", 0, t});
  } else if (end == 2) {
    events.push_back({"vsim", 0, t / 2.0});
  } else if (end == 3) {
    events.push_back({"vsim", 0, t + 1.0});
  }
  return events;
}

std::string lineOf(const std::string& name, unsigned id, double time) {
  return name + "," + std::to_string(id) + "," + shortestNumber(time) + "\n";
}

// The trace of the run that began at t0 in the state it was in then,
// worked out apart from the summary: who is inside each record at t0, by a
// list of its own, enters at 0, and every event from the first at or after
// t0 on follows with its time shifted.
std::string transformed(const std::vector<TraceEvent>& events, double t0) {
  // Index r means the same record in kEnter, kLeave and inside, so the two arrays must keep the
  // same order.
  static constexpr std::array<const char*, 4> kEnter = {"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
  static constexpr std::array<const char*, 4> kLeave = {"izred_uni", "izred_pak", "izsal_uni", "izsal_pak"};
  std::array<std::vector<unsigned>, 4> inside;
  std::size_t cut = 0;
  // The comparison is strict, so an event at t0 belongs to the part after the cut. An entity that
  // enters at 1 and leaves at 2 is still inside for t0 = 2: the new trace has it enter at 0 and
  // leave at 0. An end line before the cut matches no name here and is dropped.
  for (; cut < events.size() && events[cut].time < t0; ++cut) {
    for (std::size_t r = 0; r < 4; ++r) {
      std::vector<unsigned>& list = inside[r];
      if (events[cut].name == kEnter[r]) {
        list.push_back(events[cut].id);
      } else if (events[cut].name == kLeave[r]) {
        // Only the earliest entry of the id is removed, and a leaving that matches no entry
        // changes nothing, as with id 999.
        const auto oldest = std::find(list.begin(), list.end(), events[cut].id);
        if (oldest != list.end()) {
          list.erase(oldest);
        }
      }
    }
  }
  std::string text;
  // Those inside are written record by record, and within a record in the order they came in, so a
  // queue keeps its order across the cut.
  for (std::size_t r = 0; r < 4; ++r) {
    for (const unsigned id : inside[r]) {
      text += lineOf(kEnter[r], id, 0.0);
    }
  }
  for (std::size_t i = cut; i < events.size(); ++i) {
    text += lineOf(events[i].name, events[i].id, events[i].time - t0);
  }
  return text;
}

// The trace of the window [from, to) of a run, read as the run that began
// at from in the state it was in then and ended at to: transformed from
// from on, without the lines from to on, with an end line at to - from.
std::string windowTrace(const std::vector<TraceEvent>& events, double from, double to) {
  // The event at to itself belongs to the next window. For the window from 2 to 4, events at 2 and
  // 3.5 are kept as 0 and 1.5, one at 4 is not, and the end line says 2. The run's own end line is
  // left out so that the added one is the only one.
  std::vector<TraceEvent> before;
  for (const TraceEvent& e : events) {
    if (e.time >= to || e.name == "vsim") {
      break;
    }
    before.push_back(e);
  }
  return transformed(before, from) + lineOf("vsim", 0, to - from);
}

std::string traceText(const std::vector<TraceEvent>& events) {
  std::string text;
  for (const TraceEvent& e : events) {
    text += lineOf(e.name, e.id, e.time);
  }
  return text;
}

// Reads the original trace with a warm-up and the transformed trace without one, at six cuts for
// each of 400 runs.
TEST(WarmUpTest, FiguresAreThoseOfTheTraceThatBeganAtTheCut) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 400; ++round) {
    const std::vector<TraceEvent> events = randomRun(random);
    // This is the end line's time if there is one, so in a run whose end line comes early the cuts
    // below are taken from that earlier time.
    const double last = events.back().time;
    // On an event's time, between two, before the first and after the end.
    for (const double t0 : {0.0, last / 2.0, std::floor(last / 2.0) + 0.25, last, last + 3.0, 0.5}) {
      const testing_support::MemoryInput trace(traceText(events));
      const RunReading cut = readRun(trace.fd(), Windows{t0});
      // Random runs may lack an end line or hold leavings without an entry, so a spoilt reading is
      // allowed. Its figures are compared all the same.
      ASSERT_TRUE(cut.outcome == RunReading::Outcome::run || cut.outcome == RunReading::Outcome::spoilt)
          << cut.problem;
      // The expected figures come from readTrace and reportFigures directly, with no Windows
      // involved, so the two sides do not share the cut they are checked for.
      RunState expected;
      const std::string text = transformed(events, t0);
      const testing_support::MemoryInput in(text);
      readTrace(in.fd(), expected);
      const ReportFigures want = reportFigures(expected);
      for (std::size_t i = 0; i < kReportFigures; ++i) {
        const Figure got = cut.figures.figure(i);
        EXPECT_EQ(formatFigure(got), formatFigure(want[i])) << got.key() << " at " << t0 << "\n" << text;
        // The formatted texts already cover counts and undefined figures. The exact comparison has
        // to skip NaN, which is unequal even to itself.
        if (!got.isCount && !std::isnan(got.value)) {
          EXPECT_EQ(got.value, want[i].value) << got.key() << " at " << t0 << "\n" << text;
        }
      }
    }
  }
}

// Does for the figures asked for through limits what the test above does for the report's. They
// follow the report's figures, at indices from kReportFigures up to kReportFigures + further - 1.
TEST(WarmUpTest, FurtherFiguresAreThoseOfTheTraceThatBeganAtTheCut) {
  std::mt19937 random(2025);
  const std::vector<WaitLimit> limits = {{"0", 0.0}, {"1", 1.0}, {"2.5", 2.5}};
  const std::size_t further = extraFigures(limits).size();
  int timed = 0;
  for (int round = 0; round < 400; ++round) {
    const std::vector<TraceEvent> events = randomRun(random);
    const double last = events.back().time;
    for (const double t0 : {0.0, last / 2.0, std::floor(last / 3.0) + 0.25, last + 3.0}) {
      const testing_support::MemoryInput trace(traceText(events));
      const RunReading cut = readRun(trace.fd(), Windows{t0}, limits);
      const std::string text = transformed(events, t0);
      const testing_support::MemoryInput in(text);
      // The whole-run reading's further figures of the transformed trace:
      // those inside at t0 enter at 0, so that the queue's are timed in
      // system from 0 and those in service at t0 have no queue entry.
      const RunReading want = readRun(in.fd(), {}, limits);
      if (want.outcome == RunReading::Outcome::notARun) {
        // Nothing left after the cut: no trace to compare with.
        continue;
      }
      for (std::size_t i = kReportFigures; i < kReportFigures + further; ++i) {
        const double got = cut.figures.number(i);
        const double expected = want.figures.number(i);
        // Two undefined figures count as agreeing, which == alone would deny.
        EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
            << i - kReportFigures << ": " << got << " against " << expected << " at " << t0 << "\n"
            << text;
      }
      // Counts the cuts after 0 whose last further figure is positive. A NaN compares false and
      // adds nothing. Without the check on this count the test could pass on figures that are all
      // zero or undefined.
      timed += cut.figures.number(kReportFigures + further - 1) > 0.0 && t0 > 0.0 ? 1 : 0;
    }
  }
  EXPECT_GT(timed, 100);
}

// The end line at 2 lies before the cut at 3, so only the leaving at 5 is left after it and
// nothing says when the run ended.
TEST(WarmUpTest, AnEndBeforeTheCutLeavesARunThatNeverEnded) {
  const testing_support::MemoryInput trace("ured_uni,1,1\nvsim,0,2\nizred_uni,1,5\n");
  const RunReading cut = readRun(trace.fd(), Windows{3.0});
  EXPECT_EQ(cut.outcome, RunReading::Outcome::spoilt);
  EXPECT_NE(cut.problem.find("no end line"), std::string::npos) << cut.problem;
}

// The input is a printed report, not a trace. The same text is accepted as a run when no warm-up
// is asked for, so the refusal comes from the cut and not from the text.
TEST(WarmUpTest, AReportCannotBeCut) {
  RunState state;
  const testing_support::MemoryInput trace("ured_uni,1,1\nvsim,0,2\n");
  readTrace(trace.fd(), state);
  std::ostringstream report;
  printReport(report, state);
  const testing_support::MemoryInput in(report.str());
  EXPECT_EQ(readRun(in.fd(), Windows{1.0}).outcome, RunReading::Outcome::uncut);
  const testing_support::MemoryInput again(report.str());
  EXPECT_EQ(readRun(again.fd()).outcome, RunReading::Outcome::run);
}

TEST(BatchesTest, EachBatchIsTheRunOfItsWindow) {
  std::mt19937 random(7);
  int merged = 0;
  for (int round = 0; round < 300; ++round) {
    const std::vector<TraceEvent> events = randomRun(random);
    const double last = events.back().time;
    for (const double t0 : {0.0, std::floor(last / 3.0) + 0.5}) {
      for (const int k : {2, 3, 5}) {
        const testing_support::MemoryInput trace(traceText(events));
        const RunReading batches = readRun(trace.fd(), Windows{t0, k});
        // A reading with another outcome is passed over here, and the count of merged at the end
        // makes sure that enough readings got through.
        if (batches.outcome != RunReading::Outcome::run) {
          continue;
        }
        const std::size_t n = batches.batches.size();
        // The number of batches is not fixed at k: for k = 3 up to 6 may come back, and a short
        // run may give fewer than 3. merged counts the readings that reached k.
        ASSERT_LE(n, static_cast<std::size_t>(2 * k));
        merged += n >= static_cast<std::size_t>(k) ? 1 : 0;
        const double length = batches.batchLength;
        // True only for powers of two. A length of 0.5 has logarithm -1 and comes back as 0.5,
        // while 0.75 has about -0.415, which rounds to 0 and comes back as 1.
        ASSERT_EQ(std::exp2(std::round(std::log2(length))), length);
        for (std::size_t b = 0; b < n; ++b) {
          // Both bounds use the same formula, so the end of batch b is the very double that starts
          // batch b + 1, and no event falls between two batches or into both.
          const double from = t0 + static_cast<double>(b) * length;
          const double to = t0 + static_cast<double>(b + 1) * length;
          RunState expected;
          const std::string text = windowTrace(events, from, to);
          const testing_support::MemoryInput in(text);
          readTrace(in.fd(), expected);
          const ReportFigures want = reportFigures(expected);
          for (std::size_t i = 0; i < kReportFigures; ++i) {
            const Figure got = batches.batches[b].figure(i);
            // The times are halves, the lengths powers of two: every sum
            // is exact, merged or not.
            EXPECT_EQ(formatFigure(got), formatFigure(want[i]))
                << got.key() << " of batch " << b << " from " << from << " to " << to << "\n"
                << text;
          }
        }
      }
    }
  }
  // Most runs are long enough to have merged batches.
  EXPECT_GT(merged, 500);
}

// Each batch is read once as part of the run and once as a trace of its own, both with the same
// limits, since the limits decide how many further figures there are and at which index.
TEST(BatchesTest, EachBatchsFurtherFiguresAreThoseOfItsWindow) {
  std::mt19937 random(77);
  const std::vector<WaitLimit> limits = {{"0", 0.0}, {"1", 1.0}};
  const std::size_t further = extraFigures(limits).size();
  int merged = 0;
  int timed = 0;
  for (int round = 0; round < 300; ++round) {
    const std::vector<TraceEvent> events = randomRun(random);
    const double last = events.back().time;
    for (const double t0 : {0.0, std::floor(last / 3.0) + 0.5}) {
      for (const int k : {2, 3}) {
        const testing_support::MemoryInput trace(traceText(events));
        const RunReading batches = readRun(trace.fd(), Windows{t0, k}, limits);
        if (batches.outcome != RunReading::Outcome::run) {
          continue;
        }
        merged += batches.batches.size() >= static_cast<std::size_t>(k) ? 1 : 0;
        for (std::size_t b = 0; b < batches.batches.size(); ++b) {
          const double from = t0 + static_cast<double>(b) * batches.batchLength;
          const std::string text = windowTrace(events, from, from + batches.batchLength);
          const testing_support::MemoryInput in(text);
          // The whole-run reading of the window's trace: those inside at
          // its start enter at 0, timed in system from there if waiting.
          const RunReading want = readRun(in.fd(), {}, limits);
          for (std::size_t i = kReportFigures; i < kReportFigures + further; ++i) {
            const double got = batches.batches[b].number(i);
            const double expected = want.figures.number(i);
            EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
                << i - kReportFigures << " of batch " << b << ": " << got << " against " << expected
                << " from " << from << "\n"
                << text;
          }
          // The first batch does not count, so a positive figure here comes from a batch that had
          // earlier events to carry over.
          timed += batches.batches[b].number(kReportFigures + further - 1) > 0.0 && b > 0 ? 1 : 0;
        }
      }
    }
  }
  EXPECT_GT(merged, 300);
  EXPECT_GT(timed, 300);
}

// Gives the same text through a memory input and through a pipe, which cannot be rewound or read
// twice, and expects identical batches.
TEST(BatchesTest, APipeGivesWhatAFileGives) {
  std::mt19937 random(11);
  std::string text;
  // Joins 30 random runs into one. A run lasts at most 60 steps of 0.5, that is 30, so shifting
  // each by 40 keeps the times in order, and ids up to 999 shifted by 1000 never meet. The runs'
  // own end lines are dropped for a single one at 30 * 40 = 1200.
  for (int i = 0; i < 30; ++i) {
    for (const TraceEvent& e : randomRun(random)) {
      if (e.name != "vsim") {
        text += lineOf(e.name, e.id + 1000u * static_cast<unsigned>(i), e.time + 40.0 * i);
      }
    }
  }
  text += lineOf("vsim", 0, 1200.0);
  const testing_support::MemoryInput file(text);
  const RunReading fromFile = readRun(file.fd(), Windows{10.0, 4});
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A pipe holds a limited amount, so writing the whole text before reading could block for ever.
  // The thread lets both ends work at once.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < text.size()) {
      // Pieces of 777 bytes take no notice of where lines end. write may take less than it was
      // given, so done moves on by what was really written.
      const ssize_t n = write(ends[1], text.data() + done, std::min<std::size_t>(777, text.size() - done));
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // Closing the write end is what tells the reader that the input is over. It also happens after
    // a failed write, so the reader is not left waiting.
    close(ends[1]);
  });
  const RunReading fromPipe = readRun(ends[0], Windows{10.0, 4});
  // The thread uses text and ends by reference and needs a reader at the other end, so it has to
  // finish before the read end is closed.
  writer.join();
  close(ends[0]);
  ASSERT_EQ(fromFile.outcome, RunReading::Outcome::run);
  ASSERT_EQ(fromPipe.batches.size(), fromFile.batches.size());
  EXPECT_GE(fromFile.batches.size(), 4u);
  EXPECT_EQ(fromPipe.batchLength, fromFile.batchLength);
  for (std::size_t b = 0; b < fromFile.batches.size(); ++b) {
    for (std::size_t i = 0; i < kReportFigures; ++i) {
      EXPECT_EQ(formatFigure(fromPipe.batches[b].figure(i)), formatFigure(fromFile.batches[b].figure(i)));
      EXPECT_EQ(fromPipe.batches[b].number(i), fromFile.batches[b].number(i));
    }
  }
}

// Leaves the other fields at their defaults. Tests that want batches as well set them on the
// result.
Windows automatic() {
  Windows windows;
  windows.automatic = true;
  return windows;
}

// Reads a run with an automatic warm-up, then again with the chosen value given as a fixed one,
// and expects the same outcome and figures.
TEST(AutoWarmUpTest, FiguresAreThoseOfTheWarmUpItChose) {
  std::mt19937 random(2112);
  int cut = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<TraceEvent> events = randomRun(random);
    // A run that ends with its last event or after it: one that ends before
    // its last events is read by --warmup past its end.
    if (events.back().name != "vsim" || events.back().time < events[events.size() - 2].time) {
      continue;
    }
    const testing_support::MemoryInput trace(traceText(events));
    const RunReading chosen = readRun(trace.fd(), automatic());
    ASSERT_TRUE(chosen.chosen.has_value()) << chosen.problem;
    EXPECT_EQ(chosen.chosen->end, events.back().time);
    // Choosing 0 would make the comparison below hold without any cut, so the runs with a real
    // warm-up are counted and checked at the end.
    cut += chosen.chosen->warmup > 0.0 ? 1 : 0;
    const testing_support::MemoryInput again(traceText(events));
    const RunReading warmed = readRun(again.fd(), Windows{chosen.chosen->warmup});
    EXPECT_EQ(chosen.outcome, warmed.outcome);
    for (std::size_t i = 0; i < kReportFigures; ++i) {
      const Figure got = chosen.figures.figure(i);
      // Halves and bins of a power-of-two length: every sum is exact.
      EXPECT_EQ(formatFigure(got), formatFigure(warmed.figures.figure(i)))
          << got.key() << " at " << chosen.chosen->warmup << "\n"
          << traceText(events);
      if (!std::isnan(warmed.figures.number(i))) {
        EXPECT_EQ(chosen.figures.number(i), warmed.figures.number(i)) << got.key();
      }
    }
  }
  EXPECT_GT(cut, 20);
}

// The batches start at the chosen warm-up instead of at a given t0. Otherwise each is compared
// with the trace of its window, as for fixed warm-ups.
TEST(AutoWarmUpTest, BatchesAfterItAreTheRunsOfTheirWindows) {
  std::mt19937 random(4242);
  int read = 0;
  for (int round = 0; round < 200; ++round) {
    const std::vector<TraceEvent> events = randomRun(random);
    if (events.back().name != "vsim" || events.back().time < events[events.size() - 2].time) {
      continue;
    }
    for (const int k : {2, 5}) {
      const testing_support::MemoryInput trace(traceText(events));
      Windows windows = automatic();
      windows.batches = k;
      const RunReading batches = readRun(trace.fd(), windows);
      ASSERT_EQ(batches.outcome, RunReading::Outcome::run) << batches.problem;
      ASSERT_TRUE(batches.chosen.has_value());
      const std::size_t n = batches.batches.size();
      // Here the bounds are tighter than for a fixed warm-up: at least k and fewer than 2k, so 2
      // or 3 batches for k = 2 and 5 to 9 for k = 5.
      ASSERT_GE(n, static_cast<std::size_t>(k));
      ASSERT_LT(n, static_cast<std::size_t>(2 * k));
      ++read;
      for (std::size_t b = 0; b < n; ++b) {
        const double from = batches.chosen->warmup + static_cast<double>(b) * batches.batchLength;
        const std::string text = windowTrace(events, from, from + batches.batchLength);
        RunState expected;
        const testing_support::MemoryInput in(text);
        readTrace(in.fd(), expected);
        const ReportFigures want = reportFigures(expected);
        for (std::size_t i = 0; i < kReportFigures; ++i) {
          EXPECT_EQ(formatFigure(batches.batches[b].figure(i)), formatFigure(want[i]))
              << want[i].key() << " of batch " << b << " from " << from << "\n"
              << text;
        }
      }
    }
  }
  EXPECT_GT(read, 200);
}

// Over [0, 1000): an entity at each step through the packet queue, and one
// through the universal queue; with start, 18 more in the universal queue
// at 0, one leaving every 10 time units.
std::string steadyOrFullAtFirst(bool start) {
  // The same pattern repeats every time unit, so without the full start neither queue has a trend:
  // the packet queue holds one entity for half of each unit, the universal queue one for a
  // quarter.
  std::vector<TraceEvent> events;
  if (start) {
    for (unsigned i = 0; i < 18; ++i) {
      events.push_back({"ured_uni", 1000 + i, 0.0});
    }
  }
  for (unsigned k = 0; k < 1000; ++k) {
    const double t = k;
    events.push_back({"ured_pak", k + 1, t + 0.25});
    events.push_back({"ured_uni", 5000 + k, t + 0.5});
    events.push_back({"izred_pak", k + 1, t + 0.75});
    events.push_back({"izred_uni", 5000 + k, t + 0.75});
    // k = 9 lets id 1000 go at time 10, and k = 179 lets id 1017 go at 180, which makes 18 in all.
    // The time t + 1 still comes before the next step's first event at t + 1.25, so the trace
    // stays in order.
    if (start && k % 10 == 9 && k < 180) {
      events.push_back({"izred_uni", 1000 + k / 10, t + 1.0});
    }
  }
  events.push_back({"vsim", 0, 1000.0});
  return traceText(events);
}

TEST(AutoWarmUpTest, CutsAtTheEndOfAFullStartAndNotAStationaryRun) {
  const testing_support::MemoryInput full(steadyOrFullAtFirst(true));
  const RunReading settling = readRun(full.fd(), automatic());
  ASSERT_EQ(settling.outcome, RunReading::Outcome::run) << settling.problem;
  // The last of the 18 leaves at 180.
  EXPECT_GE(settling.chosen->warmup, 175.0);
  EXPECT_LE(settling.chosen->warmup, 185.0);
  EXPECT_TRUE(settling.chosen->steady);
  // Figure 0 runs from the cut to the end line at 1000, so it shrinks by exactly the warm-up.
  EXPECT_EQ(settling.figures.figure(0).value, 1000.0 - settling.chosen->warmup);

  const testing_support::MemoryInput steady(steadyOrFullAtFirst(false));
  const RunReading stationary = readRun(steady.fd(), automatic());
  ASSERT_EQ(stationary.outcome, RunReading::Outcome::run) << stationary.problem;
  EXPECT_LE(stationary.chosen->warmup, 5.0);
  EXPECT_TRUE(stationary.chosen->steady);
}

// Twenty entities join at 0, 50 and so on up to 950 and none leaves, so the queue grows to the
// end. A warm-up is still given, close to half of the 1000, but it is marked as not steady.
TEST(AutoWarmUpTest, ARunStillGrowingHasNoSteadyPart) {
  std::string text;
  for (unsigned k = 0; k < 20; ++k) {
    text += lineOf("ured_pak", k + 1, 50.0 * k);
  }
  text += lineOf("vsim", 0, 1000.0);
  const testing_support::MemoryInput trace(text);
  const RunReading growing = readRun(trace.fd(), automatic());
  ASSERT_TRUE(growing.chosen.has_value()) << growing.problem;
  EXPECT_FALSE(growing.chosen->steady);
  EXPECT_NEAR(growing.chosen->warmup, 500.0, 5.0);
}

// With a fixed warm-up a missing end line leaves a spoilt run. Here it gives no run at all.
TEST(AutoWarmUpTest, ARunWithoutAnEndLineHasNoEndToChooseBy) {
  const testing_support::MemoryInput trace("ured_uni,1,1\nizred_uni,1,5\n");
  const RunReading reading = readRun(trace.fd(), automatic());
  EXPECT_EQ(reading.outcome, RunReading::Outcome::notARun);
  EXPECT_NE(reading.problem.find("no end line"), std::string::npos) << reading.problem;
}

// With lists wider than the longest queue, a window's figures are those of
// lists that never fill: the report's and the further ones, worked out
// apart from the summary on the window's own trace. The runs' queues reach
// 60 and more, so that batches and cuts begin with more inside than
// tracestat's lists hold.
constexpr int kWide = 1000;

// The readings, the worked figures and the names in the messages all take their limits from this
// one list, so their indices agree.
const std::vector<WaitLimit>& wideLimits() {
  static const std::vector<WaitLimit> limits = {{"0", 0.0}, {"2.5", 2.5}};
  return limits;
}

// Compares one reading with figures worked out from events. further has to be false when the
// reading was made without limits, as the figures past kReportFigures are then not looked at.
void expectWorked(const RunFigures& got, const long_queues::Worked& want, bool further,
                  const std::string& where) {
  for (std::size_t i = 0; i < kReportFigures; ++i) {
    EXPECT_TRUE(long_queues::same(got.number(i), want.figures[i]))
        << got.figure(i).key() << ": " << got.number(i) << " against " << want.figures[i] << where;
  }
  if (!further) {
    return;
  }
  const std::vector<ExtraFigure> names = extraFigures(wideLimits());
  // The names and the worked figures are matched by position, so their counts must agree before
  // the loop. A failure here leaves only this helper, and the calling test goes on.
  ASSERT_EQ(names.size(), want.further.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double value = got.number(kReportFigures + i);
    EXPECT_TRUE(long_queues::same(value, want.further[i]))
        << names[i].key() << ": " << value << " against " << want.further[i] << where;
  }
}

// The most inside either queue at the start of a window's trace.
std::size_t waitingAtStart(const std::vector<long_queues::TraceEvent>& window) {
  // Counts the entries at time 0 for records 0 and 1 and stops at the first later event, so it
  // relies on the window being in time order. Entities carried over and entities that really came
  // at the start count alike.
  std::array<std::size_t, 2> waiting{};
  for (const long_queues::TraceEvent& e : window) {
    if (e.time != 0.0) {
      break;
    }
    // A negative record is lifted to 0 only to keep the index valid; the condition then adds
    // nothing for it.
    waiting[static_cast<unsigned>(std::max(e.record, 0) % 2)] +=
        e.enter && e.record >= 0 && e.record < 2 ? 1 : 0;
  }
  return std::max(waiting[0], waiting[1]);
}

TEST(WideWindowsTest, EachBatchOfLongQueuesIsItsWindowWithListsThatNeverFill) {
  std::mt19937 random(600);
  std::size_t crowded = 0;
  for (int round = 0; round < 4; ++round) {
    const std::vector<long_queues::TraceEvent> events = long_queues::longQueueRun(random, true);
    const long_queues::Worked whole = long_queues::workedFigures(events);
    // Makes sure that the run really has a long queue, without which the wide lists would not be
    // put to use.
    ASSERT_GE(std::max(whole.maxContent[0], whole.maxContent[1]), 60);
    const std::string text = long_queues::traceText(events);
    const double last = events.back().time;
    for (const double t0 : {0.0, std::floor(last / 3.0) + 0.5}) {
      for (const int k : {2, 3, 5}) {
        // Both ways of reading are tried, with the further figures asked for and without, and the
        // report's figures must be the same worked ones in either case.
        for (const bool further : {false, true}) {
          const testing_support::MemoryInput trace(text);
          const RunReading batches =
              readRun(trace.fd(), Windows{t0, k}, further ? ExtraAsked(wideLimits()) : std::nullopt, kWide);
          ASSERT_EQ(batches.outcome, RunReading::Outcome::run) << batches.problem;
          ASSERT_GE(batches.batches.size(), static_cast<std::size_t>(k));
          for (std::size_t b = 0; b < batches.batches.size(); ++b) {
            const double from = t0 + static_cast<double>(b) * batches.batchLength;
            const std::vector<long_queues::TraceEvent> window =
                long_queues::windowOf(events, from, from + batches.batchLength);
            // Counts windows that start with more waiting than EntityList::kCapacity, where a list
            // of the usual size would already be full at the first moment.
            crowded += waitingAtStart(window) > static_cast<std::size_t>(EntityList::kCapacity) ? 1 : 0;
            expectWorked(batches.batches[b], long_queues::workedFigures(window, wideLimits()), further,
                         " of batch " + std::to_string(b) + " of " + std::to_string(k) + " from " +
                             std::to_string(from));
          }
        }
      }
    }
  }
  // Batches that begin with more waiting than tracestat's lists hold.
  EXPECT_GT(crowded, 10u);
}

// The cuts run from the very start to two thirds of the run, so the queue is met at different
// lengths.
TEST(WideWindowsTest, AWarmUpsFurtherFiguresAreThoseOfTheRunThatBeganThere) {
  std::mt19937 random(601);
  std::size_t crowded = 0;
  for (int round = 0; round < 4; ++round) {
    const std::vector<long_queues::TraceEvent> events = long_queues::longQueueRun(random, true);
    const std::string text = long_queues::traceText(events);
    const double last = events.back().time;
    for (const double t0 : {0.0, std::floor(last / 8.0) + 0.25, std::floor(last / 2.0), last / 1.5}) {
      const testing_support::MemoryInput trace(text);
      const RunReading cut = readRun(trace.fd(), Windows{t0}, wideLimits(), kWide);
      ASSERT_EQ(cut.outcome, RunReading::Outcome::run) << cut.problem;
      const std::vector<long_queues::TraceEvent> rest = long_queues::transformed(events, t0);
      crowded += waitingAtStart(rest) > static_cast<std::size_t>(EntityList::kCapacity) ? 1 : 0;
      expectWorked(cut.figures, long_queues::workedFigures(rest, wideLimits()), true,
                   " at " + std::to_string(t0));
    }
  }
  EXPECT_GT(crowded, 0u);
}

// Three results have to agree: the automatic reading, a fixed warm-up of the value it chose, and
// the figures worked out from the events after that time.
TEST(WideWindowsTest, AnAutomaticWarmUpIsTheFixedOneItChoseAndItsBatchesTheirWindows) {
  std::mt19937 random(602);
  for (int round = 0; round < 4; ++round) {
    const std::vector<long_queues::TraceEvent> events = long_queues::longQueueRun(random, true);
    const std::string text = long_queues::traceText(events);
    const testing_support::MemoryInput trace(text);
    const RunReading chosen = readRun(trace.fd(), automatic(), std::nullopt, kWide);
    ASSERT_EQ(chosen.outcome, RunReading::Outcome::run) << chosen.problem;
    ASSERT_TRUE(chosen.chosen.has_value());
    const double t0 = chosen.chosen->warmup;
    const testing_support::MemoryInput again(text);
    const RunReading fixed = readRun(again.fd(), Windows{t0}, std::nullopt, kWide);
    ASSERT_EQ(fixed.outcome, RunReading::Outcome::run) << fixed.problem;
    for (std::size_t i = 0; i < kReportFigures; ++i) {
      EXPECT_TRUE(long_queues::same(chosen.figures.number(i), fixed.figures.number(i)))
          << chosen.figures.figure(i).key() << " at " << t0;
    }
    expectWorked(chosen.figures, long_queues::workedFigures(long_queues::transformed(events, t0)), false,
                 " at " + std::to_string(t0));

    for (const int k : {2, 5}) {
      const testing_support::MemoryInput once_more(text);
      Windows windows = automatic();
      windows.batches = k;
      const RunReading batches = readRun(once_more.fd(), windows, std::nullopt, kWide);
      ASSERT_EQ(batches.outcome, RunReading::Outcome::run) << batches.problem;
      // Asking for batches must not change the warm-up that is chosen. The windows below are laid
      // out from t0, so they would be wrong if it did.
      ASSERT_EQ(batches.chosen->warmup, t0);
      ASSERT_GE(batches.batches.size(), static_cast<std::size_t>(k));
      for (std::size_t b = 0; b < batches.batches.size(); ++b) {
        const double from = t0 + static_cast<double>(b) * batches.batchLength;
        expectWorked(
            batches.batches[b],
            long_queues::workedFigures(long_queues::windowOf(events, from, from + batches.batchLength)),
            false, " of batch " + std::to_string(b) + " from " + std::to_string(from));
      }
    }
  }
}

TEST(BatchesTest, Lag1AutocorrelationOfAlternatingAndOfTrendingBatches) {
  // The mean is 0, so the three neighbouring products add up to -3 and the squares to 4, which
  // gives -0.75.
  EXPECT_NEAR(*lag1Autocorrelation(std::vector<double>{1, -1, 1, -1}), -0.75, 1e-12);
  // 1, 2, 3, 4: deviations -1.5 -0.5 0.5 1.5, lagged 0.75 - 0.25 + 0.75 = 1.25 over 5.
  EXPECT_NEAR(*lag1Autocorrelation(std::vector<double>{1, 2, 3, 4}), 0.25, 1e-12);
  // Two values are too few for a result. Three equal ones have squared deviations that add up to
  // 0, which leaves nothing to divide by.
  EXPECT_FALSE(lag1Autocorrelation(std::vector<double>{1, 2}));
  EXPECT_FALSE(lag1Autocorrelation(std::vector<double>{3, 3, 3}));
}

}  // namespace
}  // namespace tracestat

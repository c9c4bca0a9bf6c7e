/*
 * Checks that a trace read from a file descriptor leaves the right run state, whichever scan and
 * road the reader uses. The usual path is run(), which reads the trace once for each pair of scan
 * and road, requires identical states and hands back the first for closer checks. runLineByLine()
 * reaches a state by another way to compare with, and guardedRun() plays the part of run() for a
 * reading that survives an overflow. Tests that need a failing descriptor, a pipe or a process
 * exit call readTrace() themselves. Traces given to run() must not overfill a list, since that
 * ends the whole test process.
 */
#include "core/trace_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/apply_line.h"
#include "support/line_scans.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

using namespace std::string_literals;

// The run state a trace leaves, read with every scan the processor has and
// by both roads of the usual line; all must agree.
RunState run(const std::string& trace) {
  // One state per pair of scan and road, in the order read. The first serves as the reference
  // below, so at least one scan has to be available.
  std::vector<RunState> runs;
  const testing_support::MemoryInput in(trace);
  for (const LineScan scan : testing_support::availableLineScans()) {
    for (const LineRoad road : {LineRoad::fast, LineRoad::general}) {
      RunState state;
      // The same input serves all the readings, and the one before has left its descriptor at the
      // end. Without this step each later reading would see an empty trace.
      in.rewind();
      EXPECT_EQ(readTrace(in.fd(), state, scan, road), ReadStatus::endOfInput);
      runs.push_back(state);
    }
  }
  for (const RunState& state : runs) {
    // Compared only after all the readings are done, so that a scan or road that differs fails
    // here even when the caller's own checks on the returned state would pass.
    EXPECT_TRUE(identicalRuns(state, runs.front()));
  }
  return runs.front();
}

// The run of the trace split at every newline and applied line by line with
// the general split alone.
RunState runLineByLine(std::string_view trace) {
  // Cuts the text without the reader's block handling. It has no cut at 1023 characters of its
  // own, so the traces compared through it keep their lines shorter than that.
  RunState state;
  while (!trace.empty()) {
    // With no newline left, find() gives npos and min() turns it into the size, so that the rest
    // of the trace is taken as the last line.
    const std::size_t newline = std::min(trace.find('\n'), trace.size());
    std::string_view text = trace.substr(0, newline);
    // The NUL cut comes before the carriage return is looked for: "vsim\r\0,5" first becomes
    // "vsim\r" and then "vsim". With no NUL, find() gives npos and the text stays whole.
    text = text.substr(0, text.find('\0'));
    if (text.ends_with('\r')) {
      // Takes off a single carriage return, so a line that ends in "\r\r" keeps one of them in its
      // last field.
      text.remove_suffix(1);
    }
    testing_support::applyLine(text, state);
    // Steps over the newline too. On a last line without one, newline + 1 would lie beyond the
    // end, which remove_prefix() does not allow, hence the min().
    trace.remove_prefix(std::min(newline + 1, trace.size()));
  }
  return state;
}

// Lines at the edges of the fast road: it must take or leave each exactly as
// the general road reads it.
struct RoadCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and hold nothing
  // but letters, digits and underscores.
  const char* label;
  std::string trace;
};

class FastRoadTest : public testing::TestWithParam<RoadCase> {};

// run() already makes both roads agree with each other. The second side adds a reading with the
// line cutting done here, so that an error common to both roads in the reader still shows.
TEST_P(FastRoadTest, LeavesTheRunTheGeneralRoadLeaves) {
  EXPECT_TRUE(identicalRuns(run(GetParam().trace), runLineByLine(GetParam().trace)));
}

// The text start, filled up to length characters with fill.
std::string padded(std::string start, std::size_t length, char fill) {
  // resize() also shortens: a start longer than length would lose its end, so callers pass a
  // length no smaller than the start.
  start.resize(length, fill);
  return start;
}

// A line of exactly length characters whose name is no event.
std::string otherLineOfLength(std::size_t length) { return padded("x", length, 'y'); }

// Entity id joins the universal queue at the first time text and seizes the
// universal service point at the second: both stay inside, so that the run
// holds each identifier and time as it was read.
std::string enterTwice(const std::string& id, const std::string& first, const std::string& second) {
  // Each call adds one entity to two lists and none leaves, so a single trace can hold at most
  // EntityList::kCapacity calls before the process would exit.
  return "ured_uni," + id + "," + first + "\nusal_uni," + id + "," + second + "\n";
}

// Twenty entities in the packet service point.
std::string fullList() {
  std::string trace;
  for (int id = 1; id <= EntityList::kCapacity; ++id) {
    // Ids and times rise together, from entity 1 at 1.5 to the last at kCapacity + 0.5, so each
    // entry can be told from the others.
    trace += "usal_pak," + std::to_string(id) + "," + std::to_string(id) + ".5\n";
  }
  return trace;
}

// Field lengths step across the edges one character at a time: "12345678.9012345" has 16
// characters and "12345678.90123456" has 17. The value 9007199254740993.0 is 2^53 + 1, halfway
// between two doubles, so a wrong rounding changes the state. The line cases lie around 32 and 64
// characters, counted with and without the carriage return. In the full list case entity 3 leaves
// before entity 21 enters, so the count goes 20, 19, 20 and never overflows. Literals with a NUL
// inside need the s suffix, without which the string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, FastRoadTest,
    testing::Values(
        RoadCase{"TimesOf16And17Characters", enterTwice("1", "12345678.9012345", "12345678.90123456") +
                                                 enterTwice("2", "1234567890123456", "12345678901234567") +
                                                 enterTwice("3", ".123456789012345", "123456789012345.") +
                                                 enterTwice("4", "1.2.3", "12345678.9012345x")},
        RoadCase{"TimesOf17To20Digits", enterTwice("1", "1.2345678901234567", "123456789.0123456789") +
                                            enterTwice("2", "12345678901234567890", "0.12345678901234567")},
        RoadCase{
            "TimesWithExponents",
            enterTwice("1", "1.5e-05", "2E+3") + enterTwice("2", "1e400", "1e") +
                enterTwice("3", "2.49839e+06", "1234567890123456E-99") + enterTwice("4", "5.e+06", ".5e-00") +
                enterTwice("5", "e+06", "1.e+0x") + enterTwice("6", "1.5e+100", "12345678901234567e+06") +
                enterTwice("7", "1.5x+06", "1.5e*06") + enterTwice("8", "12345678.9012345e-05", "9e+99")},
        RoadCase{"TimesOf17To20CharactersWithThePointAnywhere",
                 enterTwice("1", "0.35300000032875684", ".1234567890123456") +
                     enterTwice("2", "1.234567890123456", "12.34567890123456") +
                     enterTwice("3", "123.4567890123456789", "1234.567890123456789") +
                     enterTwice("4", "1234567890123456789", "1234567890123456789.") +
                     enterTwice("5", "0.0000000000000000", "0.000000000000000000") +
                     enterTwice("6", "0.00000000000000001", "9007199254740993.0") +
                     enterTwice("7", "12345678901234567.", "1234567890123456.7")},
        RoadCase{"LongTimesThatAreNoPlainDecimal",
                 enterTwice("1", "1.2345678901234.56", "1..234567890123456") +
                     enterTwice("2", "x.234567890123456789", "1-234567890123456789") +
                     enterTwice("3", "1.2345678901234567e5", "123.456789012345678x") +
                     enterTwice("4", "123.45678901234567890", "1.23456789012345678") +
                     enterTwice("5", "12345678901234567890", "....................")},
        RoadCase{"LongTimesAfterIdentifiersOf1To9Digits",
                 enterTwice("12345678", "123.4567890123456789", "0.35300000032875684") +
                     enterTwice("123456789", "123.4567890123456789", "0.35300000032875684") +
                     enterTwice("1.5", "0.35300000032875684", "1.234567890123456") +
                     enterTwice("", "0.35300000032875684", "1.234567890123456") +
                     enterTwice("1 ", "0.35300000032875684", "1.234567890123456")},
        RoadCase{"TimesOfNoDigits", enterTwice("1", ".", "5.") + enterTwice("2", ".5", "")},
        RoadCase{"IdentifiersOf8To11Digits",
                 enterTwice("12345678", "1", "2") + enterTwice("123456789", "1", "2") +
                     enterTwice("1234567890", "1", "2") + enterTwice("21474836480", "1", "2")},
        RoadCase{"SignedAndBlankFields", enterTwice("+1", " 1", "-2") + enterTwice(" 2", "+1", "2x")},
        RoadCase{"NoEventLinesAroundTheWindow",
                 otherLineOfLength(31) + "\n" + otherLineOfLength(32) + "\n" + otherLineOfLength(33) + "\n" +
                     otherLineOfLength(63) + "\n" + otherLineOfLength(64) + "\n" + otherLineOfLength(65) +
                     "\n" + otherLineOfLength(63) + "\r\n" + otherLineOfLength(62) + "\r\nvsim,0,3\n"},
        RoadCase{"EventLinesAroundTheWindow", padded("ured_uni,1,", 63, '1') + "\n" +
                                                  padded("ured_uni,2,1.", 64, '0') + "\n" +
                                                  padded("ured_uni,3,1", 65, ' ') + "\n" +
                                                  padded("ured_uni,4,2", 62, ' ') + "\r\nvsim,0,3\n"},
        RoadCase{"CommasInTheWindowsSecondHalf",
                 padded("ured_uni,", 40, '0') + "7,1.5\n" + padded("ured_uni,1", 33, ' ') + ",2.5\n" +
                     padded("x", 33, 'y') + ",1,2\n" + padded("ured_uni,2,", 40, '0') + "3.5\nvsim,0,4\n"},
        RoadCase{"LinesOfFewerThanThreeFields",
                 "vsim\nured_uni\nured_uni,1\nured_uni,\nizred_uni,1\n,\n\nx\nusal_uni,,\nvsim,5\r\n"
                 "izsal_uni\r\nvsim,\n"},
        RoadCase{"LeavesOfTheOldestAndOfOthers",
                 "ured_uni,1,1\nured_uni,2,2\nured_uni,3,3\nizred_uni,2,4\nizred_uni,1,5\nizred_uni,4,6\n"
                 "izred_uni,1,7\nured_uni,5,7\nizred_uni,3,7\nizred_uni,5,7\nizred_uni,5,8\nvsim,0,9\n"},
        RoadCase{"NulsAndCarriageReturns", "ured_uni,1,1\0x\nizred_uni,1,2\r\r\nvsim,0\r,3\n\r\n"s},
        RoadCase{"AFullListAndLinesAfterIt",
                 fullList() + "izsal_pak,3,30\nusal_pak,21,31\nizsal_pak,1,32\nvsim,0,40\n"},
        RoadCase{"LastLineWithoutNewline", enterTwice("1", "1", "2") + "vsim,0,3.25"}),
    [](const auto& info) { return std::string(info.param.label); });

// A raw trace and a plain one that must leave the same run state: the rules
// that cut a line's text (newline, NUL, length, carriage return).
struct EquivalentCase {
  // Used as the test name's ending, under the same limits as RoadCase::label.
  const char* label;
  std::string raw;
  std::string plain;
};

// Both traces of a case go through run(), so a cut that holds for one scan or road but not for
// another fails as well.
class EquivalentTracesTest : public testing::TestWithParam<EquivalentCase> {};

// The expected side is a trace rather than a list of figures, so each case states its rule by
// showing what the reader should take the raw text to be.
TEST_P(EquivalentTracesTest, LeaveTheSameRunState) { EXPECT_EQ(run(GetParam().raw), run(GetParam().plain)); }

// Head and tail put entity 1 in the universal queue from 1 to 4 and end the run at 8. A line
// between them that is wrongly applied, dropped or joined to a neighbour therefore changes the
// state.
const std::string kHead = "ured_uni,1,1\n";
const std::string kTail = "izred_uni,1,4\nvsim,0,8\n";
// 1023 characters: an event whose time text runs on in blanks.
const std::string kFullText = "usal_uni,2,3" + std::string(1023 - 12, ' ');

// The cut at 1023 is pinned from both sides. "usal_uni,2," has 11 characters: with 1011 zeros and
// a 5 the text is exactly 1023 long and the time reads as 5, while with 1012 zeros the 5 is
// character 1024 and the time reads as 0. An event written after the cut must vanish with the rest
// of its line, not be taken for a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Traces, EquivalentTracesTest,
    testing::Values(
        EquivalentCase{"NulEndsTheLineText", kHead + "ured_pak,6,3\0,99\n"s + kTail,
                       kHead + "ured_pak,6,3\n" + kTail},
        EquivalentCase{"NulInTheName", kHead + "ured\0_pak,6,3\n"s + kTail, kHead + kTail},
        EquivalentCase{"NulThenOverlongRest",
                       kHead + "ured_pak,6,3\0"s + std::string(3000, 'x') + "\n" + kTail,
                       kHead + "ured_pak,6,3\n" + kTail},
        EquivalentCase{"CarriageReturnBeforeNul", kHead + "vsim\r\0,5\n"s + kTail, kHead + "vsim\n" + kTail},
        EquivalentCase{"CrlfLineEnds", "ured_uni,1,1\r\nizred_uni,1,4\r\nvsim\r\n",
                       "ured_uni,1,1\nizred_uni,1,4\nvsim\n"},
        EquivalentCase{"BlankLines", "\n\n" + kHead + "\n\r\n" + kTail + "\n", kHead + kTail},
        EquivalentCase{"NoFinalNewline", kHead + "izred_uni,1,4\nvsim,0,8", kHead + kTail},
        EquivalentCase{"TextOf1023CharactersIsWhole",
                       kHead + "usal_uni,2," + std::string(1023 - 12, '0') + "5\n" + kTail,
                       kHead + "usal_uni,2,5\n" + kTail},
        EquivalentCase{"RestBeyond1023CharactersIsSkipped", kHead + kFullText + "usal_pak,9,9\n" + kTail,
                       kHead + "usal_uni,2,3\n" + kTail},
        EquivalentCase{"DigitsBeyond1023CharactersAreNotRead",
                       kHead + "usal_uni,2," + std::string(1023 - 11, '0') + "5\n" + kTail,
                       kHead + "usal_uni,2,0\n" + kTail},
        EquivalentCase{"OverlongLastLineWithoutNewline", kHead + kFullText + "usal_pak,9,9",
                       kHead + "usal_uni,2,3\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// The parameter pairs the name of an entering event with the index under which recordAt() finds
// the record it must change.
class EventTableTest : public testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(EventTableTest, EachNameEntersOrLeavesItsOwnRecordOnly) {
  const auto [enterName, index] = GetParam();
  // The leaving name swaps the leading "u" for "iz": "ured_uni" gives "izred_uni" and "usal_pak"
  // gives "izsal_pak".
  const std::string leaveName = enterName[0] == 'u' ? "iz"s + (enterName + 1) : "";
  // Entity 5 is inside from 1.5 to 4, which makes the total time of 2.5 expected below.
  RunState state = run(std::string(enterName) + ",5,1.5\n" + leaveName + ",5,4\n");
  // Visits the other three records too, since a name wired to the wrong record, or to two of them,
  // would leave a mark there.
  for (int i = 0; i < 4; ++i) {
    const ElementStats& record = recordAt(state, i);
    EXPECT_EQ(record.entries, i == index ? 1 : 0) << "record " << i;
    EXPECT_EQ(record.content, 0) << "record " << i;
    EXPECT_DOUBLE_EQ(record.totalTime, i == index ? 2.5 : 0.0) << "record " << i;
  }
}

// Fixes the order of the records: the queues at 0 and 1, the service points at 2 and 3, universal
// before packet in each pair.
INSTANTIATE_TEST_SUITE_P(Names, EventTableTest,
                         testing::Values(std::pair{"ured_uni", 0}, std::pair{"ured_pak", 1},
                                         std::pair{"usal_uni", 2}, std::pair{"usal_pak", 3}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(ReadTraceTest, EndOfRunSetsTimeAndClosesEveryRecordWithoutAddingToTheLists) {
  RunState state = run("ured_uni,1,1\nusal_pak,2,2\nvsim,9,6\n");
  EXPECT_EQ(state.simTime, 6.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recordAt(state, i).endTime, 6.0) << "record " << i;
  }
  // One entity waits from 1 to the end at 6, which gives 5 * 1. In the service point below it is 2
  // to 6, so 4 * 1.
  EXPECT_DOUBLE_EQ(state.queueUni.area, 5.0);
  EXPECT_DOUBLE_EQ(state.resourcePak.area, 4.0);
  EXPECT_EQ(state.queueUni.list.count, 1);
  EXPECT_EQ(state.queuePak.list.count, 0);
  // find() gives the count for an id that is absent. The end line carries id 9, which must not
  // have been entered anywhere.
  EXPECT_EQ(state.resourcePak.list.find(9), state.resourcePak.list.count);
}

TEST(ReadTraceTest, EndOfRunWithTwentyInsideIsANormalEnd) {
  std::string trace;
  for (int i = 0; i < EntityList::kCapacity; ++i) {
    trace += "usal_uni," + std::to_string(i) + ",1\n";
  }
  // The end line comes while the list is full, so treating it as an entry would exit the process.
  // The leave after it shows that lines past an end line are still applied.
  RunState state = run(trace + "vsim,0,3\nizsal_uni,0,4\n");
  EXPECT_EQ(state.resourceUni.list.count, EntityList::kCapacity - 1);
  // Entity 0 entered at 1 and left at 4; the end line at 3 does not cut its stay short.
  EXPECT_DOUBLE_EQ(state.resourceUni.totalTime, 3.0);
  // The close left lastChange at 1, so the leave adds (4 - 1) * 20 to the 40.
  EXPECT_DOUBLE_EQ(state.resourceUni.area, 100.0);
}

TEST(ReadTraceTest, NamesMatchExactlyAndCaseSensitively) {
  // The names differ from "ured_uni" by case, by a blank on either side, or by one letter too few
  // or too many. One loose match would already count an entry.
  const RunState state = run("URED_UNI,1,1\nured_uni ,1,1\n ured_uni,1,1\nured_un,1,1\nured_unii,1,1\n\n");
  EXPECT_EQ(state.queueUni, QueueStats{});
}

TEST(ReadTraceTest, LastLineWithoutNewlineAndCrlfLinesAreApplied) {
  const RunState state = run("ured_uni,1,1\r\n\r\nizred_uni,1,3\r\nvsim,0,4");
  EXPECT_EQ(state.queueUni.entries, 1);
  EXPECT_DOUBLE_EQ(state.queueUni.totalTime, 2.0);
  EXPECT_EQ(state.simTime, 4.0);
}

// A line of the given length whose text, its first 1023 characters, enters
// entity id into the universal queue at time 1. Beyond the text stands an
// event of its own that must never be applied.
std::string enterLineOfLength(EntityId id, std::size_t length) {
  // The event stands at the start, so length must be at least that of "ured_uni,<id>,1", or the
  // last resize() would cut into it.
  std::string line = "ured_uni," + std::to_string(id) + ",1";
  // Blanks fill the text up to its last character, so the second event starts at the first
  // character that must be skipped.
  line.resize(kLineBufferSize - 1, ' ');
  line += "usal_pak,1,1";
  // Cuts or extends the tail: up to length 1023 nothing of the second event is left, 1025 keeps
  // "us", and from 1035 on it is there in full.
  line.resize(length, ' ');
  return line;
}

TEST(ReadTraceTest, LongLinesAreCutAt1023CharactersAndReadingGoesOn) {
  // The values lie just below, at and just above the limit, and 5000 leaves a rest several times
  // longer than the text.
  for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(length);
    const std::string line = enterLineOfLength(1, length);
    // The long line stands twice with a leave between, so reading must find the next line's start
    // after each. Entity 1 is inside from 1 to 4, which gives the total of 3, and its second entry
    // at time 1 stays in the list.
    const RunState state = run(line + "\nizred_uni,1,4\n" + line + "\nvsim,0,8\n");
    EXPECT_EQ(state.queueUni.entries, 2);
    EXPECT_DOUBLE_EQ(state.queueUni.totalTime, 3.0);
    EXPECT_EQ(state.queueUni.list.timeAt(0), 1.0);
    // Would be 1 or more if the part beyond the text were read as a line of its own.
    EXPECT_EQ(state.resourcePak.entries, 0);
    EXPECT_EQ(state.simTime, 8.0);
  }
}

TEST(ReadTraceTest, OverlongLastLineWithoutNewlineIsAppliedOnce) {
  // The input ends while the rest of the line is being skipped. The text must be applied neither a
  // second time at the end nor left out.
  const RunState state = run(enterLineOfLength(1, 3000));
  EXPECT_EQ(state.queueUni.entries, 1);
  EXPECT_EQ(state.resourcePak.entries, 0);
}

TEST(ReadTraceTest, LinesAcrossReadBlocksAreAppliedWhole) {
  // Lines of every length from short to overlong, so that line ends and
  // overlong lines fall on every offset of the reader's blocks.
  std::string trace;
  std::int64_t pairs = 0;
  // Lengths grow by 37 and wrap at 2100, so each pass starts elsewhere: 20, 57 and so on to 2129,
  // then 66. The longest possible is 2136, and from the second line on none is below 37, which
  // leaves room for the growing ids.
  for (std::size_t length = 20; trace.size() < 3 * 1024 * 1024; length = length % 2100 + 37) {
    trace += enterLineOfLength(static_cast<EntityId>(pairs), length) + "\n";
    // Each entity leaves one time unit after it entered, so the total time equals the number of
    // pairs and the queue ends empty. A lost or split line upsets one of these.
    trace += "izred_uni," + std::to_string(pairs) + ",2\n";
    ++pairs;
  }
  const RunState state = run(trace);
  EXPECT_EQ(state.queueUni.entries, pairs);
  EXPECT_EQ(state.queueUni.content, 0);
  EXPECT_DOUBLE_EQ(state.queueUni.totalTime, static_cast<double>(pairs));
  EXPECT_EQ(state.resourcePak.entries, 0);
}

TEST(ReadTraceTest, AReadErrorIsReportedNotTakenForTheEnd) {
  // A folder opens for reading, but read(2) on it fails.
  const int fd = open(".", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RunState state;
  EXPECT_EQ(readTrace(fd, state), ReadStatus::readError);
  // Checked before close(), which may set errno itself. The reader has to leave the value from the
  // failed read in place.
  EXPECT_EQ(errno, EISDIR);
  close(fd);
}

TEST(ReadTraceTest, ReadsEveryPieceAPipeHandsOut) {
  // A pipe hands out what was written so far; a line split between two
  // writes is read whole.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The pieces are written before anyone reads, so together they must fit in the pipe's buffer, or
  // write() would block for ever.
  for (const std::string_view piece : {"ured_uni,1,1\nizred_u", "ni,1,3\nvsim,0", ",4\n"}) {
    ASSERT_EQ(write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
  }
  // A pipe reports its end only once the write end is closed. Left open, it would keep readTrace()
  // waiting for more.
  close(ends[1]);
  RunState state;
  EXPECT_EQ(readTrace(ends[0], state), ReadStatus::endOfInput);
  close(ends[0]);
  EXPECT_EQ(state, run("ured_uni,1,1\nizred_uni,1,3\nvsim,0,4\n"));
}

TEST(ReadTraceDeathTest, TheTwentyFirstEntityEndsTheRunWithStatusOne) {
  std::string trace;
  // The bound is inclusive: ids 0 to 20 make 21 entries, one more than the list holds.
  for (int i = 0; i <= EntityList::kCapacity; ++i) {
    trace += "ured_pak," + std::to_string(i) + ",1\n";
  }
  for (const LineScan scan : testing_support::availableLineScans()) {
    for (const LineRoad road : {LineRoad::fast, LineRoad::general}) {
      // Input and state are made inside the lambda, so each child process reads from the start
      // with an empty run state.
      const auto read = [&trace, scan, road] {
        const testing_support::MemoryInput in(trace);
        RunState state;
        readTrace(in.fd(), state, scan, road);
      };
      // The call runs in a child process, so the loops go on after its exit. A readTrace() that
      // returned normally would fail the check, as would any other text on standard error.
      EXPECT_EXIT(read(), testing::ExitedWithCode(1), "^Greska dodaj id\n$");
    }
  }
}

// The run and the overflowing line a guarded reading leaves, with every
// scan the processor has; the scans must agree.
std::pair<RunState, std::uint64_t> guardedRun(const std::string& trace) {
  std::vector<std::pair<RunState, std::uint64_t>> byScan;
  for (const LineScan scan : testing_support::availableLineScans()) {
    RunState state;
    // The sink works on the state given to it, so the state is declared first and holds the result
    // once readLines() is done.
    GuardedRun sink(state);
    const testing_support::MemoryInput in(trace);
    // An overflow does not show in the status: the input is still read to its end. It has to be
    // asked for through overflowLine().
    EXPECT_EQ(readLines(in.fd(), sink, scan), ReadStatus::endOfInput);
    byScan.emplace_back(state, sink.overflowLine());
  }
  for (const auto& [state, line] : byScan) {
    EXPECT_TRUE(identicalRuns(state, byScan.front().first));
    EXPECT_EQ(line, byScan.front().second);
  }
  return byScan.front();
}

TEST(GuardedRunTest, StopsBeforeTheLineWhereTracestatEndsAndTellsIt) {
  std::string full = "usal_pak,99,0\nizsal_pak,99,1\n";
  for (int i = 0; i < EntityList::kCapacity; ++i) {
    full += "ured_pak," + std::to_string(i) + ",1\n";
  }
  // Leaves and an end of run with a full list are no overflow.
  full += "\nizred_pak,0,2\nured_pak,0,2\nvsim,0,3\n";
  const auto [state, overflowLine] = guardedRun(full + "ured_pak,20,4\nizred_pak,1,5\nvsim,0,9\n");
  EXPECT_EQ(overflowLine, 27u);
  EXPECT_TRUE(identicalRuns(state, run(full)));
}

TEST(GuardedRunTest, ReadsARunWithoutOverflowAsTracestatDoes) {
  const std::string trace =
      "ured_uni,1,0\nizred_uni,1,0\nusal_uni,1,0\nured_pak,4,2.5\r\nx\n\nizsal_uni,1,3.25e0\nvsim,0,6";
  const auto [state, overflowLine] = guardedRun(trace);
  // Zero stands for no overflow, which is free for this use because lines are counted from 1.
  EXPECT_EQ(overflowLine, 0u);
  EXPECT_TRUE(identicalRuns(state, run(trace)));
}

}  // namespace
}  // namespace tracestat

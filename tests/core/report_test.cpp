/*
 * Prints the report for small hand-filled RunState values and compares whole lines of text, label
 * and number together. Each test sets a few fields, lets reportLines cut the printed text into
 * lines, and finds a line as its section's start plus an offset, so a line added to the report
 * shifts the constants and the offsets after it. One test holds the list from reportFigures
 * against the same printed lines. The last one prints through a stream buffer that counts flushes.
 */
#include "core/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace tracestat {
namespace {

// Blank lines stay in the result as empty strings, so the indexes count them too. getline gives
// the same lines whether or not the last one ends in a newline, so that is checked in
// FlushesAfterEveryLine.
std::vector<std::string> reportLines(const RunState& state) {
  std::ostringstream out;
  printReport(out, state);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Line numbers, from 0, of the report's lines.
constexpr int kSimTime = 0;
constexpr int kQueueUni = 2;
constexpr int kQueuePak = 12;
constexpr int kResourceUni = 22;
constexpr int kResourcePak = 30;
constexpr int kLineCount = 38;

TEST(ReportTest, EmptyRunPrintsZerosAndNanForZeroByZero) {
  const std::vector<std::string> lines = reportLines(RunState{});
  // Has to be an ASSERT, since the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(lines.size(), kLineCount);
  EXPECT_EQ(lines[kSimTime], "Vreme simulacije: 0.000");
  EXPECT_EQ(lines[kQueueUni + 4], "Srednje vreme cekanja u redu: nan");
  EXPECT_EQ(lines[kQueueUni + 5], "Srednji broj entiteta u redu: nan");
  EXPECT_EQ(lines[kQueueUni + 7], "Procenat ulaza bez zadrzavanja: nan");
  EXPECT_EQ(lines[kResourcePak + 6], "Iskoriscenost: nan");
  EXPECT_EQ(lines[kQueuePak + 1], "Broj entiteta koji je usao u red cekanja: 0");
}

TEST(ReportTest, DividingByZeroGivesSignedInfinity) {
  RunState state;
  state.queueUni.totalTime = 2.0;  // time spent, but nobody counted as gone
  state.queueUni.area = -1.0;
  const std::vector<std::string> lines = reportLines(state);
  EXPECT_EQ(lines[kQueueUni + 4], "Srednje vreme cekanja u redu: inf");
  EXPECT_EQ(lines[kQueueUni + 5], "Srednji broj entiteta u redu: -inf");
}

TEST(ReportTest, DoublesHaveThreeDecimalsRoundedFromTheExactBinaryValue) {
  RunState state;
  state.simTime = 2.0625;  // exactly halfway: the C library rounds to even
  state.resourcePak.endTime = 1.0;
  state.resourcePak.area = 1.0005;  // stored just below the halfway point
  state.resourceUni.endTime = 1.0;
  // Rounds to zero at three decimals but keeps its sign in the text.
  state.resourceUni.area = -0.0001;
  const std::vector<std::string> lines = reportLines(state);
  EXPECT_EQ(lines[kSimTime], "Vreme simulacije: 2.062");
  EXPECT_EQ(lines[kResourcePak + 5], "Srednji broj zauzetih kanala: 1.000");
  EXPECT_EQ(lines[kResourceUni + 5], "Srednji broj zauzetih kanala: -0.000");
}

TEST(ReportTest, CountsAreWholeNumbersBeyondThirtyTwoBits) {
  RunState state;
  // Above 4294967295, the largest unsigned 32-bit number: a count cut to 32 bits would print
  // 705032704.
  state.queuePak.entries = 5'000'000'000;
  state.queuePak.content = 1;
  state.queuePak.zeroEntries = 2'499'999'999;
  // Spread over about 5e9 entities this is 1.000; without the 2499999999 that did not wait, about
  // 2.5e9 remain and it is 2.000. One entity more or less in a divisor does not show at three
  // decimals.
  state.queuePak.totalTime = 5'000'000'000.0;
  const std::vector<std::string> lines = reportLines(state);
  EXPECT_EQ(lines[kQueuePak + 1], "Broj entiteta koji je usao u red cekanja: 5000000000");
  EXPECT_EQ(lines[kQueuePak + 6], "Broj entiteta koji je prosao kroz red bez zadrzavanja: 2499999999");
  EXPECT_EQ(lines[kQueuePak + 4], "Srednje vreme cekanja u redu: 1.000");
  EXPECT_EQ(lines[kQueuePak + 7], "Procenat ulaza bez zadrzavanja: 50.000");
  EXPECT_EQ(lines[kQueuePak + 8],
            "Srednje vreme cekanja u redu (iskljuc. ent. koji se nisu zadrzali): 2.000");
}

// Both resources have 9 / 3 = 3 channels busy on average. Divided by two channels for resourceUni
// that is 1.5, and by one for resourcePak 3.0.
TEST(ReportTest, UtilisationDividesByTheChannelsAndMayExceedOne) {
  RunState state;
  state.resourceUni.area = 9.0;
  state.resourceUni.endTime = 3.0;
  state.resourcePak.area = 9.0;
  state.resourcePak.endTime = 3.0;
  const std::vector<std::string> lines = reportLines(state);
  EXPECT_EQ(lines[kResourceUni + 5], "Srednji broj zauzetih kanala: 3.000");
  EXPECT_EQ(lines[kResourceUni + 6], "Iskoriscenost: 1.500");
  EXPECT_EQ(lines[kResourcePak + 6], "Iskoriscenost: 3.000");
}

// The figures as a value are the report's lines: each label and its text,
// in the report's order, under the keys other tools read them by.
TEST(ReportFiguresTest, AreTheReportsLinesInOrder) {
  RunState state;
  state.simTime = 6.0;
  state.queueUni.entries = 4;
  state.queueUni.totalTime = 3.5;
  state.queueUni.area = 3.5;
  state.queueUni.endTime = 6.0;
  state.queueUni.zeroEntries = 2;
  state.resourcePak.area = -1.0;
  const std::vector<std::string> lines = reportLines(state);
  const ReportFigures figures = reportFigures(state);
  std::vector<std::string> figureLines;
  for (const std::string& line : lines) {
    // Headings and blank lines have no figure, so they are dropped before the two lists are paired
    // by index.
    if (!line.empty() && !line.starts_with("STATISTIKE")) {
      figureLines.push_back(line);
    }
  }
  ASSERT_EQ(figureLines.size(), figures.size());
  for (std::size_t i = 0; i < figures.size(); ++i) {
    EXPECT_EQ(std::string(figures[i].label) + formatFigure(figures[i]), figureLines[i]);
  }
  EXPECT_EQ(figures[0].key(), "sim_time");
  EXPECT_EQ(figures[4].key(), "queue_uni.mean_wait");
  // 3.5 of waiting over 4 entities.
  EXPECT_EQ(figures[4].number(), 0.875);
  EXPECT_EQ(figures[1].number(), 4.0);
  EXPECT_EQ(figures[kReportFigures - 1].key(), "resource_pak.utilization");
  EXPECT_EQ(formatFigure(figures[kReportFigures - 1]), "-inf");
  EXPECT_EQ(figures[12].key(), "queue_pak.mean_wait");
  EXPECT_EQ(formatFigure(figures[12]), "nan");  // nobody left: 0 / 0
}

// Counts flushes, so a reader at the other end of a pipe sees every line as
// soon as it is written.
class CountingBuffer : public std::stringbuf {
 public:
  int syncs = 0;
  int newlinesAtSync = 0;
  bool everyLineFlushed = true;

 protected:
  int sync() override {
    ++syncs;
    const std::string text = str();
    const auto newlines = std::count(text.begin(), text.end(), '\n');
    // Each flush must find exactly one newline more than the flush before. Once false the flag
    // stays false, so a later good flush cannot hide two lines sent together.
    everyLineFlushed = everyLineFlushed && newlines == newlinesAtSync + 1;
    newlinesAtSync = static_cast<int>(newlines);
    return 0;
  }
};

TEST(ReportTest, FlushesAfterEveryLine) {
  CountingBuffer buffer;
  std::ostream out(&buffer);
  printReport(out, RunState{});
  EXPECT_EQ(buffer.syncs, kLineCount);
  EXPECT_TRUE(buffer.everyLineFlushed);
  // No text may follow the last newline, as it would be left unflushed.
  EXPECT_EQ(buffer.str().back(), '\n');
}

}  // namespace
}  // namespace tracestat

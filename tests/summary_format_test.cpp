/*
 * Checks that numbers are written in the shortest form that reads back as the same double, and
 * that whole csv and json summaries carry such numbers and escaped file names. The number tests
 * call shortestNumber directly; the summary tests go through writeSummary, where the request's
 * format picks the writer.
 */
#include "summary_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tracestat {
namespace {

TEST(ShortestNumberTest, WritesTheShortestTextThatReadsBack) {
  // Zero keeps its sign but NaN loses it. In the long integer the shortest digits end at 8 and a
  // zero fills the last place, so 123456789012345678 is written as 123456789012345680.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {6.0, "6"},
      {-0.0, "-0"},
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {123456789012345678.0, "123456789012345680"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& [x, text] : cases) {
    EXPECT_EQ(shortestNumber(x), text);
  }
}

TEST(ShortestNumberTest, EveryFiniteDoubleReadsBackBitForBit) {
  std::mt19937_64 random(3);
  for (int i = 0; i < 100000; ++i) {
    // Random bits, not random values, reach every exponent, tiny subnormals included. The fixed
    // seed repeats the same numbers on each run.
    const double x = std::bit_cast<double>(random());
    if (!std::isfinite(x)) {
      continue;
    }
    const std::string text = shortestNumber(x);
    // A failed parse leaves this zero in place, which then differs from any x but positive zero.
    double back = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Comparing bits tells -0 from 0, which == would not.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;
  }
}

ReportFigures figuresOf(double simTime) {
  RunState state;
  state.simTime = simTime;
  return reportFigures(state);
}

TEST(WriteSummaryTest, QuotesCsvFieldsThatHoldACommaOrAQuote) {
  SummaryRequest request;
  request.format = SummaryFormat::csv;
  request.perRun = true;
  // The second name holds backslashes before its quotes: csv doubles the quotes and leaves the
  // backslashes single.
  request.runs = {{"a,b.trace", figuresOf(1.5)}, {"say \\\"x\\\".trace", figuresOf(2.0)}};
  std::ostringstream out;
  writeSummary(out, request);
  const std::string csv = out.str();
  EXPECT_TRUE(csv.starts_with("file,figure,value\n\"a,b.trace\",sim_time,1.5\n")) << csv;
  EXPECT_NE(csv.find("\n\"say \\\"\"x\\\"\".trace\",sim_time,2\n"), std::string::npos) << csv;
  // An undefined figure is nan in csv, where json writes null.
  EXPECT_NE(csv.find("\n\"a,b.trace\",queue_uni.mean_wait,nan\n"), std::string::npos);
}

TEST(WriteSummaryTest, JsonGivesNullForWhatIsUndefined) {
  SummaryRequest request;
  request.format = SummaryFormat::json;
  request.perRun = true;
  // The name holds two backslashes, and json escapes each, so four are expected below.
  request.runs = {{"a\\\\b", figuresOf(1.5)}};
  std::ostringstream out;
  writeSummary(out, request);
  const std::string json = out.str();
  EXPECT_NE(
      json.find("{\"figure\": \"sim_time\", \"label\": \"Vreme simulacije\", \"n\": 1, \"undefined\": 0, "
                "\"mean\": 1.5, \"sd\": null, \"half_width\": null, \"low\": null, \"high\": null, "
                "\"min\": 1.5, \"max\": 1.5}"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"file\": \"a\\\\\\\\b\", \"figure\": \"queue_uni.mean_wait\", \"value\": null}"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace tracestat

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "summary/formats.h"

namespace tracestat {
namespace {

RunFigures figuresOf(double simTime) {
  RunState state;
  state.simTime = simTime;
  return RunFigures(reportFigures(state));
}

TEST(WriteSummaryTest, QuotesCsvFieldsThatHoldACommaOrAQuote) {
  SummaryRequest request;
  request.perRun = true;
  request.runs = {{"a,b.trace", figuresOf(1.5)}, {"say \\\"x\\\".trace", figuresOf(2.0)}};
  std::ostringstream out;
  writeCsvSummary(out, request);
  const std::string csv = out.str();
  EXPECT_TRUE(csv.starts_with("file,figure,value\n\"a,b.trace\",sim_time,1.5\n")) << csv;
  EXPECT_NE(csv.find("\n\"say \\\"\"x\\\"\".trace\",sim_time,2\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n\"a,b.trace\",queue_uni.mean_wait,nan\n"), std::string::npos);
}

TEST(WriteSummaryTest, JsonGivesNullForWhatIsUndefined) {
  SummaryRequest request;
  request.perRun = true;
  request.runs = {{"a\\\\b", figuresOf(1.5)}};
  std::ostringstream out;
  writeJsonSummary(out, request);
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

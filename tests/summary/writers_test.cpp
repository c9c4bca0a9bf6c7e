/*
 * Builds summary requests by hand, with no trace read, and inspects what the text, csv and json
 * writers put into a string stream. Run states become figures, the figures go under file names in
 * a request, and one writer call gives the string to check. Text is held only to a width and a
 * least number of lines, while csv and json are matched character for character, so a change to
 * key order, spacing or number form breaks those tests too.
 */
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

// Runs whose figures have up to five digits before the point, many runs in
// each group.
std::vector<SummaryRun> runsAround(double simTime, int count) {
  std::vector<SummaryRun> runs;
  for (int i = 0; i < count; ++i) {
    RunState state;
    // The step keeps the runs of a group from being equal: 1200 runs from 10000 end at 10000 +
    // 1199 * 0.37 = 10443.63.
    state.simTime = simTime + i * 0.37;
    state.queueUni.entries = 9000 + i;
    state.queueUni.totalTime = 1000.0 * i;
    state.queueUni.area = 12.5 * i;
    state.queueUni.endTime = state.simTime;
    runs.push_back({"run" + std::to_string(i) + ".trace", RunFigures(reportFigures(state))});
  }
  return runs;
}

TEST(WriteSummaryTest, TextFitsAHundredColumns) {
  SummaryRequest single;
  single.runs = runsAround(10000.0, 1200);
  single.precision = 0.05;
  SummaryRequest versus;
  versus.compare = true;
  versus.runs = runsAround(10000.0, 1200);
  versus.versus = runsAround(20000.0, 1500);
  for (const SummaryRequest* request : {&single, &versus}) {
    std::ostringstream out;
    writeTextSummary(out, *request);
    std::istringstream lines(out.str());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(line.size(), 100u) << line;
    }
    // Empty output would pass the width check, as the loop above would have no line to look at;
    // the count rules that out.
    EXPECT_GT(count, 35);
  }
}

// A run's file name and the cell csv writes it in, a spreadsheet running
// none of them.
struct CsvNameCase {
  const char* label;
  std::string file;
  std::string cell;
};

TEST(WriteSummaryTest, WritesEachFileNameAsItIsInACellNoSpreadsheetRuns) {
  // Two rules meet here. A leading =, +, -, @, tab or carriage return gets an apostrophe in front,
  // while the same signs further in change nothing. A comma, quote or carriage return puts the
  // cell in quotes, with inner quotes doubled. When both apply, the apostrophe goes inside the
  // quotes. Other bytes, even ones that are not UTF-8, pass through unchanged.
  const std::vector<CsvNameCase> cases = {
      {"Plain", "run1.trace", "run1.trace"},
      {"Comma", "a,b.trace", "\"a,b.trace\""},
      {"Quote", "say \"x\".trace", "\"say \"\"x\"\".trace\""},
      {"Backslash", "a\\b.trace", "a\\b.trace"},
      {"NotAscii", "ru\xC3\xA9\xFF.trace", "ru\xC3\xA9\xFF.trace"},
      {"Equals", "=HYPERLINK(\"http://x\").trace", "\"'=HYPERLINK(\"\"http://x\"\").trace\""},
      {"Plus", "+1+1.trace", "'+1+1.trace"},
      {"Minus", "-2.trace", "'-2.trace"},
      {"StandardInput", "-", "'-"},
      {"At", "@SUM(A1).trace", "'@SUM(A1).trace"},
      {"Tab", "\tx.trace", "'\tx.trace"},
      {"CarriageReturn", "\rx.trace", "\"'\rx.trace\""},
      {"SignInside", "a=b+c.trace", "a=b+c.trace"},
  };
  for (const CsvNameCase& c : cases) {
    SummaryRequest request;
    request.perRun = true;
    request.runs = {{c.file, figuresOf(1.5)}};
    std::ostringstream out;
    writeCsvSummary(out, request);
    // Matching from the start pins the header and also sim_time as the first figure of a run.
    EXPECT_TRUE(out.str().starts_with("file,figure,value\n" + c.cell + ",sim_time,1.5\n")) << c.label << "\n"
                                                                                           << out.str();
  }
}

// A run's file name and the json string it is written as.
struct JsonNameCase {
  const char* label;
  std::string file;
  std::string json;
};

TEST(WriteSummaryTest, WritesEachFileNameAsItIsInAJsonString) {
  const std::vector<JsonNameCase> cases = {
      {"Plain", "run1.trace", "\"run1.trace\""},
      {"QuoteAndBackslash", "say \"x\"\\y", "\"say \\\"x\\\"\\\\y\""},
      {"ControlBytes", std::string("a\x01\n\t\x7F\0b", 7), "\"a\\u0001\\u000a\\u0009\\u007f\\u0000b\""},
      {"C1Control",
       "a\xC2\x9B"
       "b",
       "\"a\\u009bb\""},
      {"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"NotUtf8",
       "a\xFF"
       "b",
       "\"a\\ufffdb\""},
      {"Overlong", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"Surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"BeyondU10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"CutShort", "a\xE2\x82", "\"a\\ufffd\\ufffd\""},
  };
  for (const JsonNameCase& c : cases) {
    SummaryRequest request;
    request.perRun = true;
    request.runs = {{c.file, figuresOf(1.5)}};
    std::ostringstream out;
    writeJsonSummary(out, request);
    EXPECT_NE(out.str().find("{\"file\": " + c.json + ", \"figure\": \"sim_time\", \"value\": 1.5}"),
              std::string::npos)
        << c.label << "\n"
        << out.str().substr(out.str().find("\"runs\""), 200);
  }
}

TEST(WriteSummaryTest, JsonGivesNullForWhatIsUndefined) {
  SummaryRequest request;
  request.perRun = true;
  request.runs = {{"a.trace", figuresOf(1.5)}};
  std::ostringstream out;
  writeJsonSummary(out, request);
  const std::string json = out.str();
  // One run gives a mean, least and greatest value of 1.5, but no spread, so the deviation and the
  // interval built on it are null.
  EXPECT_NE(
      json.find("{\"figure\": \"sim_time\", \"label\": \"Vreme simulacije\", \"n\": 1, \"undefined\": 0, "
                "\"mean\": 1.5, \"sd\": null, \"half_width\": null, \"low\": null, \"high\": null, "
                "\"min\": 1.5, \"max\": 1.5}"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"file\": \"a.trace\", \"figure\": \"queue_uni.mean_wait\", \"value\": null}"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace tracestat

/*
 * Tests how runs are read, from a trace or from a printed report, and how many files are gathered
 * into a summary. Texts held in memory go through readRun, and reportOf turns a trace into its
 * report, so one run can be read both ways or have a single report line changed. The tests of
 * readRuns, fileNamedTwice and readGroups need real files: they write them to a temporary folder,
 * named with the process id so that test processes running at once stay apart, and remove it at
 * the end. What is compared throughout is the outcome of a reading, its problem text and its
 * figures.
 */
#include "summary/runs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/trace_reader.h"
#include "summary/formats.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

// The input has to outlive the call, since readRun works on its descriptor; the reading is
// returned after that.
RunReading readText(const std::string& text) {
  const testing_support::MemoryInput file(text);
  return readRun(file.fd());
}

// Goes through readTrace and printReport, not through readRun, so a report is made without the
// code that reads it back. A trace with no end line leaves the simulation time at 0, and the
// report prints that.
std::string reportOf(const std::string& trace) {
  RunState state;
  const testing_support::MemoryInput in(trace);
  readTrace(in.fd(), state);
  std::ostringstream out;
  printReport(out, state);
  return out.str();
}

// A random run of both service points: entities join, wait, are served and
// leave, now and then at the same time; some traces have no end line.
std::string randomTrace(std::mt19937& random) {
  std::uniform_int_distribution<int> action(0, 5);
  std::uniform_real_distribution<double> gap(0.0, 2.0);
  static constexpr const char* kEnter[] = {"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
  static constexpr const char* kLeave[] = {"izred_uni", "izred_pak", "izsal_uni", "izsal_pak"};
  std::vector<int> inside[4];
  std::string trace;
  double now = 0.0;
  // An id is used in one step and enters one record at most, so no entity passes from a queue to
  // its point here: the four records fill and empty apart from each other.
  for (int id = 1; id < 200; ++id) {
    now += action(random) == 0 ? 0.0 : gap(random);
    const int record = std::uniform_int_distribution<int>(0, 3)(random);
    // With at most 15 inside, no list overflows. A service point can still hold more than its
    // channels, which gives spoilt runs among the sound ones.
    if (inside[record].size() < 15 && action(random) < 4) {
      trace += std::string(kEnter[record]) + ',' + std::to_string(id) + ',' + std::to_string(now) + '\n';
      inside[record].push_back(id);
    } else if (!inside[record].empty()) {
      trace += std::string(kLeave[record]) + ',' + std::to_string(inside[record].front()) + ',' +
               std::to_string(now) + '\n';
      inside[record].erase(inside[record].begin());
    }
  }
  // About one trace in six goes without its end line.
  if (action(random) != 0) {
    trace += "vsim,0," + std::to_string(now + 1.0) + "\n";
  }
  return trace;
}

TEST(ReadRunTest, ATraceAloneGivesTheFiguresItsReportPrints) {
  std::mt19937 random(14);
  for (int i = 0; i < 50; ++i) {
    const std::string trace = randomTrace(random);
    const std::string report = reportOf(trace);
    const RunReading fromTrace = readText(trace);
    const RunReading fromReport = readText(report);
    // A run without an end line, or with more inside a service point than
    // it has channels, is spoilt read either way.
    ASSERT_NE(fromTrace.outcome, RunReading::Outcome::notARun) << fromTrace.problem;
    ASSERT_EQ(fromReport.outcome, fromTrace.outcome) << fromReport.problem << "\n" << fromTrace.problem;
    EXPECT_FALSE(fromTrace.fromReport);
    EXPECT_TRUE(fromReport.fromReport);
    // The trace gives full precision and the report three decimals, so the two must agree as
    // printed, and as numbers within 0.0005, half a unit of the last decimal.
    for (std::size_t f = 0; f < kReportFigures; ++f) {
      const Figure a = fromTrace.figures.figure(f);
      const Figure b = fromReport.figures.figure(f);
      EXPECT_EQ(a.key(), b.key());
      EXPECT_EQ(formatFigure(a), formatFigure(b)) << a.key();
      // NaN and infinities are left to the comparison of texts: their difference is NaN, which
      // would fail the bound.
      if (std::isfinite(a.number())) {
        EXPECT_LE(std::fabs(a.number() - b.number()), 0.0005) << a.key();
      }
      // Ties formatFigure to printReport: label and value must stand in the report just as they
      // are formatted here.
      EXPECT_NE(report.find(std::string(a.label) + formatFigure(a) + "\n"), std::string::npos) << a.key();
    }
  }
}

TEST(ReadRunTest, AReportWithCrlfLineEndsIsRead) {
  std::string report = reportOf("usal_pak,1,0\nizsal_pak,1,2\nvsim,0,4\n");
  std::string crlf;
  for (const char c : report) {
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
  }
  const RunReading reading = readText(crlf);
  ASSERT_EQ(reading.outcome, RunReading::Outcome::run) << reading.problem;
  // The last three figures are the packet point's mean service, mean busy channels and
  // utilization. One entity served from 0 to 2 gives a mean service of 2.
  EXPECT_EQ(reading.figures.number(kReportFigures - 3), 2.0);  // resource_pak.mean_service
}

// A valid report with one line changed, and what the reading says of it.
struct ReportCase {
  const char* label;
  std::string from;
  std::string to;
  std::string problem;  // empty: still a report
};

TEST(ReadRunTest, AReportIsReadLineByLineAgainstTheLayout) {
  const std::string report = reportOf("ured_uni,1,0\nizred_uni,1,1\nvsim,0,4\n");
  // A value may be nan, inf with or without a minus, or a number with exactly three decimals,
  // where -0.000 is allowed. A plus, an exponent, a leading zero, -nan or a spelled-out infinity
  // is refused. A count is digits alone. The case with a NUL gives its length, because a string
  // made from the bare literal would end at the NUL.
  const std::vector<ReportCase> cases = {
      {"ValuesNanAndInf", "Srednje vreme opsluge: nan", "Srednje vreme opsluge: -inf", ""},
      {"TimeNotANumber", "Vreme simulacije: 4.000", "Vreme simulacije: four",
       "line 1: not a report tracestat wrote: \"Vreme simulacije: \" and a number expected"},
      {"NoEmptyLine", "4.000\n\n", "4.000\nx\n",
       "line 2: not a report tracestat wrote: an empty line expected"},
      {"OtherHeading", "STATISTIKE REDA CEKANJA - PAKETSKI", "STATISTIKE REDA CEKANJA - PAKET",
       "line 13: not a report tracestat wrote: \"STATISTIKE REDA CEKANJA - PAKETSKI\" expected"},
      {"CountWithDecimals", "usao u red cekanja: 1\n", "usao u red cekanja: 1.0\n",
       "line 4: not a report tracestat wrote: \"Broj entiteta koji je usao u red cekanja: \" and a count "
       "expected"},
      {"NegativeValue", "Srednji broj entiteta u redu: 0.250", "Srednji broj entiteta u redu: -12.500", ""},
      {"NegativeZero", "Srednji broj entiteta u redu: 0.250", "Srednji broj entiteta u redu: -0.000", ""},
      {"ValueWithAnExponent", "Vreme simulacije: 4.000", "Vreme simulacije: 4e0",
       "line 1: not a report tracestat wrote: \"Vreme simulacije: \" and a number expected"},
      {"ValueWithTwoDecimals", "Vreme simulacije: 4.000", "Vreme simulacije: 4.00",
       "line 1: not a report tracestat wrote: \"Vreme simulacije: \" and a number expected"},
      {"ValueWithAPlus", "Vreme simulacije: 4.000", "Vreme simulacije: +4.000",
       "line 1: not a report tracestat wrote: \"Vreme simulacije: \" and a number expected"},
      {"ValueWithALeadingZero", "Vreme simulacije: 4.000", "Vreme simulacije: 04.000",
       "line 1: not a report tracestat wrote: \"Vreme simulacije: \" and a number expected"},
      {"ValueNegativeNan", "Srednje vreme opsluge: nan", "Srednje vreme opsluge: -nan",
       "line 35: not a report tracestat wrote: \"Srednje vreme opsluge: \" and a number expected"},
      {"ValueInfinitySpelledOut", "Srednje vreme opsluge: nan", "Srednje vreme opsluge: infinity",
       "line 35: not a report tracestat wrote: \"Srednje vreme opsluge: \" and a number expected"},
      {"CountNegative", "usao u red cekanja: 1\n", "usao u red cekanja: -1\n",
       "line 4: not a report tracestat wrote: \"Broj entiteta koji je usao u red cekanja: \" and a count "
       "expected"},
      {"CountWithALeadingZero", "usao u red cekanja: 1\n", "usao u red cekanja: 01\n",
       "line 4: not a report tracestat wrote: \"Broj entiteta koji je usao u red cekanja: \" and a count "
       "expected"},
      {"CountWithAPlus", "usao u red cekanja: 1\n", "usao u red cekanja: +1\n",
       "line 4: not a report tracestat wrote: \"Broj entiteta koji je usao u red cekanja: \" and a count "
       "expected"},
      {"CountWithAnExponent", "usao u red cekanja: 1\n", "usao u red cekanja: 1e0\n",
       "line 4: not a report tracestat wrote: \"Broj entiteta koji je usao u red cekanja: \" and a count "
       "expected"},
      {"NulAfterTheValue", "Iskoriscenost: 0.000\n\n", std::string("Iskoriscenost: 0.000\0 junk\n\n", 27),
       "line 37: not a report tracestat wrote: a NUL byte in the line"},
      {"BlankAfterTheValue", "Iskoriscenost: 0.000\n\n", "Iskoriscenost: 0.000 \n\n",
       "line 37: not a report tracestat wrote: \"Iskoriscenost: \" and a number expected"},
      {"MoreLines", "Iskoriscenost: 0.000\n\n", "Iskoriscenost: 0.000\n\n\n",
       "line 39: not a report tracestat wrote: more lines than the report's 38"},
      {"FewerLines", "Iskoriscenost: 0.000\n\n", "Iskoriscenost: 0.000\n",
       "not a report tracestat wrote: it ends after line 37 of the report's 38"},
  };
  for (const ReportCase& c : cases) {
    std::string text = report;
    const std::size_t at = text.rfind(c.from);
    // Stops when a case's text is not in the report, since replace would throw at npos.
    ASSERT_NE(at, std::string::npos) << c.label;
    text.replace(at, c.from.size(), c.to);
    const RunReading reading = readText(text);
    EXPECT_EQ(reading.problem, c.problem) << c.label;
    EXPECT_EQ(reading.outcome, c.problem.empty() ? RunReading::Outcome::run : RunReading::Outcome::notARun)
        << c.label;
  }
}

TEST(ReadRunTest, AReportIsReadBackWhateverValuesItHolds) {
  // Each value as the mean wait of queue_uni (one entity left), the mean
  // content of queue_pak (over a time of 1) and the simulation time.
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  // Picks values that are hard to print and read back: 2.0625 lies exactly halfway between two
  // values of three decimals, -0.0004 prints as a negative zero, 1e300 has 301 digits before its
  // point, and NaN and the infinities have no digits at all.
  for (const double x :
       {0.0, -0.0, 2.0625, 2.0635, 0.0005, -0.0004, -12.5, 1e300, -1e-300, 1e22, 123456789.0125,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::denorm_min(), kInf, -kInf, kNan, -kNan}) {
    // The state is filled by hand, so each value reaches printReport as it is. Divided by one
    // entity or by a time of 1, x comes out unchanged as a mean.
    RunState state;
    state.simTime = x;
    state.queueUni.entries = 1;
    state.queueUni.totalTime = x;
    state.queuePak.area = x;
    state.queuePak.endTime = 1.0;
    std::ostringstream report;
    printReport(report, state);
    const RunReading reading = readText(report.str());
    // Read whole, though some of these runs are spoilt.
    ASSERT_NE(reading.outcome, RunReading::Outcome::notARun) << x << ": " << reading.problem;
    const ReportFigures written = reportFigures(state);
    for (std::size_t f = 0; f < kReportFigures; ++f) {
      // Compared as text, since three decimals do not give x itself back and NaN would differ from
      // itself.
      EXPECT_EQ(formatFigure(reading.figures.figure(f)), formatFigure(written[f])) << x;
    }
  }
}

TEST(ReadRunTest, AnOverflowIsToldWithItsLineAndTheProgramGoesOn) {
  std::string trace = "vsim,0,1\n";
  for (int i = 0; i < 21; ++i) {
    trace += "usal_uni," + std::to_string(i) + ",2\n";
  }
  const RunReading reading = readText(trace + "vsim,0,9\n");
  EXPECT_EQ(reading.outcome, RunReading::Outcome::overflow);
  EXPECT_EQ(reading.line, 22u);
}

TEST(ReadRunTest, AFileWithoutEventsIsNoRun) {
  // None of these has an event: nothing, empty lines, a name that is no event, and a report's
  // first label without its number.
  for (const std::string text : {"", "\n\n", "seed,7\n", "Vreme simulacije:\n"}) {
    const RunReading reading = readText(text);
    EXPECT_EQ(reading.outcome, RunReading::Outcome::notARun) << text;
  }
  // An end line alone is a trace: the run of nothing, which is spoilt.
  EXPECT_EQ(readText("vsim\n").outcome, RunReading::Outcome::spoilt);
}

// A run read whole, and why it is spoilt; empty: sound.
struct SpoiltCase {
  const char* label;
  std::string text;
  std::string problem;
};

TEST(ReadRunTest, TellsASpoiltRunFromItsTraceAndFromItsReport) {
  // The last entity enters at 4 and no end line follows. The trace shows this directly, but its
  // report shows just a time of 0 with entities counted, so the two readings word the problem
  // differently.
  const std::string cut = "usal_pak,1,0\nizsal_pak,1,4\nusal_pak,2,4\n";
  // All three have left before the end, but the largest content is kept at 3. Mean busy channels
  // would be 3 / 2 = 1.5, also above the 1 channel; the problem names the maximum, so that is told
  // first.
  const std::string threeInside =
      "usal_pak,1,0\nusal_pak,2,0\nusal_pak,3,0\nizsal_pak,1,1\nizsal_pak,2,1\nizsal_pak,3,1\nvsim,0,2\n";
  const std::string threeInUni = "usal_uni,1,0\nusal_uni,2,0\nusal_uni,3,1\nvsim,0,2\n";
  std::string busyReport = reportOf("usal_pak,1,0\nizsal_pak,1,2\nvsim,0,4\n");
  // One entity served for 2 out of 4 gives 0.500 in the packet point's part, the last in the
  // report. Raising this one value leaves the maximum at 1 and utilization at 0.500, so mean busy
  // channels alone are out of range.
  busyReport.replace(busyReport.rfind("Srednji broj zauzetih kanala: 0.500"), 35,
                     "Srednji broj zauzetih kanala: 1.500");
  std::string overReport = reportOf("usal_pak,1,0\nizsal_pak,1,2\nvsim,0,4\n");
  // Here utilization alone is raised, while the maximum and mean busy channels stay within the
  // channel.
  overReport.replace(overReport.rfind("Iskoriscenost: 0.500"), 20, "Iskoriscenost: 1.500");
  const std::string nobody = "a spoilt run: no entity ever entered a queue or a service point";
  const std::string neverEnded =
      "a spoilt run: simulation time 0 with entities counted, as a run that never ended reports";
  // Leaves without an entry count no entity, so a trace of leaves alone is a run of nobody. An
  // empty trace's report has time 0 as well, but with no entities counted it is told as nobody,
  // not as a run that never ended.
  const std::vector<SpoiltCase> cases = {
      {"Sound", "usal_pak,1,0\nizsal_pak,1,2\nvsim,0,4\n", ""},
      {"SoundReport", reportOf("usal_pak,1,0\nizsal_pak,1,2\nvsim,0,4\n"), ""},
      {"TwoInTheUniversalPoint", "usal_uni,1,0\nusal_uni,2,0\nvsim,0,2\n", ""},
      {"NoEndLine", cut, "a spoilt run: no end line, so its simulation time was never set"},
      {"ReportWithoutEndLine", reportOf(cut), neverEnded},
      {"EndLineAtTime0", "usal_pak,1,0\nvsim,0,0\n", neverEnded},
      {"EndLineAlone", "vsim,0,5\n", nobody},
      {"LeavesAlone", "izsal_pak,1,1\nizred_uni,2,1\nvsim,0,5\n", nobody},
      {"ReportOfAnEmptyTrace", reportOf(""), nobody},
      {"ThreeInThePacketPoint", threeInside, "a spoilt run: resource_pak.max 3 above its 1 channel"},
      {"ReportOfThreeInThePacketPoint", reportOf(threeInside),
       "a spoilt run: resource_pak.max 3 above its 1 channel"},
      {"ThreeInTheUniversalPoint", threeInUni, "a spoilt run: resource_uni.max 3 above its 2 channels"},
      {"ReportWithMoreBusyChannels", busyReport,
       "a spoilt run: resource_pak.mean_busy 1.500 above its 1 channel"},
      {"ReportWithUtilisationAbove1", overReport, "a spoilt run: resource_pak.utilization 1.500 above 1"},
  };
  for (const SpoiltCase& c : cases) {
    const RunReading reading = readText(c.text);
    EXPECT_EQ(reading.problem, c.problem) << c.label;
    EXPECT_EQ(reading.outcome, c.problem.empty() ? RunReading::Outcome::run : RunReading::Outcome::spoilt)
        << c.label;
  }
}

TEST(ReadRunsTest, OneJobAndEightGiveTheSameSummaryByteForByte) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("summary_jobs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::mt19937 random(8);
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back((folder / ("run" + std::to_string(i) + ".trace")).string());
    // The stream is a temporary, so the file is written out and closed before the next step. File
    // 17 holds a report, so both kinds of input are in one summary.
    std::ofstream(files.back()) << (i == 17 ? reportOf(randomTrace(random)) : randomTrace(random));
  }
  // A file that cannot be opened stands among the others, which makes 41 and shows that a failure
  // keeps its place in the order.
  files.insert(files.begin() + 5, (folder / "missing").string());
  const auto summary = [&](unsigned jobs, const SummaryFormat& format) {
    SummaryRequest request;
    request.perRun = true;
    std::string outcomes;
    std::size_t expected = 0;
    // The callback adds to outcomes and request without a lock, so it needs its calls one at a
    // time. The index check holds readRuns to handing over readings in file order, however many
    // jobs finish in another order.
    readRuns(files, jobs, [&](std::size_t i, RunReading&& reading) {
      EXPECT_EQ(i, expected++);
      // Outcomes go into the compared text as digits, so a change in a file that the summary
      // leaves out, such as a spoilt run, still shows.
      outcomes += std::to_string(static_cast<int>(reading.outcome));
      if (reading.outcome == RunReading::Outcome::run) {
        request.runs.push_back({files[i], reading.figures});
      }
    });
    EXPECT_EQ(expected, files.size());
    std::ostringstream out;
    format.write(out, request);
    return outcomes + "\n" + out.str();
  };
  // 64 jobs are more than the 41 files, so the case of jobs with nothing to read is covered too.
  for (const SummaryFormat& format : kSummaryFormats) {
    const std::string one = summary(1, format);
    EXPECT_EQ(one, summary(8, format));
    EXPECT_EQ(one, summary(64, format));
  }
  std::filesystem::remove_all(folder);
}

TEST(FileNamedTwiceTest, FindsTheFirstFileNamedAgainByAnyName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("summary_twice_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The files a and b have the same content, but they are two files: a repeat goes by which file a
  // name leads to, not by what it holds.
  const std::string a = (folder / "a.trace").string();
  const std::string b = (folder / "b.trace").string();
  const std::string hard = (folder / "hard.trace").string();
  const std::string soft = (folder / "soft.trace").string();
  const std::string missing = (folder / "missing.trace").string();
  std::ofstream(a) << "vsim,0,1\n";
  std::ofstream(b) << "vsim,0,1\n";
  std::filesystem::create_hard_link(a, hard);
  std::filesystem::create_symlink(b, soft);
  const std::string dotted = folder.string() + "/./a.trace";

  struct Case {
    const char* label;
    std::vector<std::string> files, versus;
    // The earlier name and the later one that leads to the same file, each as it was given;
    // nullopt when no file comes twice.
    std::optional<SameFile> twice;
  };
  // The files come first, then those of versus, as one sequence: a repeat counts inside one group
  // as well as across both. Two names of files that do not exist are no repeat.
  const std::vector<Case> cases = {
      {"AllOthers", {a, b, missing}, {missing + "2"}, std::nullopt},
      {"AnotherPath", {a, b, dotted}, {}, SameFile{a, dotted}},
      {"HardLink", {hard, b, a}, {}, SameFile{hard, a}},
      {"SymbolicLink", {a}, {soft, b}, SameFile{soft, b}},
      {"InTheOtherGroup", {a, b}, {a}, SameFile{a, a}},
      // The repeat named first is told, not the file named first.
      {"FirstRepeat", {a, b, soft, hard}, {}, SameFile{b, soft}},
  };
  for (const Case& c : cases) {
    const std::optional<SameFile> twice = fileNamedTwice(c.files, c.versus);
    // Has to stop on a mismatch, because both optionals are read below once twice has a value.
    ASSERT_EQ(twice.has_value(), c.twice.has_value()) << c.label;
    if (twice) {
      EXPECT_EQ(twice->first, c.twice->first) << c.label;
      EXPECT_EQ(twice->again, c.twice->again) << c.label;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(ReadGroupsTest, PutsEachRunInItsGroupAsNamedAndTellsTheFilesWithoutOne) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("summary_groups_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string trace = "usal_uni,1,0\nizsal_uni,1,2\nvsim,0,4\n";
  // A name with a control byte, a newline, a quote and a letter of two UTF-8 bytes, to try how the
  // JSON summary writes it.
  const std::string odd = (folder / "b\x01\n\"c\xC3\xA9.trace").string();
  const std::string empty = (folder / "empty.trace").string();
  const std::string missing = (folder / "missing").string();
  std::ofstream((folder / "a.trace").string()) << trace;
  std::ofstream(odd) << trace;
  // Makes an empty file. The braces matter: with round brackets this line would declare a stream
  // called empty instead of opening the file.
  std::ofstream{empty};
  const std::vector<std::string> files = {(folder / "a.trace").string(), missing, odd};
  // a.trace is in both groups and gives a run to each; readGroups does not object to a file named
  // twice.
  const std::vector<std::string> versus = {empty, (folder / "a.trace").string()};

  SummaryRequest request;
  request.perRun = true;
  const std::vector<FileToTell> withoutRun = readGroups(files, versus, 3, false, request);
  EXPECT_TRUE(request.compare);
  ASSERT_EQ(request.runs.size(), 2u);
  ASSERT_EQ(request.versus.size(), 1u);
  EXPECT_EQ(request.runs[1].file, odd);
  const RunFigures& figures = request.runs[1].figures;
  // Nine from the end: six figures of the packet point, then the last three of the universal one,
  // the first of which is its mean service. The entity was served from 0 to 2.
  EXPECT_EQ(figures.figure(kReportFigures - 9).key(), "resource_uni.mean_service");
  EXPECT_EQ(figures.number(kReportFigures - 9), 2.0);
  // Files without a run are told in the order they were named, the first group before the second,
  // each with its own reason.
  ASSERT_EQ(withoutRun.size(), 2u);
  EXPECT_EQ(withoutRun[0].file, missing);
  EXPECT_EQ(withoutRun[0].reading.outcome, RunReading::Outcome::openError);
  EXPECT_EQ(withoutRun[1].file, empty);
  EXPECT_EQ(withoutRun[1].reading.outcome, RunReading::Outcome::notARun);

  // Json carries the name itself, each control byte escaped: every line of
  // its output is whole.
  std::ostringstream json;
  writeJsonSummary(json, request);
  const std::string text = json.str();
  // The cast is needed where char is signed: the bytes of the accented letter would be negative
  // there and count as control bytes. Newlines are left out, as they end the lines of the output.
  EXPECT_EQ(
      std::ranges::count_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
      0);
  // The newline in the name has become an escape, while the two UTF-8 bytes pass through
  // unchanged.
  EXPECT_NE(text.find("\"file\": \"" + folder.string() + "/b\\u0001\\u000a\\\"c\xC3\xA9.trace\""),
            std::string::npos)
      << text;

  // A second group named is compared even when none of its files gives a run.
  SummaryRequest alone;
  EXPECT_EQ(readGroups({(folder / "a.trace").string()}, {missing}, 1, false, alone).size(), 1u);
  EXPECT_TRUE(alone.compare);
  EXPECT_TRUE(alone.versus.empty());
  std::filesystem::remove_all(folder);
}

TEST(ReadGroupsTest, LeavesASpoiltRunOutOrKeepsItAndTellsOfItEitherWay) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("summary_spoilt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string sound = (folder / "sound.trace").string();
  const std::string cut = (folder / "cut.trace").string();
  std::ofstream(sound) << "usal_pak,1,0\nizsal_pak,1,2\nvsim,0,4\n";
  // No end line, so this run is spoilt though its lines can all be read.
  std::ofstream(cut) << "usal_pak,1,0\nizsal_pak,1,4\nusal_pak,2,4\n";
  for (const bool keep : {false, true}) {
    SummaryRequest request;
    // The spoilt file is named first, so keeping it puts it before the sound one; the last run is
    // the sound one either way.
    const std::vector<FileToTell> told = readGroups({cut, sound}, {}, 2, keep, request);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].file, cut);
    // The flag tells whether the run is in the request in spite of its problem, so the two entries
    // differ in this alone.
    EXPECT_EQ(told[0].kept, keep);
    EXPECT_EQ(told[0].reading.outcome, RunReading::Outcome::spoilt);
    ASSERT_EQ(request.runs.size(), keep ? 2u : 1u);
    EXPECT_EQ(request.runs.back().file, sound);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tracestat

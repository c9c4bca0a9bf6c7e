#pragma once

// The runs of a summary, read from their files: each a trace or a report,
// many files at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/entity_list.h"
#include "core/report.h"
#include "summary/request.h"

namespace tracestat {

// What one file gave the summary: the figures of its run, read from a trace
// or from a report that tracestat wrote, or why it gives none.
struct RunReading {
  enum class Outcome : std::uint8_t {
    run,        // figures holds the run's figures
    spoilt,     // figures holds them, but problem says why they are no sound run's (core/verdict.h)
    overflow,   // a trace on which tracestat ends without a report, at line
    notARun,    // neither a trace nor a report
    uncut,      // a report where a window of the run was asked for
    readError,  // reading failed with errno error
    openError,  // the file could not be opened, with errno error
  };
  Outcome outcome = Outcome::run;
  bool fromReport = false;
  RunFigures figures;
  // With batches, a run's finished batches' figures in their order, and
  // their length; figures then holds nothing.
  std::vector<RunFigures> batches;
  double batchLength = 0.0;
  // With an automatic warm-up, where it cut the run, and the run's end.
  std::optional<ChosenWarmup> chosen;
  std::uint64_t line = 0;  // overflow
  std::string problem;  // spoilt, overflow, notARun, and a readError of compressed data: why, for a message
  int error = 0;        // readError and openError
};

// The part of each run the summary takes: the whole run, or with warmup
// the run cut there, or into batches, or with automatic the run cut where
// MSER-5 ends its warm-up (summary/windows.h).
struct Windows {
  std::optional<double> warmup;
  int batches = 0;  // K: each trace's time from the warm-up on cut into K to 2 K batches
  bool automatic = false;
};

// With --extra, the further figures asked for, by their limits; a trace's
// run then carries them (a report's has none). Not with an automatic
// warm-up.
using ExtraAsked = std::optional<std::vector<WaitLimit>>;

// Reads the file open on fd to its end: a report, line by line against the
// layout printReport writes, or a trace on the reading road, exactly as
// tracestat reads it, in constant memory, within windows. A trace without a
// single event line is taken for no trace at all. Its entity lists hold
// capacity entities each, an overflow being one more: tracestat's 20 unless
// told, in every window and for the further figures too.
RunReading readRun(int fd, const Windows& windows = {}, const ExtraAsked& extra = std::nullopt,
                   int capacity = EntityList::kCapacity);

// Opens and reads every file ("-" is standard input), jobs of them at once,
// one thread a file, fewer where the process runs out of descriptors, and
// hands take each file's index and reading in the files' order, one at a
// time, from whichever thread read it: a reading waits only for those
// before it, so that no more readings than those waiting are kept at once.
void readRuns(const std::vector<std::string>& files, unsigned jobs,
              const std::function<void(std::size_t, RunReading&&)>& take, const Windows& windows = {},
              const ExtraAsked& extra = std::nullopt, int capacity = EntityList::kCapacity);

// Two names on the command line of one file: the first of them, and the
// one that names it again.
struct SameFile {
  std::string first;
  std::string again;
};

// The first file named a second time among files and versus, in the order
// named, "-" being the file standard input is open on. Files are the same
// by device and inode, so that another path to one, a hard link or a
// symbolic link is found too; a file that cannot be looked up is none
// (reading it will say why).
std::optional<SameFile> fileNamedTwice(const std::vector<std::string>& files,
                                       const std::vector<std::string>& versus);

// A file to tell of on standard error, as named on the command line: one
// that gave the summary no run, with its reading, which says why, or a
// spoilt run that was kept.
struct FileToTell {
  std::string file;
  RunReading reading;
  bool kept = false;
};

// Reads the first group's files and the second's (versus), jobs at once,
// into request's runs and versus, each run's file as named, a spoilt run
// only with keepSpoilt; with a second group named, the request compares the
// two, even where none of its files gives a run. Returns the files to tell
// of, in the order named, the first group's first.
std::vector<FileToTell> readGroups(const std::vector<std::string>& files,
                                   const std::vector<std::string>& versus, unsigned jobs, bool keepSpoilt,
                                   SummaryRequest& request, const Windows& windows = {},
                                   const ExtraAsked& extra = std::nullopt,
                                   int capacity = EntityList::kCapacity);

}  // namespace tracestat

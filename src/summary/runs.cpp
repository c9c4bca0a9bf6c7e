// Reads the summary's runs: tells a trace from a report by its first line,
// takes a trace down tracestat's own road, and reads many files at once.

#include "summary/runs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "cli/cli.h"
#include "cli/files_at_once.h"
#include "core/trace_reader.h"
#include "core/verdict.h"
#include "summary/extra_batches.h"
#include "summary/extra_figures.h"
#include "summary/report_reader.h"
#include "summary/windows.h"

namespace tracestat {
namespace {

// What kind of reading Trace is, of a run of either kind of list: a whole
// run, guarded, with the verdict every tool shares (kGuarded), and among
// those one that takes the further figures too; one in batches; one with
// an automatic warm-up.
template <class Trace>
constexpr bool kGuarded = false;
template <class State>
constexpr bool kGuarded<GuardedRunOf<State>> = true;
template <class List>
constexpr bool kGuarded<ExtraRunOf<List>> = true;
template <class Trace>
constexpr bool kExtraRun = false;
template <class List>
constexpr bool kExtraRun<ExtraRunOf<List>> = true;
template <class Trace>
constexpr bool kBatched = false;
template <class List>
constexpr bool kBatched<BatchedRunOf<List>> = true;
template <class Trace>
constexpr bool kAutomatic = false;
template <class List>
constexpr bool kAutomatic<AutoWarmedRunOf<List>> = true;

// The sink for readLines: its first line tells a report from a trace; a
// trace goes down tracestat's own road by Trace, GuardedRun or WarmedRun,
// guarded against an overflow, and says whether its end line came.
template <class Trace>
class RunSink {
 public:
  // With an automatic warm-up, batches: the run after it cut into batches
  // to 2 batches.
  explicit RunSink(Trace trace, int batches = 0) : trace_(trace), batches_(batches) {}

  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& text, std::integral_constant<LineScan, kScan> scan) {
    if (kind_ == Kind::trace) [[likely]] {
      EventSink<RunSink>{*this}(text, scan);
      return;
    }
    if (kind_ == Kind::unknown) {
      kind_ = text.text.starts_with(kReportStart) ? Kind::report : Kind::trace;
      if (kind_ == Kind::trace) {
        EventSink<RunSink>{*this}(text, scan);
        return;
      }
    }
    report_.line(text);
  }

  // EventSink's handler.
  [[gnu::always_inline]] void line(Event event, const TraceLine& fields, const LineText& text) {
    ended_ = ended_ || event == Event::vsim;
    trace_.line(event, fields, text);
  }

  template <class State>
  void finish(RunReading& reading, const State& state, bool windowed) {
    reading.fromReport = kind_ == Kind::report;
    if (reading.fromReport) {
      if (windowed) {
        reading.outcome = RunReading::Outcome::uncut;
        reading.problem = "a report, which cannot be cut into windows: --warmup and --batches need traces";
      } else if (report_.finish()) {
        take(reading, report_.figures(), firstFault({}, report_.figures()));
      } else {
        reading.outcome = RunReading::Outcome::notARun;
        reading.problem = report_.problem();
      }
      return;
    }
    if constexpr (!kGuarded<Trace>) {
      trace_.finish();
      ended_ = trace_.ended();
    }
    if (trace_.overflowLine() != 0) {
      reading.outcome = RunReading::Outcome::overflow;
      reading.line = trace_.overflowLine();
      const int capacity = state.queueUni.list.capacity();
      reading.problem = "line " + std::to_string(reading.line) + ": a " + ordinal(capacity + 1) +
                        " entity inside one queue or service point, " + overflowConsequence(capacity);
    } else if (trace_.events() == 0) {
      reading.outcome = RunReading::Outcome::notARun;
      reading.problem = kind_ == Kind::unknown ? "an empty file, neither a trace nor a report"
                                               : "neither a trace nor a report: no line holds a trace event";
    } else if constexpr (kAutomatic<Trace>) {
      if (!ended_) {
        reading.outcome = RunReading::Outcome::notARun;
        reading.problem = "no end line, so the run's end, which the automatic warm-up needs, is unknown";
        return;
      }
      const auto chosen = trace_.chosen();
      reading.chosen = ChosenWarmup{{}, {}, chosen.warmup, chosen.end, chosen.steady};
      if (batches_ > 0) {
        const auto cut = trace_.batchesFrom(chosen.warmup, batches_);
        for (const auto& batch : cut) {
          reading.batches.emplace_back(batchFigures(batch));
        }
        if (cut.empty()) {
          reading.outcome = RunReading::Outcome::notARun;
          reading.problem = "fewer bins after the warm-up than batches asked for: ask fewer batches";
          return;
        }
        reading.batchLength = cut.front().length;
        return;
      }
      const ReportFigures figures = batchFigures(chosen.rest);
      take(reading, figures, firstFault({}, figures));
    } else if constexpr (kBatched<Trace>) {
      const auto* extra = trace_.extra();
      for (std::size_t b = 0; b < trace_.batches().size(); ++b) {
        const auto& batch = trace_.batches()[b];
        reading.batches.emplace_back(batchFigures(batch));
        if (extra != nullptr) {
          reading.batches.back().setExtra(batchExtraValues(batch, extra->batches()[b], extra->limits()));
        }
      }
      reading.batchLength = trace_.length();
      if (reading.batches.empty()) {
        reading.outcome = RunReading::Outcome::notARun;
        reading.problem = "no batch finished: the run ends too soon after the warm-up";
      }
    } else {
      const ReportFigures figures = reportFigures(state);
      if constexpr (kGuarded<Trace>) {
        take(reading, figures, firstFault(trace_.watch().faults(figures), figures));
        if constexpr (kExtraRun<Trace>) {
          reading.figures.setExtra(trace_.values());
        }
      } else {
        take(reading, figures,
             ended_ ? firstFault({}, figures) : "no end line, so its simulation time was never set");
        if (trace_.extra() != nullptr) {
          reading.figures.setExtra(trace_.extra()->values(state.simTime));
        }
      }
    }
  }

 private:
  enum class Kind : std::uint8_t { unknown, trace, report };

  // The first of a trace's faults, the verdict every tool shares, or, for a
  // report or a window of a run, its figures' alone.
  static std::optional<std::string> firstFault(const std::vector<RunFault>& faults,
                                               const ReportFigures& figures) {
    if (!faults.empty()) {
      return faults.front().message;
    }
    std::optional<RunFault> fault = figureFault(figures);
    return fault ? std::optional<std::string>(std::move(fault->message)) : std::nullopt;
  }

  static void take(RunReading& reading, const ReportFigures& figures, std::optional<std::string> spoilt) {
    reading.figures = RunFigures(figures);
    if (spoilt) {
      reading.outcome = RunReading::Outcome::spoilt;
      reading.problem = "a spoilt run: " + *spoilt;
    }
  }

  Kind kind_ = Kind::unknown;
  Trace trace_;
  int batches_;
  bool ended_ = false;
  ReportReader report_;
};

template <class Trace, class State>
RunReading readWith(int fd, State& state, Trace trace, bool windowed, int batches = 0) {
  RunReading reading;
  RunSink<Trace> sink(trace, batches);
  if (readLines(fd, sink) == ReadStatus::readError) {
    reading.outcome = RunReading::Outcome::readError;
    reading.error = errno;
    return reading;
  }
  sink.finish(reading, state, windowed);
  return reading;
}

// Why a file gave no run, for the summary's own output.
std::string leftOutReason(const RunReading& reading) {
  switch (reading.outcome) {
    case RunReading::Outcome::openError:
      return std::string("could not be opened: ") + std::strerror(reading.error);
    case RunReading::Outcome::readError:
      return "could not be read: " +
             (reading.problem.empty() ? std::string(std::strerror(reading.error)) : reading.problem);
    case RunReading::Outcome::run:
    case RunReading::Outcome::spoilt:
    case RunReading::Outcome::overflow:
    case RunReading::Outcome::notARun:
    case RunReading::Outcome::uncut:
      break;
  }
  return reading.problem;
}

// Leaves out of runs, one group's runs read from names (kept: which of them
// gave one), every run whose partner in the other group (partnerKept) gave
// none, saying so in leftOut: a pair compares only as a pair.
void dropUnpaired(std::string_view group, const std::vector<std::string>& names,
                  const std::vector<bool>& kept, const std::vector<bool>& partnerKept,
                  std::vector<SummaryRun>& runs, std::vector<LeftOutRun>& leftOut) {
  std::size_t read = 0;
  std::size_t written = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!kept[i]) {
      continue;
    }
    if (i < partnerKept.size() && partnerKept[i]) {
      // Not onto itself: a moved-from run's further figures would be gone.
      if (written != read) {
        runs[written] = std::move(runs[read]);
      }
      ++written;
    } else {
      leftOut.push_back({group, names[i], "its pair in the other group gave no run"});
    }
    ++read;
  }
  runs.resize(written);
}

}  // namespace

namespace {

// readRun's reading of a run whose lists are state's.
template <class List>
RunReading readInto(int fd, RunStateOf<List>& state, const Windows& windows, const ExtraAsked& extra) {
  if (windows.automatic) {
    return readWith(fd, state, AutoWarmedRunOf<List>(state), true, windows.batches);
  }
  if (windows.batches > 0) {
    std::optional<ExtraBatchTallyOf<List>> tally;
    if (extra) {
      tally.emplace(*extra);
    }
    return readWith(fd, state,
                    BatchedRunOf<List>(state, windows.warmup.value_or(0.0), windows.batches, false,
                                       tally ? &*tally : nullptr),
                    true);
  }
  if (windows.warmup) {
    std::optional<ExtraTallyOf<List>> tally;
    if (extra) {
      tally.emplace(*extra, state.queueUni.list.capacity());
    }
    return readWith(fd, state, WarmedRunOf(state, *windows.warmup, tally ? &*tally : nullptr), true);
  }
  if (extra) {
    return readWith(fd, state, ExtraRunOf<List>(state, *extra), false);
  }
  return readWith(fd, state, GuardedRunOf(state), false);
}

}  // namespace

RunReading readRun(int fd, const Windows& windows, const ExtraAsked& extra, int capacity) {
  if (capacity != EntityList::kCapacity) {
    RunStateOf<WideEntityList> state = wideRunState(capacity);
    return readInto(fd, state, windows, extra);
  }
  RunState state;
  return readInto(fd, state, windows, extra);
}

void readRuns(const std::vector<std::string>& files, unsigned jobs,
              const std::function<void(std::size_t, RunReading&&)>& take, const Windows& windows,
              const ExtraAsked& extra, int capacity) {
  cli::DescriptorGate gate;
  cli::readInOrder(
      files.size(), jobs,
      [&](std::size_t i) {
        RunReading reading;
        const int fd = gate.open(files[i]);
        if (fd < 0) {
          reading.outcome = RunReading::Outcome::openError;
          reading.error = errno;
          return reading;
        }
        reading = readRun(fd, windows, extra, capacity);
        if (std::string fault = gate.close(fd); !fault.empty()) {
          // Whatever was read of a corrupt compressed file is no run.
          reading = RunReading{};
          reading.outcome = RunReading::Outcome::readError;
          reading.problem = std::move(fault);
        }
        return reading;
      },
      take);
}

std::optional<SameFile> fileNamedTwice(const std::vector<std::string>& files,
                                       const std::vector<std::string>& versus) {
  struct Named {
    dev_t device;
    ino_t inode;
    std::size_t index;  // in files, then versus
  };
  const auto nameAt = [&](std::size_t i) -> const std::string& {
    return i < files.size() ? files[i] : versus[i - files.size()];
  };
  std::vector<Named> named;
  for (std::size_t i = 0; i < files.size() + versus.size(); ++i) {
    const std::string& name = nameAt(i);
    struct stat status {};
    if ((name == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(name.c_str(), &status)) == 0) {
      named.push_back({status.st_dev, status.st_ino, i});
    }
  }
  std::ranges::sort(named, {}, [](const Named& n) { return std::tuple(n.device, n.inode, n.index); });
  // Of each file named more than once, its first name and its second; the
  // second named earliest is the one to tell.
  std::optional<std::pair<std::size_t, std::size_t>> twice;
  for (std::size_t i = 1; i < named.size(); ++i) {
    const Named& first = named[i - 1];
    const Named& again = named[i];
    const bool repeats = again.device == first.device && again.inode == first.inode &&
                         (i < 2 || named[i - 2].device != first.device || named[i - 2].inode != first.inode);
    if (repeats && (!twice || again.index < twice->second)) {
      twice = {first.index, again.index};
    }
  }
  if (!twice) {
    return std::nullopt;
  }
  return SameFile{nameAt(twice->first), nameAt(twice->second)};
}

std::vector<FileToTell> readGroups(const std::vector<std::string>& files,
                                   const std::vector<std::string>& versus, unsigned jobs, bool keepSpoilt,
                                   SummaryRequest& request, const Windows& windows, const ExtraAsked& extra,
                                   int capacity) {
  request.compare = !versus.empty();
  request.named = files.size() + versus.size();
  std::vector<FileToTell> told;
  // Whether each file named gave a run, so that a paired comparison can
  // leave out the partner of a run left out.
  const auto group = [&](const std::vector<std::string>& names, std::vector<SummaryRun>& runs,
                         std::string_view name) {
    std::vector<bool> kept(names.size(), false);
    // Room for every run at once: a vector that grows by doubling would for
    // a moment hold up to three times as many.
    runs.reserve(names.size());
    readRuns(
        names, jobs,
        [&](std::size_t i, RunReading&& reading) {
          const bool spoilt = reading.outcome == RunReading::Outcome::spoilt;
          if (reading.outcome == RunReading::Outcome::run && windows.batches > 0) {
            std::vector<SummaryRun> batches;
            for (std::size_t b = 0; b < reading.batches.size(); ++b) {
              batches.push_back({names[i] + "[" + std::to_string(b + 1) + "]", reading.batches[b]});
            }
            request.batched.emplace_back(BatchMeans{names[i], reading.batchLength, windows.batches},
                                         std::move(batches));
            kept[i] = true;
          } else if (reading.outcome == RunReading::Outcome::run || (spoilt && keepSpoilt)) {
            runs.push_back({names[i], reading.figures});
            kept[i] = true;
          } else {
            request.leftOut.push_back({name, names[i], leftOutReason(reading)});
          }
          if (reading.chosen && kept[i]) {
            reading.chosen->group = name;
            reading.chosen->file = names[i];
            request.chosen.push_back(*reading.chosen);
          }
          if (reading.outcome != RunReading::Outcome::run) {
            told.push_back({names[i], std::move(reading), spoilt && keepSpoilt});
          }
        },
        windows, extra, capacity);
    return kept;
  };
  const std::vector<bool> keptA = group(files, request.runs, "a");
  const std::vector<bool> keptB = group(versus, request.versus, "b");
  if (request.paired) {
    dropUnpaired("a", files, keptA, keptB, request.runs, request.leftOut);
    dropUnpaired("b", versus, keptB, keptA, request.versus, request.leftOut);
  }
  return told;
}

}  // namespace tracestat

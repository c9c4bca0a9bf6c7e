// tracestat_gen: writes the event trace of a simulated two-service-point
// model to standard output, valid by construction, for benchmarks and
// differential checks of tracestat.
//
// The model: entities arrive with exponential interarrival times and go to
// the universal side (two channels) or the packet side (one channel). On its
// side an entity joins the queue, leaves it as soon as a channel is free,
// seizes the service point and releases it after an exponential service time.
//
//   tracestat_gen [--events N] [--bytes B] [--seed S] [--times fixed|shortest|general]
//                 [--crlf] [--other-lines]
//
// The last three choose only how the same run is written, the way models in
// the wild write it: times with three decimals, as the shortest text that
// reads back as the same double (Python's repr, Java's Double.toString), or
// as printf's %g; LF or CRLF line ends; and, with --other-lines, one line in
// three that is not an event (a model's own log lines, in the trace's shape).

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

// The clock counts whole milliseconds: every time is printed exactly with three
// decimals, and an entity that does not wait gets the very same time text on
// its queue entry and exit.
using Ticks = std::int64_t;
constexpr int kTimeDecimals = 3;

constexpr Ticks ticksPerUnit(int decimals) {
  Ticks ticks = 1;
  for (int i = 0; i < decimals; ++i) ticks *= 10;
  return ticks;
}
constexpr Ticks kTicksPerUnit = ticksPerUnit(kTimeDecimals);

// Mean interarrival and service times, in time units. They put both service
// points at 70 % utilisation: queues build up now and then, now and then one
// fills and turns arrivals away, and still about a third of the entities pass
// without waiting. Mean waits and service times of a few time units keep four
// significant digits in the report's three decimals, which is what makes a
// byte-for-byte comparison of two reports worth something; lines average
// about 28 bytes.
constexpr double kMeanInterarrival = 1.0;
constexpr double kUniversalShare = 0.6;
constexpr double kMeanServiceUni = 2.33;
constexpr double kMeanServicePak = 1.75;

// tracestat's entity lists hold 20 entries; a valid trace keeps one below that
// in every record, so that no generated trace comes near the overflow.
constexpr int kMaxInside = 19;

constexpr std::uint64_t kDefaultEvents = 1'000'000;
constexpr std::size_t kOutBufferSize = std::size_t{1} << 20;
// Longest line: name, id, time and separators, with room to spare, so a line
// is formatted straight into the buffer without a bounds check per field.
constexpr std::size_t kMaxLineLength = 64;

// xoshiro256**, seeded through splitmix64: fast, and the same sequence on
// every standard library, which std::exponential_distribution is not.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (auto& word : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() noexcept {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // Uniform in (0, 1]: never 0, so its logarithm is finite.
  double unitOpen() noexcept { return static_cast<double>((next() >> 11) + 1) * 0x1.0p-53; }

  Ticks exponential(double mean) noexcept {
    return std::llround(-mean * std::log(unitOpen()) * static_cast<double>(kTicksPerUnit));
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

  std::array<std::uint64_t, 4> state_{};
};

enum class TimeFormat { fixed, shortest, general };

struct Shape {
  TimeFormat times = TimeFormat::fixed;
  bool crlf = false;
  bool otherLines = false;
};

// The clock as a double with all its digits: a tick plus a fraction of a tick
// that grows with it, so that times keep their order, equal ticks give equal
// times, and the shortest text that reads back is 16 or 17 digits long.
double continuousTime(Ticks time) {
  const double units = static_cast<double>(time) / static_cast<double>(kTicksPerUnit);
  return units + units * 0x1p-30;
}

// Collects lines in a large block and hands whole blocks to stdout. A failed
// write (a closed pipe when SIGPIPE is ignored, a full disk) ends the process
// with status 1, so a consumer that went away never leaves it spinning.
class Output {
 public:
  explicit Output(Shape shape) : shape_(shape) { std::setvbuf(stdout, nullptr, _IONBF, 0); }

  void line(std::string_view name, std::int64_t id, Ticks time) noexcept {
    // Every third line written is one of the model's own, before the event.
    if (shape_.otherLines && lines_ % 3 == 2) {
      write(kOtherLineName, id, time);
    }
    write(name, id, time);
  }

  void flush() noexcept {
    if (used_ != 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) {
      std::perror("tracestat_gen: write");
      std::exit(EXIT_FAILURE);
    }
    used_ = 0;
  }

  std::uint64_t bytes() const noexcept { return bytes_; }
  std::uint64_t lines() const noexcept { return lines_; }

 private:
  static constexpr std::string_view kOtherLineName = "stanje_modela";

  void write(std::string_view name, std::int64_t id, Ticks time) noexcept {
    if (kOutBufferSize - used_ < kMaxLineLength) flush();
    char* p = buffer_ + used_;
    char* const limit = buffer_ + kOutBufferSize;
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = ',';
    p = std::to_chars(p, limit, id).ptr;
    *p++ = ',';
    switch (shape_.times) {
      case TimeFormat::fixed:
        p = writeFixed(p, limit, time);
        break;
      case TimeFormat::shortest:
        p = std::to_chars(p, limit, continuousTime(time)).ptr;
        break;
      case TimeFormat::general:
        p = std::to_chars(p, limit, continuousTime(time), std::chars_format::general, 6).ptr;
        break;
    }
    if (shape_.crlf) *p++ = '\r';
    *p++ = '\n';
    const auto length = static_cast<std::size_t>(p - (buffer_ + used_));
    used_ += length;
    bytes_ += length;
    ++lines_;
  }

  static char* writeFixed(char* p, char* limit, Ticks time) noexcept {
    p = std::to_chars(p, limit, time / kTicksPerUnit).ptr;
    *p++ = '.';
    Ticks fraction = time % kTicksPerUnit;
    for (int i = kTimeDecimals - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    return p + kTimeDecimals;
  }

  Shape shape_;

  char buffer_[kOutBufferSize];
  std::size_t used_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
};

struct Channel {
  bool busy = false;
  std::int64_t id = 0;
  Ticks releaseAt = 0;
};

// One side of the model: its queue (a ring of ids, first in first out), its
// channels and the names of its four events.
template <int kChannels>
struct Side {
  std::string_view enterQueue;
  std::string_view leaveQueue;
  std::string_view seize;
  std::string_view release;
  double meanService;

  std::array<std::int64_t, kMaxInside> queue{};
  int queueHead = 0;
  int queueLength = 0;
  std::array<Channel, kChannels> channels{};

  Channel* freeChannel() noexcept {
    for (auto& channel : channels)
      if (!channel.busy) return &channel;
    return nullptr;
  }

  Channel* nextRelease() noexcept {
    Channel* next = nullptr;
    for (auto& channel : channels)
      if (channel.busy && (next == nullptr || channel.releaseAt < next->releaseAt)) next = &channel;
    return next;
  }

  void startService(Channel& channel, std::int64_t id, Ticks now, Output& out, Random& random) {
    out.line(leaveQueue, id, now);
    out.line(seize, id, now);
    channel = {true, id, now + random.exponential(meanService)};
  }

  // Returns false when the queue is full and the entity is turned away. A
  // free channel means nobody is waiting: a release serves the queue at once.
  bool arrive(std::int64_t id, Ticks now, Output& out, Random& random) {
    if (queueLength == kMaxInside) return false;
    out.line(enterQueue, id, now);
    if (Channel* channel = freeChannel()) {
      startService(*channel, id, now, out, random);
    } else {
      queue[static_cast<std::size_t>((queueHead + queueLength) % kMaxInside)] = id;
      ++queueLength;
    }
    return true;
  }

  void releaseChannel(Channel& channel, Output& out, Random& random) {
    const Ticks now = channel.releaseAt;
    out.line(release, channel.id, now);
    channel.busy = false;
    if (queueLength == 0) return;
    const std::int64_t next = queue[static_cast<std::size_t>(queueHead)];
    queueHead = (queueHead + 1) % kMaxInside;
    --queueLength;
    startService(channel, next, now, out, random);
  }
};

struct Limits {
  std::optional<std::uint64_t> events;
  std::optional<std::uint64_t> bytes;
  std::uint64_t seed = 1;
  Shape shape;
};

void usage(std::FILE* to) {
  std::fputs(
      "usage: tracestat_gen [--events N] [--bytes B] [--seed S] [--times fixed|shortest|general]\n"
      "                     [--crlf] [--other-lines]\n"
      "  Writes a valid trace to standard output and stops after about N events\n"
      "  or about B bytes, whichever comes first (default: 1000000 events).\n"
      "  B may end in K, M or G (powers of 1024).\n"
      "  --times: three decimals (default), the shortest text that reads back as\n"
      "  the same double, or %g; --crlf: CRLF line ends; --other-lines: one line\n"
      "  in three is not an event.\n",
      to);
}

std::optional<std::uint64_t> parseCount(std::string_view text, bool allowSuffix) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end == text.data()) return std::nullopt;
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (rest.empty()) return value;
  if (!allowSuffix || rest.size() != 1) return std::nullopt;
  int shift = 0;
  switch (rest[0]) {
    case 'K':
      shift = 10;
      break;
    case 'M':
      shift = 20;
      break;
    case 'G':
      shift = 30;
      break;
    default:
      return std::nullopt;
  }
  if (value > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
  return value << shift;
}

std::optional<Limits> parseArguments(int argc, char** argv) {
  Limits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      usage(stdout);
      std::exit(EXIT_SUCCESS);
    }
    if (option == "--crlf") {
      limits.shape.crlf = true;
      continue;
    }
    if (option == "--other-lines") {
      limits.shape.otherLines = true;
      continue;
    }
    if (i + 1 == argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (option == "--events") {
      limits.events = parseCount(value, false);
      if (!limits.events) return std::nullopt;
    } else if (option == "--bytes") {
      limits.bytes = parseCount(value, true);
      if (!limits.bytes) return std::nullopt;
    } else if (option == "--times") {
      if (value == "fixed") {
        limits.shape.times = TimeFormat::fixed;
      } else if (value == "shortest") {
        limits.shape.times = TimeFormat::shortest;
      } else if (value == "general") {
        limits.shape.times = TimeFormat::general;
      } else {
        return std::nullopt;
      }
    } else if (option == "--seed") {
      const auto seed = parseCount(value, false);
      if (!seed) return std::nullopt;
      limits.seed = *seed;
    } else {
      return std::nullopt;
    }
  }
  if (!limits.events && !limits.bytes) limits.events = kDefaultEvents;
  return limits;
}

// tracestat reads ids as signed 32-bit integers.
constexpr std::int64_t kMaxId = std::numeric_limits<std::int32_t>::max();

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Limits> limits = parseArguments(argc, argv);
  if (!limits) {
    usage(stderr);
    return 2;
  }
  const std::uint64_t maxLines = limits->events ? *limits->events : std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t maxBytes = limits->bytes ? *limits->bytes : std::numeric_limits<std::uint64_t>::max();

  Random random(limits->seed);
  Side<2> uni{"ured_uni", "izred_uni", "usal_uni", "izsal_uni", kMeanServiceUni};
  Side<1> pak{"ured_pak", "izred_pak", "usal_pak", "izsal_pak", kMeanServicePak};

  // Static: the output block is too large for the stack.
  static Output out(limits->shape);

  Ticks nextArrival = random.exponential(kMeanInterarrival);
  Ticks now = 0;
  std::int64_t nextId = 1;

  // Each step handles the earliest pending event; a release at the same
  // instant as an arrival goes first, so the arriving entity finds the freed
  // channel.
  while (out.lines() < maxLines && out.bytes() < maxBytes && nextId <= kMaxId) {
    Channel* uniRelease = uni.nextRelease();
    Channel* pakRelease = pak.nextRelease();
    const Ticks uniAt = uniRelease ? uniRelease->releaseAt : std::numeric_limits<Ticks>::max();
    const Ticks pakAt = pakRelease ? pakRelease->releaseAt : std::numeric_limits<Ticks>::max();
    if (uniAt <= pakAt && uniAt <= nextArrival) {
      now = uniAt;
      uni.releaseChannel(*uniRelease, out, random);
    } else if (pakAt <= nextArrival) {
      now = pakAt;
      pak.releaseChannel(*pakRelease, out, random);
    } else {
      now = nextArrival;
      const bool toUni = random.unitOpen() <= kUniversalShare;
      if (toUni ? uni.arrive(nextId, now, out, random) : pak.arrive(nextId, now, out, random)) ++nextId;
      nextArrival = now + random.exponential(kMeanInterarrival);
    }
  }
  // A turned-away arrival writes nothing, so the end of the run may lie a
  // little after the last line.
  out.line("vsim", 0, now);
  out.flush();
  return EXIT_SUCCESS;
}

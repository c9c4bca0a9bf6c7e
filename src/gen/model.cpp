#include "gen/model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string_view>

namespace tracestat::gen {
namespace {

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

struct Channel {
  bool busy = false;
  std::int64_t id = 0;
  Ticks releaseAt = 0;
};

// One side of the model: its queue (first in first out, as long as the
// design's limit lets it grow), its channels and the names of its four events.
template <int kChannels>
struct Side {
  std::string_view enterQueue;
  std::string_view leaveQueue;
  std::string_view seize;
  std::string_view release;
  double meanService;
  std::uint64_t queueLimit;

  std::deque<std::int64_t> queue{};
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

  void startService(Channel& channel, std::int64_t id, Ticks now, TraceWriter& out, Random& random) {
    out.line(leaveQueue, id, now);
    out.line(seize, id, now);
    channel = {true, id, now + random.exponential(meanService)};
  }

  // Returns false when the queue is full and the entity is turned away. A
  // free channel means nobody is waiting: a release serves the queue at once.
  bool arrive(std::int64_t id, Ticks now, TraceWriter& out, Random& random) {
    if (queue.size() == queueLimit) return false;
    out.line(enterQueue, id, now);
    if (Channel* channel = freeChannel()) {
      startService(*channel, id, now, out, random);
    } else {
      queue.push_back(id);
    }
    return true;
  }

  void releaseChannel(Channel& channel, TraceWriter& out, Random& random) {
    const Ticks now = channel.releaseAt;
    out.line(release, channel.id, now);
    channel.busy = false;
    if (queue.empty()) return;
    const std::int64_t next = queue.front();
    queue.pop_front();
    startService(channel, next, now, out, random);
  }
};

constexpr Ticks kNever = std::numeric_limits<Ticks>::max();

// tracestat reads ids as signed 32-bit integers.
constexpr std::int64_t kMaxId = std::numeric_limits<std::int32_t>::max();

}  // namespace

void writeRun(const Design& design, const Stops& stops, std::uint64_t seed, TraceWriter& out) {
  Random random(seed);
  Side<2> uni{"ured_uni", "izred_uni", "usal_uni", "izsal_uni", design.meanServiceUni, design.queueLimit};
  Side<1> pak{"ured_pak", "izred_pak", "usal_pak", "izsal_pak", design.meanServicePak, design.queueLimit};

  Ticks nextArrival = random.exponential(design.meanInterarrival);
  Ticks now = 0;
  std::int64_t nextId = 1;

  // Each step handles the earliest pending event; a release at the same
  // instant as an arrival goes first, so the arriving entity finds the freed
  // channel.
  while (out.lines() < stops.lines && out.bytes() < stops.bytes && nextId <= kMaxId) {
    Channel* uniRelease = uni.nextRelease();
    Channel* pakRelease = pak.nextRelease();
    const Ticks uniAt = uniRelease ? uniRelease->releaseAt : kNever;
    const Ticks pakAt = pakRelease ? pakRelease->releaseAt : kNever;
    if (std::min({uniAt, pakAt, nextArrival}) > stops.until) {
      now = stops.until;
      break;
    }
    if (uniAt <= pakAt && uniAt <= nextArrival) {
      now = uniAt;
      uni.releaseChannel(*uniRelease, out, random);
    } else if (pakAt <= nextArrival) {
      now = pakAt;
      pak.releaseChannel(*pakRelease, out, random);
    } else {
      now = nextArrival;
      const bool toUni = random.unitOpen() <= design.shareUni;
      if (toUni ? uni.arrive(nextId, now, out, random) : pak.arrive(nextId, now, out, random)) ++nextId;
      nextArrival = now + random.exponential(design.meanInterarrival);
    }
  }
  // A turned-away arrival writes nothing, so the end of the run may lie a
  // little after the last line.
  out.line("vsim", 0, now);
}

}  // namespace tracestat::gen

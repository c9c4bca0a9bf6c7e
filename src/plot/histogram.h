#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tracestat {

// Exact counts of durations (waiting or service times) in kBuckets buckets
// of one width, a power of two: the smallest for which kBuckets buckets
// hold the largest duration. When a duration reaches beyond the last bucket,
// neighbours are merged in pairs and the width doubles, so the buckets depend
// only on the durations, not on their order. Durations of exactly 0, and
// those that are negative or not finite, are counted on their own.
class Histogram {
 public:
  static constexpr int kBucketBits = 6;
  static constexpr int kBuckets = 1 << kBucketBits;

  void add(double duration) noexcept;

  // Bucket i holds the positive durations in [i * width(), (i + 1) * width()).
  // Up to the last bucket that holds any.
  std::span<const std::uint64_t> buckets() const noexcept { return {counts_.data(), used_}; }
  // 0 before the first positive duration.
  double width() const noexcept { return width_; }
  std::uint64_t zeros() const noexcept { return zeros_; }
  // Negative, infinite or not-a-number durations, which no bucket holds.
  std::uint64_t others() const noexcept { return others_; }
  std::uint64_t total() const noexcept { return total_; }

 private:
  void setWidth() noexcept;
  void addBeyond(double duration) noexcept;
  void count(double duration) noexcept;

  std::array<std::uint64_t, kBuckets> counts_{};
  std::size_t used_ = 0;
  int exponent_ = 0;
  double width_ = 0.0;
  double inverseWidth_ = 0.0;
  double limit_ = 0.0;  // kBuckets * width_, which may be infinite
  std::uint64_t zeros_ = 0;
  std::uint64_t others_ = 0;
  std::uint64_t total_ = 0;
};

// Inline: the reading loop calls this for every leave, nearly always with a
// duration the buckets hold.
inline void Histogram::add(double duration) noexcept {
  if (duration > 0.0 && duration < limit_) {
    count(duration);
    return;
  }
  addBeyond(duration);
}

inline void Histogram::count(double duration) noexcept {
  ++total_;
  const auto bucket = static_cast<std::size_t>(duration * inverseWidth_);
  const std::size_t inRange = bucket < kBuckets ? bucket : kBuckets - 1;
  ++counts_[inRange];
  used_ = inRange + 1 > used_ ? inRange + 1 : used_;
}

}  // namespace tracestat

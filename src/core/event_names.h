#pragma once

// findEvent: the event a name names, by a hash of the name's first bytes.
// The portable lookup, which ends by including the AVX2 one.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/events.h"
#include "core/line_scan.h"
#include "core/line_text.h"

namespace tracestat {

// The event whose name is exactly name (case-sensitive, nothing trimmed).
inline Event findEvent(std::string_view name) noexcept;

// The same for the name of a line text that readLines handed out, reading
// words across the name's end; kScan says which instructions it may use, as
// in readLines.
template <LineScan kScan = LineScan::portable>
Event findEvent(const LineText& text) noexcept;

// Inline: the reading loop calls findEvent for every line.
namespace detail {

// Eight bytes of text, in the order they have in memory, as one word;
// fewer are padded with zero bytes.
constexpr std::uint64_t textWord(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
    const int shift =
        std::endian::native == std::endian::little ? 8 * static_cast<int>(i) : 56 - 8 * static_cast<int>(i);
    word |= std::uint64_t{static_cast<unsigned char>(text[i])} << shift;
  }
  return word;
}

// A name is compared together with the comma after it, as the first 16
// bytes of "name," padded with zero bytes: a longer or shorter name differs
// from it where one of the two has the comma, so no length is compared.
// Every event's name is shorter than that.
constexpr std::size_t kNameBytes = 16;

struct NameWords {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The zero-padded bytes of a text shorter than kNameBytes.
constexpr NameWords nameWords(std::string_view text) {
  return {textWord(text), textWord(text.size() > 8 ? text.substr(8) : std::string_view())};
}

// The names are told apart by a hash of their first eight bytes into one of
// 16 slots, with one comparison to confirm: no branch depends on which
// event a line has.
struct alignas(64) NameSlot {  // a power of two apart: a slot's place is a shift
  NameWords words;             // all zero: no event hashes here
  // The bytes of words that a text must match: the name's and its comma's;
  // all of them in a slot without an event, which a text that holds a comma
  // never matches. In the slot, so that one address serves the whole test.
  NameWords mask;
  Event event = Event::none;
};

constexpr int kSlotBits = 4;

constexpr std::size_t slotOf(std::uint64_t word, std::uint64_t multiplier) {
  return static_cast<std::size_t>((word * multiplier) >> (64 - kSlotBits));
}

constexpr NameWords withComma(std::string_view name) {
  char text[kNameBytes]{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    text[i] = name[i];
  }
  text[name.size()] = ',';
  return nameWords({text, name.size() + 1});
}

// The first odd multiplier, from a fixed sequence, that gives each name a
// slot of its own; found while compiling. It is below 2^31, so that the
// multiplication takes it as an immediate operand.
constexpr std::uint64_t kNameMultiplier = [] {
  std::array<std::uint64_t, kEventNames.size()> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = withComma(kEventNames[i]).low;
  }
  std::uint64_t candidate = 0x9e3779b97f4a7c15;
  for (;;) {
    candidate = candidate * 6364136223846793005 + 1442695040888963407;
    const std::uint64_t multiplier = (candidate >> 33) | 1;
    std::uint32_t used = 0;
    bool distinct = true;
    for (const std::uint64_t word : words) {
      const std::uint32_t bit = std::uint32_t{1} << slotOf(word, multiplier);
      distinct = distinct && (used & bit) == 0;
      used |= bit;
    }
    if (distinct) {
      return multiplier;
    }
  }
}();

constexpr std::array<NameSlot, std::size_t{1} << kSlotBits> kNameSlots = [] {
  constexpr std::string_view kAllBytes = "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff";
  std::array<NameSlot, std::size_t{1} << kSlotBits> slots{};
  for (NameSlot& slot : slots) {
    slot.mask = nameWords(kAllBytes);
  }
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    const NameWords words = withComma(kEventNames[i]);
    slots[slotOf(words.low, kNameMultiplier)] = {
        words, nameWords(kAllBytes.substr(0, kEventNames[i].size() + 1)), static_cast<Event>(i)};
  }
  return slots;
}();

// For each count - 1 < kNameBytes, the first count bytes of the name words.
constexpr std::array<NameWords, kNameBytes> kNameMasks = [] {
  std::array<NameWords, kNameBytes> masks{};
  for (std::size_t count = 1; count <= kNameBytes; ++count) {
    masks[count - 1] = nameWords(
        std::string_view("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", count));
  }
  return masks;
}();

// The event named by the size bytes at name, which hold no comma and are
// followed by one unless size >= kNameBytes; kNameBytes bytes at name (32
// for the AVX2 form) may be read whatever the size. The portable form; the
// AVX2 form is in simd/event_names.h.
template <LineScan kScan = LineScan::portable>
inline Event eventAt(const char* name, std::size_t size) {
  // The name's own bytes and its comma; those after it are made zero, as in
  // the slots. A name of kNameBytes or more keeps some of its first bytes,
  // of which none is a comma, and so matches no slot.
  const NameWords& mask = kNameMasks[size % kNameBytes];
  std::uint64_t low;
  std::uint64_t high;
  std::memcpy(&low, name, sizeof low);
  std::memcpy(&high, name + 8, sizeof high);
  low &= mask.low;
  high &= mask.high;
  const NameSlot& slot = kNameSlots[slotOf(low, kNameMultiplier)];
  const bool match = (slot.words.low == low) & (slot.words.high == high);
  return match ? slot.event : Event::none;
}

// The same for a name with no comma after it, in a text of at least
// kNameBytes readable bytes: a copy of them with the comma put in.
inline Event eventBeforeNoComma(const char* name, std::size_t size) {
  if (size >= kNameBytes) {
    return Event::none;
  }
  char copy[kNameBytes];
  std::memcpy(copy, name, sizeof copy);
  copy[size] = ',';
  return eventAt(copy, size);
}

}  // namespace detail

inline Event findEvent(std::string_view name) noexcept {
  if (name.size() >= detail::kNameBytes) {
    return Event::none;
  }
  char copy[detail::kNameBytes]{};
  std::memcpy(copy, name.data(), name.size());
  // A comma inside the name is kept, and makes it no event.
  return detail::eventBeforeNoComma(copy, name.size());
}

template <LineScan kScan>
[[gnu::always_inline]] inline Event findEvent(const LineText& text) noexcept {
  const char* const name = text.text.data();
  if (text.comma1 == text.text.size()) {
    return detail::eventBeforeNoComma(name, text.comma1);
  }
  return detail::eventAt<kScan>(name, text.comma1);
}

}  // namespace tracestat

#include "core/simd/event_names.h"

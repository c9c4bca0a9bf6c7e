#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "entity_list.h"
#include "line_reader.h"
#include "run_state.h"

namespace tracestat {

// The nine events of a trace, in the order of kEventNames; none for a name
// that is no event.
enum class Event : std::uint8_t {
  uredUni,
  izredUni,
  uredPak,
  izredPak,
  usalUni,
  izsalUni,
  usalPak,
  izsalPak,
  vsim,
  none,
};

inline constexpr std::array<std::string_view, 9> kEventNames{"ured_uni",  "izred_uni", "ured_pak",
                                                             "izred_pak", "usal_uni",  "izsal_uni",
                                                             "usal_pak",  "izsal_pak", "vsim"};

// The event whose name is exactly name (case-sensitive, nothing trimmed).
inline Event findEvent(std::string_view name) noexcept;

// The same for the name of a line text that readLines handed out, reading
// words across the name's end.
inline Event findEvent(const LineText& text) noexcept;

// Applies event to the record it names: an enter or a leave of entity id at
// time t, or for vsim the end of the run at t. none changes nothing.
inline void applyEvent(RunState& state, Event event, EntityId id, double t);

// The same, except that an entity entering a full list changes nothing and
// gives false (applyEvent ends the run there).
inline bool applyEventUnlessFull(RunState& state, Event event, EntityId id, double t);

// Inline: the reading loop calls these for every line.
namespace detail {

// A name's first eight bytes, in the order they have in memory, as one word;
// a shorter name is padded with zero bytes.
constexpr std::uint64_t nameWord(std::string_view name) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8 && i < name.size(); ++i) {
    const int shift =
        std::endian::native == std::endian::little ? 8 * static_cast<int>(i) : 56 - 8 * static_cast<int>(i);
    word |= std::uint64_t{static_cast<unsigned char>(name[i])} << shift;
  }
  return word;
}

// The names are told apart by a hash of their first eight bytes into one of
// 16 slots, with one comparison to confirm: no branch depends on which
// event a line has.
struct NameSlot {
  std::uint64_t word = 0;
  std::size_t size = 0;  // 0: no event hashes here
  char ninth = '\0';
  Event event = Event::none;
};

constexpr int kSlotBits = 4;

constexpr std::size_t slotOf(std::uint64_t word, std::uint64_t multiplier) {
  return static_cast<std::size_t>((word * multiplier) >> (64 - kSlotBits));
}

// The first odd multiplier, from a fixed sequence, that gives each name a
// slot of its own; found while compiling.
constexpr std::uint64_t kNameMultiplier = [] {
  std::uint64_t candidate = 0x9e3779b97f4a7c15;
  for (;;) {
    candidate = candidate * 6364136223846793005 + 1442695040888963407;
    const std::uint64_t multiplier = candidate | 1;
    std::uint32_t used = 0;
    bool distinct = true;
    for (const std::string_view name : kEventNames) {
      const std::uint32_t bit = std::uint32_t{1} << slotOf(nameWord(name), multiplier);
      distinct = distinct && (used & bit) == 0;
      used |= bit;
    }
    if (distinct) {
      return multiplier;
    }
  }
}();

constexpr std::array<NameSlot, std::size_t{1} << kSlotBits> kNameSlots = [] {
  std::array<NameSlot, std::size_t{1} << kSlotBits> slots{};
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    const std::string_view name = kEventNames[i];
    slots[slotOf(nameWord(name), kNameMultiplier)] = {
        nameWord(name), name.size(), name.size() > 8 ? name[8] : '\0', static_cast<Event>(i)};
  }
  return slots;
}();

// The first count bytes of a word, in memory order.
constexpr std::array<std::uint64_t, 9> kNameBytes = [] {
  std::array<std::uint64_t, 9> masks{};
  for (std::size_t count = 0; count < masks.size(); ++count) {
    masks[count] = nameWord(std::string_view("\xff\xff\xff\xff\xff\xff\xff\xff", count));
  }
  return masks;
}();

// The event named by the size bytes at name, of which nine may be read
// whatever the size.
inline Event eventAt(const char* name, std::size_t size) {
  std::uint64_t word;
  std::memcpy(&word, name, sizeof word);
  // Only the name's own bytes count; those after it are made zero, as in
  // nameWord.
  word &= kNameBytes[size < 8 ? size : 8];
  const NameSlot& slot = kNameSlots[slotOf(word, kNameMultiplier)];
  const bool match = (slot.word == word) & (slot.size == size) & ((size < 9) | (slot.ninth == name[8]));
  return match ? slot.event : Event::none;
}

}  // namespace detail

inline Event findEvent(std::string_view name) noexcept {
  char copy[9]{};
  std::memcpy(copy, name.data(), name.size() < sizeof copy ? name.size() : sizeof copy);
  return detail::eventAt(copy, name.size());
}

inline Event findEvent(const LineText& text) noexcept {
  return detail::eventAt(text.text.data(), text.comma1);
}

namespace detail {

// applyEvent; with kUnlessFull, an entity that would overflow a list changes
// nothing and makes it return false, so that the overflow's exit is never
// reached.
template <bool kUnlessFull>
[[gnu::always_inline]] inline bool applyTo(RunState& state, Event event, EntityId id, double t) {
  const auto enter = [id, t](ElementStats& record) {
    if (kUnlessFull && record.list.count == EntityList::kCapacity) {
      return false;
    }
    record.enter(id, t);
    return true;
  };
  switch (event) {
    case Event::uredUni:
      return enter(state.queueUni);
    case Event::izredUni:
      state.queueUni.leave(id, t);
      return true;
    case Event::uredPak:
      return enter(state.queuePak);
    case Event::izredPak:
      state.queuePak.leave(id, t);
      return true;
    case Event::usalUni:
      return enter(state.resourceUni);
    case Event::izsalUni:
      state.resourceUni.leave(id, t);
      return true;
    case Event::usalPak:
      return enter(state.resourcePak);
    case Event::izsalPak:
      state.resourcePak.leave(id, t);
      return true;
    case Event::vsim:
      state.simTime = t;
      state.queueUni.close(t);
      state.queuePak.close(t);
      state.resourceUni.close(t);
      state.resourcePak.close(t);
      return true;
    case Event::none:
      return true;
  }
  return true;
}

}  // namespace detail

[[gnu::always_inline]] inline void applyEvent(RunState& state, Event event, EntityId id, double t) {
  detail::applyTo<false>(state, event, id, t);
}

[[gnu::always_inline]] inline bool applyEventUnlessFull(RunState& state, Event event, EntityId id, double t) {
  return detail::applyTo<true>(state, event, id, t);
}

}  // namespace tracestat

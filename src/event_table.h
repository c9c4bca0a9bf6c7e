#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "entity_list.h"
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

inline constexpr std::array<std::string_view, 9> kEventNames{
    "ured_uni", "izred_uni", "ured_pak", "izred_pak", "usal_uni", "izsal_uni", "usal_pak", "izsal_pak", "vsim"};

// The event whose name is exactly name (case-sensitive, nothing trimmed).
Event findEvent(std::string_view name) noexcept;

// Applies event to the record it names: an enter or a leave of entity id at
// time t, or for vsim the end of the run at t. none changes nothing.
void applyEvent(RunState& state, Event event, EntityId id, double t);

}  // namespace tracestat

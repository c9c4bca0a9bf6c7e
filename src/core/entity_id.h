#pragma once

// The type of an entity's identifier, for the readers that give one and the
// records that keep it.

#include <cstdint>

namespace tracestat {

using EntityId = std::int32_t;

}  // namespace tracestat

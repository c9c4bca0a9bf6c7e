#pragma once

// What a window of a run keeps of the entities inside a record, by their
// place in its list: values by place and sets of places. Of tracestat's
// lists of 20, fixed arrays and a 32-bit mask, so that a batch of them
// never allocates; of wider lists, room for those inside alone, so that a
// batch, of which an automatic warm-up keeps thousands, takes the room of
// the entities it holds and not of the lists' capacity.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/entity_list.h"

namespace tracestat {

template <class List>
struct PlacesOf;

template <>
struct PlacesOf<EntityList> {
  // A place in a list, or -1 for none.
  using Origin = std::int8_t;

  // A value for each place: every place of the list is always there.
  template <class T>
  class Array {
   public:
    // Makes places 0 to n - 1 valid: they always are.
    void resize(std::size_t) {}
    T& operator[](std::size_t place) { return items_[place]; }
    const T& operator[](std::size_t place) const { return items_[place]; }

   private:
    std::array<T, EntityList::kCapacity> items_{};
  };

  class Mask {
   public:
    void set(std::size_t place) { bits_ |= 1u << place; }
    bool test(std::size_t place) const { return (bits_ >> place & 1u) != 0; }
    int count() const { return std::popcount(bits_); }
    void clear() { bits_ = 0; }
    // Calls visit(place) for each place in this mask and in other.
    template <class Visit>
    void forEachAlso(const Mask& other, Visit visit) const {
      for (std::uint32_t mask = bits_ & other.bits_; mask != 0; mask &= mask - 1) {
        visit(static_cast<std::size_t>(std::countr_zero(mask)));
      }
    }
    template <class Visit>
    void forEach(Visit visit) const {
      forEachAlso(*this, visit);
    }

   private:
    static_assert(EntityList::kCapacity <= 32);
    std::uint32_t bits_ = 0;
  };
};

template <>
struct PlacesOf<WideEntityList> {
  using Origin = std::int32_t;

  // Resized to the places inside.
  template <class T>
  using Array = std::vector<T>;

  // Words up to the highest place set.
  class Mask {
   public:
    void set(std::size_t place) {
      const std::size_t word = place / 64;
      if (word >= words_.size()) {
        words_.resize(word + 1);
      }
      words_[word] |= std::uint64_t{1} << (place % 64);
    }
    bool test(std::size_t place) const {
      const std::size_t word = place / 64;
      return word < words_.size() && (words_[word] >> (place % 64) & 1u) != 0;
    }
    int count() const {
      int n = 0;
      for (const std::uint64_t word : words_) {
        n += std::popcount(word);
      }
      return n;
    }
    void clear() { words_.clear(); }
    template <class Visit>
    void forEachAlso(const Mask& other, Visit visit) const {
      const std::size_t words = std::min(words_.size(), other.words_.size());
      for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t mask = words_[w] & other.words_[w]; mask != 0; mask &= mask - 1) {
          visit(w * 64 + static_cast<std::size_t>(std::countr_zero(mask)));
        }
      }
    }
    template <class Visit>
    void forEach(Visit visit) const {
      forEachAlso(*this, visit);
    }

   private:
    std::vector<std::uint64_t> words_;
  };
};

}  // namespace tracestat

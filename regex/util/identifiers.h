// The 32-bit identifiers of the regex engines: `PatternID` (a pattern of a
// regex built from several), `StateID` (an NFA or DFA state) and `SmallIndex`
// (capture groups, slots and other counts under the same bound).
//
// All three share one bound: the largest valid value is 2,147,483,646
// (0x7FFFFFFE) and the limit, the number of valid values, 2,147,483,647.
// Builders check their counts against it once, with error values, before any
// search runs, so the engines index with these identifiers without further
// tests. The three are distinct types of one template, so a state can never
// be passed where a pattern is expected.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/result.h"

namespace zk::regex::util {

// The failure of converting a value above 2,147,483,646 to a `SmallIndex`.
struct SmallIndexError {
  std::uint64_t attempted = 0;

  // "SmallIndexError { attempted: N }".
  std::string debug() const;
  void append_debug(std::string& out) const;
  bool operator==(const SmallIndexError&) const = default;
};

// The failure of converting a value above 2,147,483,646 to a `PatternID`.
struct PatternIDError {
  SmallIndexError err;

  std::uint64_t attempted() const { return err.attempted; }
  // "PatternIDError(SmallIndexError { attempted: N })".
  std::string debug() const;
  void append_debug(std::string& out) const;
  bool operator==(const PatternIDError&) const = default;
};

// The failure of converting a value above 2,147,483,646 to a `StateID`.
struct StateIDError {
  SmallIndexError err;

  std::uint64_t attempted() const { return err.attempted; }
  // "StateIDError(SmallIndexError { attempted: N })".
  std::string debug() const;
  void append_debug(std::string& out) const;
  bool operator==(const StateIDError&) const = default;
};

enum class IdKind : std::uint8_t { Small, Pattern, State };

namespace detail {

template <IdKind K>
struct IdTraits;
template <>
struct IdTraits<IdKind::Small> {
  using Error = SmallIndexError;
  static constexpr const char* kName = "SmallIndex";
  static Error error(std::uint64_t attempted) { return SmallIndexError{attempted}; }
};
template <>
struct IdTraits<IdKind::Pattern> {
  using Error = PatternIDError;
  static constexpr const char* kName = "PatternID";
  static Error error(std::uint64_t attempted) { return PatternIDError{{attempted}}; }
};
template <>
struct IdTraits<IdKind::State> {
  using Error = StateIDError;
  static constexpr const char* kName = "StateID";
  static Error error(std::uint64_t attempted) { return StateIDError{{attempted}}; }
};

// The stops of the identifiers (one copy for all three types).
[[noreturn]] void fatal_id_conversion(const std::string& error_debug);
[[noreturn]] void fatal_id_iterator(const char* type_name, std::uint64_t len);
void append_id_debug(std::string& out, const char* type_name, std::uint32_t value);

}  // namespace detail

// A 32-bit identifier of kind K, at most 2,147,483,646.
template <IdKind K>
class Id {
 public:
  using Error = typename detail::IdTraits<K>::Error;

  // The largest valid value.
  static constexpr std::uint32_t kMax = 0x7FFFFFFE;
  // The number of valid values: counts of identifiers are at most this.
  static constexpr std::size_t kLimit = 0x7FFFFFFF;

  // The identifier 0.
  constexpr Id() = default;

  // `value` as an identifier, or the error when it exceeds `kMax`.
  static platform::Result<Id, Error> new_(std::size_t value) {
    if (value > kMax) return platform::make_err(detail::IdTraits<K>::error(value));
    return Id(static_cast<std::uint32_t>(value));
  }
  // `value` as an identifier; the caller guarantees it is at most `kMax`.
  static constexpr Id new_unchecked(std::size_t value) { return Id(static_cast<std::uint32_t>(value)); }
  // `value` as an identifier; a value above `kMax` is a broken invariant
  // and stops the program.
  static Id must(std::size_t value) {
    if (value > kMax) detail::fatal_id_conversion(detail::IdTraits<K>::error(value).debug());
    return Id(static_cast<std::uint32_t>(value));
  }
  static constexpr Id zero() { return Id(); }
  static constexpr Id max() { return Id(kMax); }

  constexpr std::size_t as_usize() const { return value_; }
  constexpr std::uint32_t as_u32() const { return value_; }
  constexpr std::uint64_t as_u64() const { return value_; }
  // The value plus one, as a machine-size count.
  constexpr std::size_t one_more() const { return std::size_t{value_} + 1; }

  // The identifiers 0 to len - 1 in increasing order. A `len` above `kLimit`
  // stops the program ("cannot create iterator for PatternID when number of
  // elements exceed 2147483647").
  class Range {
   public:
    class Iterator {
     public:
      constexpr explicit Iterator(std::uint32_t value) : value_(value) {}
      constexpr Id operator*() const { return Id(value_); }
      constexpr Iterator& operator++() {
        ++value_;
        return *this;
      }
      constexpr bool operator==(const Iterator&) const = default;

     private:
      std::uint32_t value_;
    };
    constexpr explicit Range(std::uint32_t len) : len_(len) {}
    constexpr Iterator begin() const { return Iterator(0); }
    constexpr Iterator end() const { return Iterator(len_); }

   private:
    std::uint32_t len_;
  };
  static Range iter(std::size_t len)
    requires(K != IdKind::Small)
  {
    if (len > kLimit) detail::fatal_id_iterator(detail::IdTraits<K>::kName, len);
    return Range(static_cast<std::uint32_t>(len));
  }

  // "PatternID(3)", "StateID(3)", "SmallIndex(3)".
  std::string debug() const {
    std::string out;
    append_debug(out);
    return out;
  }
  void append_debug(std::string& out) const { detail::append_id_debug(out, detail::IdTraits<K>::kName, value_); }

  constexpr auto operator<=>(const Id&) const = default;

 private:
  constexpr explicit Id(std::uint32_t value) : value_(value) {}

  std::uint32_t value_ = 0;
};

using SmallIndex = Id<IdKind::Small>;
using PatternID = Id<IdKind::Pattern>;
using StateID = Id<IdKind::State>;

}  // namespace zk::regex::util

template <zk::regex::util::IdKind K>
struct std::hash<zk::regex::util::Id<K>> {
  std::size_t operator()(zk::regex::util::Id<K> id) const noexcept { return std::hash<std::uint32_t>{}(id.as_u32()); }
};

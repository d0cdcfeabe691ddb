// What parsing the command line ends with: an argument record to run, a
// special mode (help or version) that replaces the run, or an error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/flags/low_args.h"
#include "core/high_args.h"
#include "platform/error.h"
#include "platform/fatal.h"

namespace zk::core {

// One of three: the record `Record`, a special mode, or an error.
template <typename Record>
class Outcome {
 public:
  enum class Kind : std::uint8_t { Args, Special, Error };

  static Outcome of_args(Record args) { return Outcome(std::in_place_index<0>, std::move(args)); }
  static Outcome of_special(flags::SpecialMode mode) { return Outcome(std::in_place_index<1>, mode); }
  static Outcome of_error(platform::Error error) { return Outcome(std::in_place_index<2>, std::move(error)); }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }

  // The held alternative; asking for another one stops the program.
  Record& args() { return *slot<0>("args"); }
  flags::SpecialMode special() const { return *slot<1>("special mode"); }
  platform::Error& error() { return *slot<2>("error"); }

 private:
  template <std::size_t I, typename... Values>
  explicit Outcome(std::in_place_index_t<I> index, Values&&... values)
      : storage_(index, std::forward<Values>(values)...) {}

  template <std::size_t I>
  auto* slot(const char* what) {
    auto* held = std::get_if<I>(&storage_);
    if (held == nullptr) platform::fatal_internal_error(std::string("parse outcome holds no ") + what);
    return held;
  }
  template <std::size_t I>
  const auto* slot(const char* what) const {
    const auto* held = std::get_if<I>(&storage_);
    if (held == nullptr) platform::fatal_internal_error(std::string("parse outcome holds no ") + what);
    return held;
  }

  std::variant<Record, flags::SpecialMode, platform::Error> storage_;
};

// The outcome of the low-level phase: the record as the flags left it.
using LowLevelOutcome = Outcome<flags::LowLevelArgs>;
// What `run` receives.
using ParseOutcome = Outcome<HighLevelArgs>;

}  // namespace zk::core

// What the flag parser hands to a flag's update handler: a switch (true for
// the flag's name, short letter or alias; false for its negation) or the
// value taken from the arguments, as the operating system delivered it.
#pragma once

#include <string>
#include <utility>

namespace zk::core::flags {

// An argument as the operating system delivered it: on POSIX, its bytes.
using OsString = std::string;

class FlagValue {
 public:
  // A switch given by name (true) or by negation (false).
  static FlagValue make_switch(bool on) { return FlagValue(true, on, {}); }
  // The value of a flag that takes one.
  static FlagValue make_value(OsString value) { return FlagValue(false, false, std::move(value)); }

  bool is_switch() const { return is_switch_; }
  // The switch's state; false for a value.
  bool switch_on() const { return switch_on_; }
  // The value; empty for a switch.
  const OsString& value() const { return value_; }
  OsString take_value() && { return std::move(value_); }

 private:
  FlagValue(bool is_switch, bool on, OsString value)
      : is_switch_(is_switch), switch_on_(on), value_(std::move(value)) {}

  bool is_switch_;
  bool switch_on_;
  OsString value_;
};

}  // namespace zk::core::flags

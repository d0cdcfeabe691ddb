// One command-line flag: its names, documentation, help section, completion
// kind and update handler, as constant data.
//
// Every flag is one `Flag` value in the flag table (flag_table.h), built at
// compile time and never changed. The operations below are, in order, the
// thirteen every consumer uses: the parser builds its name lookup from the
// names and calls `apply_value`; help, manual and completions read the rest.
// A flag takes no value exactly when it has no value placeholder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/flags/flag_value.h"
#include "core/flags/low_args.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core::flags {

// The help section a flag is listed in, in section order.
enum class HelpCategory : std::uint8_t { Input, Search, Filter, Output, OutputModes, Logging, OtherBehaviors };

// The section's name in the help and manual templates: "input", "search",
// "filter", "output", "output-modes", "logging", "other-behaviors".
std::string_view help_category_name(HelpCategory category);

// What shell completion offers for a flag's value.
enum class CompletionKind : std::uint8_t { Other, Filename, Executable, Filetype, Encoding };

using ApplyResult = platform::Result<void, platform::Error>;

// A flag's update handler: records one occurrence in the record, or fails
// with a displayable error (the record then holds what it held before).
// A value of the wrong shape is a broken invariant of the parser and stops
// the program.
using ApplyFn = ApplyResult (*)(FlagValue value, LowLevelArgs& args);

class Flag {
 public:
  struct Properties {
    std::string_view type_name;
    std::string_view long_name;
    char short_name = '\0';  // '\0' for none
    std::span<const std::string_view> aliases;
    std::string_view negation;     // empty for none
    std::string_view placeholder;  // empty for a switch
    HelpCategory category = HelpCategory::Input;
    std::span<const std::string_view> choices;
    CompletionKind completion = CompletionKind::Other;
    ApplyFn apply = nullptr;
  };

  constexpr explicit Flag(const Properties& properties) : p_(properties) {}
  // `flag` with its summary line and long description.
  constexpr Flag(const Flag& flag, std::string_view summary, std::string_view description)
      : p_(flag.p_), summary_(summary), description_(description) {}

  // 1. The flag type's name, as in "AfterContext", and nothing else.
  std::string debug() const { return std::string(p_.type_name); }
  void append_debug(std::string& out) const { out += p_.type_name; }
  // 2. True when the flag takes no value.
  constexpr bool is_boolean_switch() const { return p_.placeholder.empty(); }
  // 3. The one-byte short name used as -X, if any.
  constexpr std::optional<char> short_letter() const {
    return p_.short_name == '\0' ? std::nullopt : std::optional<char>(p_.short_name);
  }
  // 4. The long name, without "--".
  constexpr std::string_view long_form() const { return p_.long_name; }
  // 5. Further long names meaning the same flag (usually none).
  constexpr std::span<const std::string_view> alias_list() const { return p_.aliases; }
  // 6. The long name that turns the flag off or back to its default, if any.
  constexpr std::optional<std::string_view> negation_form() const {
    return p_.negation.empty() ? std::nullopt : std::optional<std::string_view>(p_.negation);
  }
  // 7. The value's name in documentation; present exactly for value flags.
  constexpr std::optional<std::string_view> value_placeholder() const {
    return p_.placeholder.empty() ? std::nullopt : std::optional<std::string_view>(p_.placeholder);
  }
  // 8. The help section.
  constexpr HelpCategory help_category() const { return p_.category; }
  // 9. The one-line description of the short help and the completions.
  constexpr std::string_view summary_line() const { return summary_; }
  // 10. The long description in the roff-like markup, beginning and ending
  // with a newline.
  constexpr std::string_view long_description() const { return description_; }
  // 11. The accepted values when they are a fixed set; empty otherwise.
  constexpr std::span<const std::string_view> allowed_values() const { return p_.choices; }
  // 12. What completion offers for the value.
  constexpr CompletionKind completion_kind() const { return p_.completion; }
  // 13. Records one occurrence of the flag in `args`.
  ApplyResult apply_value(FlagValue value, LowLevelArgs& args) const { return p_.apply(std::move(value), args); }

 private:
  Properties p_;
  std::string_view summary_;
  std::string_view description_;
};

}  // namespace zk::core::flags

// The value-shape checks shared by every update handler.

#include "core/flags/handlers.h"

#include <string>

#include "platform/fatal.h"

namespace zk::core::flags::handlers {

void unreachable(std::string_view condition) {
  std::string message = "entered unreachable code: ";
  message += condition;
  // This call must not return: the function is declared [[noreturn]], and the shape checks below
  // have no fallback path after it.
  platform::fatal_internal_error(message);
}

bool switch_state(const FlagValue& value) {
  // Checked first because switch_on() is also false for a value, which would otherwise pass as a
  // negation.
  if (!value.is_switch()) unreachable("got flag value but expected switch");
  return value.switch_on();
}

void expect_enabled(const FlagValue& value, std::string_view negation_message) {
  if (!switch_state(value)) unreachable(negation_message);
}

OsString value_of(FlagValue&& value) {
  // An empty string cannot reveal a switch, since a flag's value may itself be empty.
  if (value.is_switch()) unreachable("got switch but expected flag value");
  return std::move(value).take_value();
}

ApplyResult append_text(FlagValue value, std::vector<std::string>& list) {
  auto text = convert_text(value_of(std::move(value)));
  // Returning before the push leaves the list untouched on bad text.
  if (!text.ok()) return std::move(text).take_error();
  list.push_back(std::move(text.value()));
  return done();
}

ApplyResult store_number(FlagValue value, std::optional<std::uint64_t>& field, bool zero_is_absent) {
  auto number = parse_number_value(value_of(std::move(value)));
  if (!number.ok()) return std::move(number).take_error();
  // With zero_is_absent, 5 followed by 0 clears the earlier 5; without it, the field holds 0.
  if (zero_is_absent && number.value() == 0) {
    field.reset();
  } else {
    field = number.value();
  }
  return done();
}

ApplyResult store_size(FlagValue value, std::optional<std::uint64_t>& field) {
  auto size = parse_size_value(value_of(std::move(value)));
  if (!size.ok()) return std::move(size).take_error();
  // A parsed size of 0 is stored as present, not cleared.
  field = size.value();
  return done();
}

platform::Error unrecognized_choice(const std::string& text) {
  return platform::Error("choice '" + text + "' is unrecognized");
}

}  // namespace zk::core::flags::handlers

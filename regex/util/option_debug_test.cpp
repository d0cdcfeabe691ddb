// The debug form of an option that may be unset, over plain, nested and
// member-formatted values.
#include "regex/util/option_debug.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace zk::regex::util {
namespace {

void append_count(std::string& out, std::size_t value) { out += std::to_string(value); }

// Has the shape append_debug_option needs for its callback, so one option's form can be written
// inside another's.
void append_limit(std::string& out, const std::optional<std::size_t>& value) {
  append_debug_option(out, value, append_count);
}

// For 4096 the outer call writes "Some(", append_limit adds "Some(4096)" and the outer call closes
// with ")".
std::string limit_text(const std::optional<std::optional<std::size_t>>& value) {
  std::string out = "limit: ";
  append_debug_option(out, value, append_limit);
  return out;
}

TEST(OptionDebug, Table) {
  struct Case {
    const char* name;
    std::optional<std::optional<std::size_t>> value;
    const char* want;
  };
  // An empty inner option still makes the outer one set, so the first two rows differ. The zero
  // row shows that a set 0 is not taken for unset.
  const Case cases[] = {
      {"unset", std::nullopt, "limit: None"},
      {"set to none", std::optional<std::size_t>(), "limit: Some(None)"},
      {"set to zero", std::optional<std::size_t>(0), "limit: Some(Some(0))"},
      {"set to a count", std::optional<std::size_t>(4096), "limit: Some(Some(4096))"},
  };
  for (const Case& c : cases) EXPECT_EQ(limit_text(c.value), c.want) << c.name;
}

// A set false must print as a value, behind the text already in the string.
TEST(OptionDebug, AppendsToWhatIsThere) {
  std::string out = "flag: ";
  append_debug_option(out, std::optional<bool>(false), [](std::string& o, bool yes) { o += yes ? "true" : "false"; });
  EXPECT_EQ(out, "flag: Some(false)");
}

}  // namespace
}  // namespace zk::regex::util

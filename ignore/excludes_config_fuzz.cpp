// Fuzzes the reader of git configuration texts for core.excludesFile: any
// bytes must parse without a crash, and a value found must survive home
// expansion with its bytes after a leading "~" kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ignore/global_excludes.h"
#include "platform/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> value = zk::ignore::parse_excludes_file(text);
  if (!value.has_value()) return 0;
  const std::string expanded = zk::ignore::expand_home(*value, std::string("/home"));
  const bool expands = *value == "~" || value->starts_with("~/");
  if (expands ? expanded != "/home" + value->substr(1) : expanded != *value) {
    zk::platform::fatal_internal_error("home expansion changed more than a leading ~");
  }
  return 0;
}

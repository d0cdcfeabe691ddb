// Fuzz target: colour rules. Any text parses to a rule or to an error with a
// non-empty message; an accepted rule folds into printer colours, and its
// spec's escape bytes fit their bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "printer/color.h"
#include "printer/color_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto rule = zk::printer::ColorSpecRule::parse(text);
  if (!rule.ok()) {
    if (rule.error().display().empty() || rule.error().debug().empty()) {
      std::fprintf(stderr, "empty error text for a rule of %zu bytes\n", size);
      std::abort();
    }
    return 0;
  }
  auto rules = zk::printer::default_color_rules();
  rules.push_back(rule.value());
  const auto colors = zk::printer::PrinterColors::from_rules(rules);
  std::string bytes;
  zk::printer::append_color_sequence(colors.of(rule.value().target()), bytes);
  if (bytes.size() > zk::printer::kMaxColorSequenceLength) std::abort();
  return 0;
}

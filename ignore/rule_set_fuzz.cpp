// Fuzzes the ignore-file reader and the rule set: the bytes before the first
// NUL are read as an ignore file (in pieces, so lines cross reads), and each
// NUL-separated piece after it is a path matched against the built set,
// as a directory and as a file. Nothing may crash, and every verdict must
// name a rule of the set that agrees with it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ignore/rule_set.h"
#include "platform/fatal.h"
#include "platform/testing/chunked_reader.h"

namespace {

using zk::ignore::IgnoreRuleSet;
using zk::ignore::IgnoreRuleSetBuilder;
using zk::ignore::RuleVerdict;

void check(bool condition, const char* what) {
  if (!condition) zk::platform::fatal_internal_error(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view file = input.substr(0, split);
  std::string_view paths = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  IgnoreRuleSetBuilder builder("root");
  zk::platform::testing::ChunkedReader reader(file, 7, size);
  (void)builder.add_from_reader("fuzz/.gitignore", reader);
  zk::platform::Result<IgnoreRuleSet, zk::ignore::IgnoreError> built = builder.build();
  if (!built.ok()) return 0;
  const IgnoreRuleSet& set = built.value();
  check(set.rules().size() == set.ignore_count() + set.whitelist_count(), "rule counts do not add up");

  while (!paths.empty()) {
    const std::size_t end = paths.find('\0');
    const std::string_view path = paths.substr(0, end);
    paths = end == std::string_view::npos ? std::string_view() : paths.substr(end + 1);
    const std::string_view stripped = set.strip_root(path);
    check(stripped.size() <= path.size(), "stripping made a path longer");
    for (bool is_dir : {false, true}) {
      const RuleVerdict verdict = set.matched_stripped(stripped, is_dir);
      if (verdict.is_none()) continue;
      const auto* rule = verdict.decider();
      check(rule >= set.rules().data() && rule < set.rules().data() + set.rules().size(), "verdict names no rule");
      check(rule->is_whitelist == verdict.is_whitelist(), "verdict disagrees with its rule");
      check(is_dir || !rule->is_only_dir, "a directory rule decided for a file");
    }
  }
  return 0;
}

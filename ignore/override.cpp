// Override globs: the rule set's verdict inverted, and files no glob
// matches excluded once a plain glob exists.
#include "ignore/override.h"

#include <utility>

namespace zk::ignore {

RuleVerdict OverrideGlobs::matched(std::string_view path, bool is_dir) const {
  if (set_.is_empty()) return RuleVerdict::none();
  const RuleVerdict verdict = set_.matched_stripped(set_.strip_root(path), is_dir).inverted();
  if (verdict.is_none() && set_.ignore_count() > 0 && !is_dir) return RuleVerdict::ignore(nullptr);
  return verdict;
}

platform::Result<OverrideGlobs, IgnoreError> OverrideGlobsBuilder::build() const {
  platform::Result<IgnoreRuleSet, IgnoreError> built = builder_.build();
  if (!built.ok()) return std::move(built).take_error();
  return OverrideGlobs(std::move(built).value());
}

}  // namespace zk::ignore

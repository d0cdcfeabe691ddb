// The globs of --glob, --iglob and --pre-glob: a rule set read inverted.
//
// What the rule set calls ignored is wanted here and what it whitelists is
// excluded: a plain glob includes what it matches, a "!" glob excludes it,
// and as soon as one plain glob exists every file that no glob matches is
// excluded. Directories that no glob matches stay undecided, so a walk
// still descends into them. Immutable once built; shared by all threads.
#pragma once

#include <cstdint>
#include <string_view>

#include "ignore/error.h"
#include "ignore/rule_set.h"
#include "platform/result.h"

namespace zk::ignore {

class OverrideGlobs {
 public:
  // The set without globs: every answer is None.
  static OverrideGlobs empty() { return OverrideGlobs(IgnoreRuleSet::empty()); }

  bool is_empty() const { return set_.is_empty(); }
  // The verdict for an entry: Whitelist when a plain glob decides, Ignore
  // when a "!" glob decides or, for a file, when no glob matches although a
  // plain glob exists (then without a deciding rule), else None.
  RuleVerdict matched(std::string_view path, bool is_dir) const;
  // `matched` for an entry that is not a directory.
  RuleVerdict matched_file(std::string_view path) const { return matched(path, false); }

  // The rule set underneath: its root and counts of plain and "!" globs.
  const IgnoreRuleSet& rule_set() const { return set_; }
  std::uint64_t ignore_count() const { return set_.ignore_count(); }
  std::uint64_t whitelist_count() const { return set_.whitelist_count(); }

 private:
  friend class OverrideGlobsBuilder;
  explicit OverrideGlobs(IgnoreRuleSet set) : set_(std::move(set)) {}

  IgnoreRuleSet set_;
};

class OverrideGlobsBuilder {
 public:
  // A builder for globs relative to `root`, case-sensitive, where a "["
  // without "]" is an error.
  explicit OverrideGlobsBuilder(std::string_view root) : builder_(root) { builder_.set_allow_unclosed_class(false); }

  // Globs added after this call match names whatever their letter case.
  void set_case_insensitive(bool yes) { builder_.set_case_insensitive(yes); }
  // Adds one glob in ignore-file line syntax; a glob that does not compile
  // gives `Glob` with the glob text.
  platform::Result<void, IgnoreError> add(std::string_view glob) { return builder_.add_line(std::nullopt, glob); }
  // The compiled globs, or the error of building their glob set.
  platform::Result<OverrideGlobs, IgnoreError> build() const;

 private:
  IgnoreRuleSetBuilder builder_;
};

}  // namespace zk::ignore

// Rules in gitignore line syntax compiled into one glob set.
//
// Each accepted line becomes one glob (matched at any depth unless it holds
// a "/", tied to the root by a leading "/", limited to directories by a
// trailing "/", re-including with a leading "!"), and all of a set's globs
// are matched in one pass of a `MultiGlob`. The last matching rule decides;
// a directory-only rule is passed over for anything that is not a directory.
// Lines are byte strings: a line in another encoding than UTF-8 compiles as
// it is, its invalid bytes one-byte literals, like any other line.
//
// A built set is immutable and shared by all walker threads without locks;
// the only shared mutable part is the pool of glob-index lists, which hands
// each thread its own list, so matching allocates nothing once warm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "glob/multi_glob.h"
#include "ignore/error.h"
#include "ignore/match_verdict.h"
#include "platform/reader.h"
#include "platform/result.h"
#include "regex/util/pool.h"

namespace zk::ignore {

// One accepted line.
struct IgnoreRule {
  // The file the line came from; none for lines added directly.
  std::optional<std::string> source_path;
  // The line after trailing white space is trimmed, escapes and "!" kept.
  std::string source_text;
  // The line's number in its file, from 1; 0 for lines added directly.
  std::uint64_t line_number = 0;
  // The glob text that was compiled.
  std::string glob_text;
  bool is_whitelist = false;
  bool is_only_dir = false;
};

using RuleVerdict = MatchVerdict<IgnoreRule>;

class IgnoreRuleSet {
 public:
  // The set with no rules: it matches nothing.
  static IgnoreRuleSet empty();

  // Whether the set holds no globs.
  bool is_empty() const { return glob_set_.is_empty(); }
  // The path the rules are relative to.
  const std::string& root() const { return root_; }
  const std::vector<IgnoreRule>& rules() const { return *rules_; }
  std::uint64_t ignore_count() const { return ignore_count_; }
  std::uint64_t whitelist_count() const { return whitelist_count_; }

  // `path` made relative to the root: without a leading "./", and without
  // the root and the "/" after it when it begins with the root (a bare file
  // name is left as it is). A view into `path`.
  std::string_view strip_root(std::string_view path) const;
  // The verdict of the last rule matching `path` (prepared by strip_root);
  // rules for directories only are passed over unless `is_dir`.
  RuleVerdict matched_stripped(std::string_view path, bool is_dir) const;

 private:
  friend class IgnoreRuleSetBuilder;
  using IndexList = std::vector<std::size_t>;
  using IndexPool = regex::util::Pool<IndexList, IndexList (*)()>;

  IgnoreRuleSet() = default;

  // Copies of a set share everything but the root: all immutable but the
  // pool.
  glob::MultiGlob glob_set_;
  std::string root_;
  std::shared_ptr<const std::vector<IgnoreRule>> rules_;
  std::uint64_t ignore_count_ = 0;
  std::uint64_t whitelist_count_ = 0;
  std::shared_ptr<IndexPool> match_buffers_;
};

// The rules of the global git excludes file and the problem met building
// them, if any.
struct GlobalRuleSet {
  IgnoreRuleSet rules;
  std::optional<IgnoreError> error;
};

class IgnoreRuleSetBuilder {
 public:
  // A builder for rules relative to `root` (without a leading "./").
  explicit IgnoreRuleSetBuilder(std::string_view root);

  // Each line is compiled with the switches in force when it is added.
  void set_case_insensitive(bool yes) { case_insensitive_ = yes; }
  void set_allow_unclosed_class(bool yes) { allow_unclosed_class_ = yes; }

  // Parses and compiles one line, number `line_number` of its file (0: none).
  // Comments, blank lines and lines left empty once "!", "/" and a trailing
  // "/" are removed add nothing and succeed; a glob that does not compile
  // gives `Glob` with the line.
  platform::Result<void, IgnoreError> add_line(std::optional<std::string_view> source_path, std::string_view line,
                                               std::uint64_t line_number = 0);
  // Reads the file at `path` line by line into the builder; every problem,
  // with the path and line number, in one optional error. Lines around a
  // bad one are still added.
  std::optional<IgnoreError> add_file(std::string_view path);
  // The same over any reader; `path` names the lines' source (empty: none).
  template <platform::ByteReader Reader>
  std::optional<IgnoreError> add_from_reader(std::string_view path, Reader& reader);

  // The compiled set (the empty set without rules), or `Glob` without a
  // glob when the glob set cannot be built. The builder is left as it is.
  platform::Result<IgnoreRuleSet, IgnoreError> build() const;
  // The rules of this builder and of the global git excludes file (a copy
  // reads it), rooted at this builder's root: the empty set when there is
  // no such regular file. Problems opening or reading it are dropped; bad
  // lines and a failed build come in `error`.
  GlobalRuleSet build_global() const;
  // The same with the global excludes file at `path` (none: no file), as
  // `global_excludes_path` gives it or resolved by the caller.
  GlobalRuleSet build_global_from(const std::optional<std::string>& path) const;

  const std::string& root() const { return root_; }
  const std::vector<IgnoreRule>& rules() const { return rules_; }

 private:
  // Splits what `read` delivers into lines and adds each one.
  class LineSplitter;

  glob::MultiGlobBuilder glob_builder_;
  std::string root_;
  std::vector<IgnoreRule> rules_;
  bool case_insensitive_ = false;
  bool allow_unclosed_class_ = true;
};

// Gathers lines from 8 KiB reads: a line ends at "\n", which is removed
// with one "\r" before it; a UTF-8 byte-order mark is removed from line 1.
class IgnoreRuleSetBuilder::LineSplitter {
 public:
  LineSplitter(IgnoreRuleSetBuilder& builder, std::string_view path) : builder_(builder), path_(path) {}
  // Adds every complete line of `bytes`.
  void feed(std::string_view bytes);
  // Adds the last line when it has no "\n", and hands on the errors.
  std::optional<IgnoreError> finish() &&;
  // Records a failed read of the current line.
  void fail(platform::IoError error);

 private:
  void add(std::string_view line);

  IgnoreRuleSetBuilder& builder_;
  std::string_view path_;
  std::string pending_;
  std::uint64_t line_number_ = 0;
  bool failed_ = false;
  PartialErrorList errors_;
};

template <platform::ByteReader Reader>
std::optional<IgnoreError> IgnoreRuleSetBuilder::add_from_reader(std::string_view path, Reader& reader) {
  LineSplitter splitter(*this, path);
  char buffer[8192];
  for (;;) {
    platform::Result<std::size_t, platform::IoError> read = reader.read(std::span<char>(buffer, sizeof buffer));
    if (!read.ok()) {
      splitter.fail(std::move(read).error());
      break;
    }
    if (read.value() == 0) break;
    splitter.feed(std::string_view(buffer, read.value()));
  }
  return std::move(splitter).finish();
}

}  // namespace zk::ignore

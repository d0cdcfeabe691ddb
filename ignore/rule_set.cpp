// Ignore lines rewritten into globs step by step, ignore files split into
// lines from 8 KiB reads, paths made relative to the root by components,
// and the last matching rule picked from the glob set's ascending indices.
#include "ignore/rule_set.h"

#include <utility>

#include "glob/pattern.h"
#include "platform/file.h"

namespace zk::ignore {
namespace {

// The length of the Unicode White_Space character that ends `text`, 0 when
// it ends in none. Only a complete UTF-8 sequence counts, so a stray byte of
// another encoding is never taken for white space.
std::size_t trailing_white_space_length(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0) return 0;
  const auto at = [&](std::size_t from_end) { return static_cast<unsigned char>(text[n - from_end]); };
  const unsigned char last = at(1);
  if (last == ' ' || (last >= '\t' && last <= '\r')) return 1;
  if (n >= 2 && at(2) == 0xC2 && (last == 0x85 || last == 0xA0)) return 2;
  if (n >= 3) {
    const unsigned char first = at(3), middle = at(2);
    if (first == 0xE1 && middle == 0x9A && last == 0x80) return 3;  // U+1680
    if (first == 0xE2 && middle == 0x80 &&
        (last <= 0x8A ? last >= 0x80 : last == 0xA8 || last == 0xA9 || last == 0xAF)) {
      return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (first == 0xE2 && middle == 0x81 && last == 0x9F) return 3;  // U+205F
    if (first == 0xE3 && middle == 0x80 && last == 0x80) return 3;  // U+3000
  }
  return 0;
}

// `line` without its trailing white space. A character escaped by a
// backslash is never trimmed, so "foo\  " keeps its escaped space and ends
// as "foo\ " (a backslash that is itself escaped escapes nothing).
std::string_view trim_trailing_white_space(std::string_view line) {
  std::size_t keep = 0;  // bytes up to the end of the last escape
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      keep = i + 1;
    }
  }
  while (line.size() > keep) {
    const std::size_t length = trailing_white_space_length(line);
    if (length == 0 || line.size() - length < keep) break;
    line.remove_suffix(length);
  }
  return line;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// `path` without a first component that is the current directory: "./a"
// and ".//a" give "a", "." gives "".
std::string_view without_current_dir(std::string_view path) {
  if (path == ".") return {};
  if (!starts_with(path, "./")) return path;
  path.remove_prefix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

// Whether `path` is one component: no "/" but trailing ones, not absolute.
bool is_bare_file_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return !path.empty() && path.find('/') == std::string_view::npos;
}

// When `path` begins with the components of `root`, the rest of `path`
// after them; none otherwise. Components are split at "/" only; empty ones
// (repeated "/") do not count.
std::optional<std::string_view> strip_components(std::string_view root, std::string_view path) {
  std::size_t r = 0, p = 0;
  // An absolute root matches only an absolute path, a relative root only a
  // relative one; the empty root begins every path.
  const bool absolute_root = !root.empty() && root.front() == '/';
  const bool absolute_path = !path.empty() && path.front() == '/';
  if (!root.empty() && absolute_root != absolute_path) return std::nullopt;
  for (;;) {
    while (r < root.size() && root[r] == '/') ++r;
    if (r == root.size()) return path.substr(p);
    while (p < path.size() && path[p] == '/') ++p;
    const std::size_t r_end = std::min(root.find('/', r), root.size());
    const std::size_t p_end = std::min(path.find('/', p), path.size());
    if (root.substr(r, r_end - r) != path.substr(p, p_end - p)) return std::nullopt;
    r = r_end;
    p = p_end;
  }
}

std::vector<std::size_t> make_index_list() { return {}; }

}  // namespace

IgnoreRuleSet IgnoreRuleSet::empty() {
  IgnoreRuleSet set;
  set.rules_ = std::make_shared<const std::vector<IgnoreRule>>();
  return set;
}

std::string_view IgnoreRuleSet::strip_root(std::string_view path) const {
  path = without_current_dir(path);
  if (root_ != "." && !is_bare_file_name(path)) {
    if (std::optional<std::string_view> rest = strip_components(root_, path)) {
      path = *rest;
      while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    }
  }
  return path;
}

RuleVerdict IgnoreRuleSet::matched_stripped(std::string_view path, bool is_dir) const {
  if (glob_set_.is_empty()) return RuleVerdict::none();
  IndexPool::Guard indices = match_buffers_->get();
  // Paths are matched as the bytes they are: "/" is the only separator.
  const glob::PathCandidate candidate = glob::PathCandidate::new_(path);
  glob_set_.matches_into(candidate, *indices);
  const std::vector<IgnoreRule>& rules = *rules_;
  for (auto it = indices->rbegin(); it != indices->rend(); ++it) {
    const IgnoreRule& rule = rules[*it];
    if (!is_dir && rule.is_only_dir) continue;
    return rule.is_whitelist ? RuleVerdict::whitelist(&rule) : RuleVerdict::ignore(&rule);
  }
  return RuleVerdict::none();
}

IgnoreRuleSetBuilder::IgnoreRuleSetBuilder(std::string_view root) : root_(without_current_dir(root)) {}

platform::Result<void, IgnoreError> IgnoreRuleSetBuilder::add_line(std::optional<std::string_view> source_path,
                                                                   std::string_view line, std::uint64_t line_number) {
  if (starts_with(line, "#")) return {};
  line = trim_trailing_white_space(line);
  if (line.empty()) return {};

  IgnoreRule rule;
  if (source_path) rule.source_path = std::string(*source_path);
  rule.source_text = std::string(line);
  rule.line_number = line_number;
  bool anchored = false;
  if (line.size() >= 2 && (starts_with(line, "\\!") || starts_with(line, "\\#"))) {
    line.remove_prefix(1);
  } else {
    if (starts_with(line, "!")) {
      rule.is_whitelist = true;
      line.remove_prefix(1);
    }
    if (starts_with(line, "/")) {
      line.remove_prefix(1);
      anchored = true;
    }
  }
  if (ends_with(line, "/")) {
    rule.is_only_dir = true;
    line.remove_suffix(1);
    if (ends_with(line, "\\")) line.remove_suffix(1);
  }
  // Nothing left of the name ("!", "/", "\/", "//", ...): such a rule would
  // match every path, or every directory; it names none, so it adds nothing.
  if (line.empty()) return {};

  std::string glob_text;
  if (!anchored && line.find('/') == std::string_view::npos && line != "**") glob_text = "**/";
  glob_text += line;
  if (glob_text.size() >= 3 && ends_with(glob_text, "/**")) glob_text += "/*";

  platform::Result<glob::GlobPattern, glob::GlobError> compiled = glob::GlobPatternBuilder(glob_text)
                                                                      .case_insensitive(case_insensitive_)
                                                                      .literal_separator(true)
                                                                      .backslash_escape(true)
                                                                      .empty_alternates(false)
                                                                      .allow_unclosed_class(allow_unclosed_class_)
                                                                      .build();
  if (!compiled.ok()) {
    return platform::make_err(IgnoreError::glob(rule.source_text, compiled.error().kind().display()));
  }
  rule.glob_text = std::move(glob_text);
  glob_builder_.add(std::move(compiled).value());
  rules_.push_back(std::move(rule));
  return {};
}

std::optional<IgnoreError> IgnoreRuleSetBuilder::add_file(std::string_view path) {
  platform::Result<platform::File, platform::IoError> opened = platform::File::open_read_only(path);
  if (!opened.ok()) return IgnoreError::io(std::move(opened).error()).with_path(path);
  platform::File file = std::move(opened).value();
  return add_from_reader(path, file);
}

void IgnoreRuleSetBuilder::LineSplitter::feed(std::string_view bytes) {
  for (;;) {
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos) break;
    if (pending_.empty()) {
      add(bytes.substr(0, newline));
    } else {
      pending_.append(bytes.substr(0, newline));
      add(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(newline + 1);
  }
  pending_.append(bytes);
}

void IgnoreRuleSetBuilder::LineSplitter::add(std::string_view line) {
  ++line_number_;
  if (ends_with(line, "\r")) line.remove_suffix(1);
  if (line_number_ == 1 && starts_with(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
  platform::Result<void, IgnoreError> added = builder_.add_line(path_, line, line_number_);
  if (!added.ok()) errors_.push(std::move(added).error().at_line(path_, line_number_));
}

void IgnoreRuleSetBuilder::LineSplitter::fail(platform::IoError error) {
  // The line being read is lost with the rest of the file.
  pending_.clear();
  failed_ = true;
  errors_.push(IgnoreError::io(std::move(error)).at_line(path_, line_number_ + 1));
}

std::optional<IgnoreError> IgnoreRuleSetBuilder::LineSplitter::finish() && {
  if (!failed_ && !pending_.empty()) {
    const std::string last = std::move(pending_);
    add(last);
  }
  return std::move(errors_).into_error();
}

platform::Result<IgnoreRuleSet, IgnoreError> IgnoreRuleSetBuilder::build() const {
  if (rules_.empty()) return IgnoreRuleSet::empty();
  IgnoreRuleSet set;
  for (const IgnoreRule& rule : rules_) {
    if (rule.is_whitelist) {
      ++set.whitelist_count_;
    } else {
      ++set.ignore_count_;
    }
  }
  platform::Result<glob::MultiGlob, glob::GlobError> built = glob_builder_.build();
  if (!built.ok()) return platform::make_err(IgnoreError::glob(std::nullopt, built.error().display()));
  set.glob_set_ = std::move(built).value();
  set.root_ = root_;
  set.rules_ = std::make_shared<const std::vector<IgnoreRule>>(rules_);
  set.match_buffers_ =
      std::make_shared<IgnoreRuleSet::IndexPool>(regex::util::default_match_index_pool_capacity(), &make_index_list);
  return set;
}

}  // namespace zk::ignore

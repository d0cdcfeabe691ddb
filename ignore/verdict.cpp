// The one verdict per walk entry: override globs, then the ignore files of
// the entry's directory and every directory above it (category before
// distance), the explicit and global sets, file types, then the hidden rule.
// Reads only immutable data; the absolute path the outer parents match is
// built in a per-thread buffer, so a warm verdict allocates nothing.
#include <string>

#include "ignore/ignore.h"

namespace zk::ignore {
namespace {

// `path` without one leading "." component and the separators after it.
std::string_view without_current_dir(std::string_view path) {
  if (path.size() >= 2 && path[0] == '.' && path[1] == '/') {
    path.remove_prefix(2);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  }
  return path;
}

// `path` without the leading components `prefix`, or none when `prefix`
// is not a component prefix of it.
std::optional<std::string_view> strip_component_prefix(std::string_view prefix, std::string_view path) {
  while (prefix.size() > 1 && prefix.back() == '/') prefix.remove_suffix(1);
  if (!path.starts_with(prefix)) return std::nullopt;
  std::string_view rest = path.substr(prefix.size());
  if (!rest.empty() && rest.front() != '/' && prefix != "/") return std::nullopt;
  return rest;
}

bool is_current_dir_only(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir == ".";
}

std::string_view file_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

RuleVerdict match(const IgnoreRuleSet& rules, std::string_view path, bool is_dir) {
  if (rules.is_empty()) return RuleVerdict::none();
  return rules.matched_stripped(rules.strip_root(path), is_dir);
}

// The result slots of the ignore-file verdict, first filled wins.
struct Slots {
  RuleVerdict custom = RuleVerdict::none();
  RuleVerdict dot_ignore = RuleVerdict::none();
  RuleVerdict gitignore = RuleVerdict::none();
  RuleVerdict exclude = RuleVerdict::none();
  RuleVerdict global = RuleVerdict::none();
  RuleVerdict explicit_set = RuleVerdict::none();

  void fill(RuleVerdict& slot, const IgnoreRuleSet& rules, std::string_view path, bool is_dir) {
    if (slot.is_none() && !rules.is_empty()) slot = match(rules, path, is_dir);
  }
  // Matches `path` against one node's sets; git's rules only inside the
  // repository and below its boundary.
  void visit(const IgnoreNode& node, std::string_view path, bool is_dir, bool git_rules_apply) {
    fill(custom, node.custom_rules(), path, is_dir);
    fill(dot_ignore, node.dot_ignore_rules(), path, is_dir);
    if (git_rules_apply) {
      fill(gitignore, node.gitignore_rules(), path, is_dir);
      fill(exclude, node.exclude_rules(), path, is_dir);
    }
  }
  RuleVerdict first() const {
    for (const RuleVerdict* slot : {&custom, &dot_ignore, &gitignore, &exclude, &global, &explicit_set}) {
      if (!slot->is_none()) return *slot;
    }
    return RuleVerdict::none();
  }
};

// `path`, an entry below the walk directory `walk_dir` (a path as the walk
// names it), relative to that directory.
std::string_view below_walk_dir(std::string_view walk_dir, std::string_view path) {
  if (is_current_dir_only(walk_dir)) return path;
  const std::string_view dir = without_current_dir(walk_dir);
  if (dir.empty()) return path;
  std::string_view rest = strip_component_prefix(dir, path).value_or(path);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return rest;
}

}  // namespace

IgnoreVerdict IgnoreVerdict::from_rule(RuleVerdict verdict, VerdictSource source) {
  IgnoreVerdict result;
  result.code_ = verdict.code();
  result.source_ = source;
  result.rule_ = verdict.decider();
  return result;
}

IgnoreVerdict IgnoreVerdict::from_type(TypeVerdict verdict) {
  IgnoreVerdict result;
  result.code_ = static_cast<Code>(verdict.code());
  result.source_ = VerdictSource::FileType;
  result.type_ = verdict.decider();
  return result;
}

IgnoreVerdict IgnoreVerdict::hidden() {
  IgnoreVerdict result;
  result.code_ = Code::Ignore;
  result.source_ = VerdictSource::HiddenEntry;
  return result;
}

// The global excludes verdict: git anchors the file's patterns at the top
// of the repository, so `path` is matched relative to the nearest directory
// above it that is one; outside every repository, relative to the current
// directory.
RuleVerdict Ignore::global_verdict(std::string_view path, bool is_dir) const {
  const IgnoreTreeData& tree = node_->tree();
  const std::optional<std::string>& excludes = tree.global_excludes_path;
  // Without a file, or with one absolute path whose one set has no rules,
  // no repository top has any either.
  if (!excludes || (excludes->starts_with('/') && tree.global_rules.is_empty())) return RuleVerdict::none();
  const IgnoreNode* walk_dir = nullptr;  // the topmost walk directory passed
  for (const IgnoreNode& node : ancestry()) {
    if (!node.is_global_excludes_root()) {
      if (!node.is_outer_parent()) walk_dir = &node;
      continue;
    }
    const IgnoreRuleSet& rules = node.global_rules();
    if (rules.is_empty()) return RuleVerdict::none();
    if (!node.is_outer_parent()) return rules.matched_stripped(below_walk_dir(node.dir_path(), path), is_dir);
    // Above the walk root: the root's canonical path below the top, then
    // the entry below the root.
    if (canonical_root_ == nullptr) return RuleVerdict::none();
    thread_local std::string relative;
    relative.clear();
    std::string_view root_below_top =
        strip_component_prefix(node.dir_path(), *canonical_root_).value_or(std::string_view());
    while (!root_below_top.empty() && root_below_top.front() == '/') root_below_top.remove_prefix(1);
    relative.append(root_below_top);
    const std::string_view entry = walk_dir == nullptr ? path : below_walk_dir(walk_dir->dir_path(), path);
    if (!relative.empty() && !entry.empty()) relative.push_back('/');
    relative.append(entry);
    return rules.matched_stripped(relative, is_dir);
  }
  return match(tree.global_rules, path, is_dir);
}

RuleVerdict Ignore::ignore_file_verdict(std::string_view path, bool is_dir) const {
  const IgnoreTreeData& tree = node_->tree();
  const IgnoreSettings& settings = tree.settings;
  bool in_repository = !settings.require_repository;
  for (const IgnoreNode& node : ancestry()) {
    if (in_repository) break;
    in_repository = node.marks_repository();
  }

  Slots slots;
  bool boundary_passed = false;
  const IgnoreNode* node = node_.get();
  const IgnoreNode* topmost_walk_dir = nullptr;
  for (; node != nullptr && !node->is_outer_parent(); node = node->parent_node()) {
    slots.visit(*node, path, is_dir, in_repository && !boundary_passed);
    if (node->marks_repository()) boundary_passed = true;
    topmost_walk_dir = node;
  }

  if (settings.use_parent_dirs && canonical_root_ != nullptr && node_->outer_rules_present() && node != nullptr) {
    thread_local std::string absolute;
    absolute.assign(*canonical_root_);
    std::string_view relative = path;
    if (topmost_walk_dir != nullptr && !is_current_dir_only(topmost_walk_dir->dir_path())) {
      const std::string_view walk_root = without_current_dir(topmost_walk_dir->dir_path());
      if (std::optional<std::string_view> rest = strip_component_prefix(walk_root, path)) relative = *rest;
      while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    }
    if (!relative.empty()) {
      if (absolute.back() != '/') absolute.push_back('/');
      absolute.append(relative);
    }
    for (; node != nullptr; node = node->parent_node()) {
      slots.visit(*node, absolute, is_dir, in_repository && !boundary_passed);
      if (node->marks_repository()) boundary_passed = true;
    }
  }

  for (auto set = tree.explicit_rule_sets.rbegin(); set != tree.explicit_rule_sets.rend(); ++set) {
    if (set->is_empty()) continue;
    slots.explicit_set = match(*set, path, is_dir);
    if (!slots.explicit_set.is_none()) break;
  }
  if (in_repository && settings.use_global_excludes) slots.global = global_verdict(path, is_dir);
  return slots.first();
}

IgnoreVerdict Ignore::verdict_for_entry(const WalkEntry& entry) const {
  const IgnoreTreeData& tree = node_->tree();
  const IgnoreSettings& settings = tree.settings;
  const std::string_view full_path = entry.path();
  const bool is_dir = entry.is_dir();
  const std::string_view path = without_current_dir(full_path);

  if (!tree.override_globs.is_empty()) {
    const RuleVerdict verdict = tree.override_globs.matched(path, is_dir);
    if (!verdict.is_none()) return IgnoreVerdict::from_rule(verdict, VerdictSource::OverrideGlob);
  }
  IgnoreVerdict remembered = IgnoreVerdict::none();
  if (settings.read_dot_ignore || settings.use_global_excludes || settings.read_gitignore ||
      settings.read_git_exclude || !tree.custom_file_names.empty() || !tree.explicit_rule_sets.empty()) {
    const RuleVerdict verdict = ignore_file_verdict(path, is_dir);
    if (verdict.is_ignore()) return IgnoreVerdict::from_rule(verdict, VerdictSource::RuleFile);
    if (verdict.is_whitelist()) remembered = IgnoreVerdict::from_rule(verdict, VerdictSource::RuleFile);
  }
  const TypeVerdict type = tree.file_types.matched(path, is_dir);
  if (!type.is_none()) return IgnoreVerdict::from_type(type);
  if (remembered.is_none() && settings.skip_hidden && !entry.is_stdin()) {
    const std::string_view name = file_name(full_path);
    if (!name.empty() && name.front() == '.') return IgnoreVerdict::hidden();
  }
  return remembered;
}

}  // namespace zk::ignore

// The ignore matcher the directory walkers carry down the tree.
//
// Each directory a walker enters gets one immutable node holding the rules
// of its ignore files (custom names such as ".zkignore", ".ignore",
// ".gitignore" and the repository's "info/exclude") and a link to its
// parent's node; the directories above a walk root get shared "outer
// parent" nodes, built once per ancestor and found again through a map of
// weak references, so walk roots with common ancestors read each
// ancestor's files once. A node also records whether its directory marks a
// repository (".git" or ".jj"), which bounds where git's rules apply.
//
// Nodes never change after construction and are shared by all walker
// threads without locks; the one lock guards the map of outer parents.
// Ignore files are opened only when they are regular files (links
// followed), so a FIFO or a device in their place is passed over at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ignore/error.h"
#include "ignore/file_types.h"
#include "ignore/match_verdict.h"
#include "ignore/override.h"
#include "ignore/rule_set.h"
#include "ignore/walk_entry.h"

namespace zk::ignore {

// The eight switches of an ignore tree.
struct IgnoreSettings {
  bool skip_hidden = true;             // hidden entries are ignored
  bool read_dot_ignore = true;         // ".ignore" files are read
  bool use_parent_dirs = true;         // rules above a walk root apply
  bool use_global_excludes = true;     // the global git excludes file applies
  bool read_gitignore = true;          // ".gitignore" files are read
  bool read_git_exclude = true;        // the repository's "info/exclude" is read
  bool case_insensitive_files = false; // globs of every ignore file ignore letter case
  bool require_repository = true;      // git's rules apply only inside a repository
};

// What a directory's listing says about the names that matter here.
struct DirListingHints {
  // One flag per custom file name, in the tree's order.
  std::vector<bool> custom_present;
  bool has_dot_ignore = false;
  bool has_gitignore = false;
  bool has_git_entry = false;
  bool has_jj_entry = false;

  // Compares every entry name byte for byte with the names that matter.
  static DirListingHints from_entries(std::span<const std::string_view> entry_names,
                                      std::span<const std::string> custom_file_names);
};

class IgnoreNode;

// What one tree shares: immutable after the root is built, apart from the
// map of outer parents, which `built_parents_lock` guards.
struct IgnoreTreeData {
  IgnoreSettings settings;
  OverrideGlobs override_globs = OverrideGlobs::empty();
  FileTypeMatcher file_types = FileTypeMatcher::empty();
  std::vector<IgnoreRuleSet> explicit_rule_sets;
  std::vector<std::string> custom_file_names;
  // The global excludes file as git's configuration names it, and its
  // rules rooted at the current directory: those of every repository top
  // when the path is absolute, and of entries outside any repository.
  std::optional<std::string> global_excludes_path;
  IgnoreRuleSet global_rules = IgnoreRuleSet::empty();
  mutable std::shared_mutex built_parents_lock;
  // Canonical ancestor path to its node while that node lives; entries are
  // replaced, never removed.
  mutable std::map<std::string, std::weak_ptr<const IgnoreNode>, std::less<>> built_parents;
};

// One directory's rules; immutable once built, shared by handles.
class IgnoreNode {
 public:
  IgnoreNode() = default;
  IgnoreNode(const IgnoreNode&) = delete;
  IgnoreNode& operator=(const IgnoreNode&) = delete;
  // Releases a long chain of walk-directory nodes without deep recursion.
  ~IgnoreNode();

  // The directory as the walker names it; canonical for outer parents;
  // empty for the tree root.
  const std::string& dir_path() const { return dir_path_; }
  const IgnoreRuleSet& custom_rules() const { return custom_rules_; }
  const IgnoreRuleSet& dot_ignore_rules() const { return dot_ignore_rules_; }
  const IgnoreRuleSet& gitignore_rules() const { return gitignore_rules_; }
  const IgnoreRuleSet& exclude_rules() const { return exclude_rules_; }
  const IgnoreTreeData& tree() const { return *tree_; }
  const IgnoreSettings& settings() const { return tree_->settings; }
  // The parent directory's node; null for the tree root.
  const IgnoreNode* parent_node() const { return parent_.get(); }
  bool is_outer_parent() const { return is_outer_parent_; }
  // Whether this or an outer parent above it holds a directory rule.
  bool outer_rules_present() const { return outer_rules_present_; }
  // Whether the directory holds ".git" or ".jj" and a repository counts.
  bool marks_repository() const { return marks_repository_; }
  // Whether the global excludes file's rules are relative to this
  // directory: a repository's top, as git anchors them.
  bool is_global_excludes_root() const { return is_global_excludes_root_; }
  // The global excludes rules of this repository top: its own set when the
  // file's path is relative (git resolves it against the top), else the
  // tree's one set.
  const IgnoreRuleSet& global_rules() const { return own_global_rules_ ? *own_global_rules_ : tree_->global_rules; }

 private:
  friend class Ignore;
  friend class IgnoreRootBuilder;

  std::string dir_path_;
  IgnoreRuleSet custom_rules_ = IgnoreRuleSet::empty();
  IgnoreRuleSet dot_ignore_rules_ = IgnoreRuleSet::empty();
  IgnoreRuleSet gitignore_rules_ = IgnoreRuleSet::empty();
  IgnoreRuleSet exclude_rules_ = IgnoreRuleSet::empty();
  std::shared_ptr<const IgnoreTreeData> tree_;
  std::shared_ptr<const IgnoreNode> parent_;
  std::shared_ptr<const IgnoreRuleSet> own_global_rules_;
  bool is_outer_parent_ = false;
  bool outer_rules_present_ = false;
  bool marks_repository_ = false;
  bool is_global_excludes_root_ = false;
};

// Who decided an entry's verdict.
enum class VerdictSource : std::uint8_t { OverrideGlob, RuleFile, FileType, HiddenEntry };

// The verdict for one walk entry: None, Ignore or Whitelist, its source and
// the deciding rule or type where there is one.
class IgnoreVerdict {
 public:
  using Code = RuleVerdict::Code;
  static IgnoreVerdict none() { return IgnoreVerdict(); }
  static IgnoreVerdict from_rule(RuleVerdict verdict, VerdictSource source);
  static IgnoreVerdict from_type(TypeVerdict verdict);
  static IgnoreVerdict hidden();

  Code code() const { return code_; }
  bool is_none() const { return code_ == Code::None; }
  bool is_ignore() const { return code_ == Code::Ignore; }
  bool is_whitelist() const { return code_ == Code::Whitelist; }
  // Meaningful unless the verdict is None.
  VerdictSource source() const { return source_; }
  // The deciding rule or glob (rule files, overrides), or null.
  const IgnoreRule* rule() const { return rule_; }
  // The deciding type, or null.
  const FileTypeDefinition* type() const { return type_; }

 private:
  Code code_ = Code::None;
  VerdictSource source_ = VerdictSource::RuleFile;
  const IgnoreRule* rule_ = nullptr;
  const FileTypeDefinition* type_ = nullptr;
};

// A handle on a directory's node: cheap to copy, safe to share.
class Ignore {
 public:
  // The handle and the problems met reading ignore files, if any.
  struct Entered;

  // The directory's path (see IgnoreNode::dir_path).
  const std::string& dir_path() const { return node_->dir_path(); }
  bool is_tree_root() const { return node_->parent_node() == nullptr; }
  bool is_outer_parent() const { return node_->is_outer_parent(); }
  const IgnoreNode& node() const { return *node_; }
  // The walk root's canonical path, on handles derived from add_parents.
  const std::shared_ptr<const std::string>& canonical_root() const { return canonical_root_; }
  // The parent's node with this handle's canonical root; none for the root.
  std::optional<Ignore> parent_handle() const;

  // This node, then each parent node up to the tree root.
  class Ancestry {
   public:
    class Iterator {
     public:
      explicit Iterator(const IgnoreNode* node) : node_(node) {}
      const IgnoreNode& operator*() const { return *node_; }
      Iterator& operator++() {
        node_ = node_->parent_node();
        return *this;
      }
      bool operator==(const Iterator&) const = default;

     private:
      const IgnoreNode* node_;
    };
    explicit Ancestry(const IgnoreNode* node) : node_(node) {}
    Iterator begin() const { return Iterator(node_); }
    Iterator end() const { return Iterator(nullptr); }

   private:
    const IgnoreNode* node_;
  };
  Ancestry ancestry() const { return Ancestry(node_.get()); }

  // On the tree root: the nodes of every directory above `walk_root`
  // (made absolute and canonical), outermost first, shared with other walk
  // roots while they live. The handle is the walk root's nearest ancestor
  // (a copy of this root when the path cannot be canonicalised or is "/").
  // Stops the program when called on a handle that is not the tree root.
  Entered add_parents(std::string_view walk_root) const;
  // The child for directory `dir`, whose ignore files are opened directly.
  Entered enter_dir(std::string_view dir) const;
  // The child for directory `dir`, opening or probing only the names
  // among `entry_names`.
  Entered enter_dir_listed(std::string_view dir, std::span<const std::string_view> entry_names) const;
  // The child for `dir` with no rules and no repository mark; touches no
  // file.
  Ignore enter_dir_unread(std::string_view dir) const;

  // The one verdict for `entry` below this directory: overrides, ignore
  // files, types, then the hidden rule. Lock-free; never fails.
  IgnoreVerdict verdict_for_entry(const WalkEntry& entry) const;
  // The ignore-file part of the verdict for `path` (without a leading
  // "./"): custom files, ".ignore", ".gitignore", "info/exclude", the
  // global file, then the explicit sets, nearest directory first within
  // each kind.
  RuleVerdict ignore_file_verdict(std::string_view path, bool is_dir) const;

 private:
  friend class IgnoreRootBuilder;
  Ignore(std::shared_ptr<const IgnoreNode> node, std::shared_ptr<const std::string> canonical_root)
      : node_(std::move(node)), canonical_root_(std::move(canonical_root)) {}

  // The global excludes file's verdict for `path`, anchored at the
  // nearest repository top above it.
  RuleVerdict global_verdict(std::string_view path, bool is_dir) const;
  // A node for `dir` below this handle's node, not yet shared.
  std::pair<std::shared_ptr<IgnoreNode>, std::optional<IgnoreError>> build_dir_node(
      std::string_view dir, const DirListingHints* hints) const;

  std::shared_ptr<const IgnoreNode> node_;
  std::shared_ptr<const std::string> canonical_root_;
};

struct Ignore::Entered {
  Ignore handle;
  std::optional<IgnoreError> error;
};

// Configures and builds the root of an ignore tree.
class IgnoreRootBuilder {
 public:
  // The default switches, no overrides, types, explicit sets or custom names.
  IgnoreRootBuilder() = default;

  IgnoreSettings& settings() { return settings_; }
  const IgnoreSettings& settings() const { return settings_; }
  void set_overrides(OverrideGlobs overrides) { override_globs_ = std::move(overrides); }
  void set_types(FileTypeMatcher types) { file_types_ = std::move(types); }
  // Appends a custom ignore file name (such as ".zkignore").
  void add_custom_file_name(std::string name) { custom_file_names_.push_back(std::move(name)); }
  // Appends an explicit rule set (from --ignore-file); later ones win.
  void add_ignore_rules(IgnoreRuleSet rules) { explicit_rule_sets_.push_back(std::move(rules)); }

  // The tree root. With `current_dir` and the global excludes switch on,
  // the global git excludes file is read, rooted at `current_dir`; its
  // problems are discarded.
  Ignore build(std::optional<std::string_view> current_dir) const;

 private:
  IgnoreSettings settings_;
  OverrideGlobs override_globs_ = OverrideGlobs::empty();
  FileTypeMatcher file_types_ = FileTypeMatcher::empty();
  std::vector<IgnoreRuleSet> explicit_rule_sets_;
  std::vector<std::string> custom_file_names_;
};

// The rules of the named files in `file_dir`, rooted at `rule_root`, in one
// set (later files win). Files missing, unreadable or not regular are passed
// over silently; bad lines and a failed build are returned.
std::pair<IgnoreRuleSet, std::optional<IgnoreError>> build_rule_set_from_files(
    std::string_view rule_root, std::string_view file_dir, std::span<const std::string_view> names,
    bool case_insensitive);

// The git directory holding "info/exclude" for directory `dir`, given what
// the probe of `dir`/".git" found (none: nothing; else whether it is a
// directory). A ".git" file's relative "gitdir:" resolves against `dir`, a
// relative "commondir" against the git directory it names. None without
// rules; an error for a ".git" or "commondir" file that cannot be read.
platform::Result<std::optional<std::string>, IgnoreError> find_git_dir(std::string_view dir,
                                                                      std::optional<bool> probe_is_dir);

}  // namespace zk::ignore

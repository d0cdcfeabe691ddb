// Building the ignore tree: the root, the shared outer parents above walk
// roots, and one node per directory a walker enters.
#include "ignore/ignore.h"

#include <array>
#include <mutex>

#include "ignore/global_excludes.h"
#include "platform/fatal.h"
#include "platform/file.h"
#include "platform/metadata.h"
#include "platform/path.h"

namespace zk::ignore {
namespace {

// Adds a slash only where one is needed: "/" and ".git" give "/.git", "/a" and ".git" give
// "/a/.git", and an empty `dir` leaves the name relative.
std::string join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// The first line of an open file (without "\n" and one "\r" before it);
// an error naming `path` when it cannot be read.
platform::Result<std::string, IgnoreError> read_first_line_of(platform::File& file, const std::string& path) {
  std::string line;
  std::array<char, 512> buffer;
  for (;;) {
    platform::Result<std::size_t, platform::IoError> read = file.read(std::span<char>(buffer));
    if (!read.ok()) return platform::make_err(IgnoreError::io(std::move(read).error()).with_path(path));
    const std::string_view chunk(buffer.data(), read.value());
    const std::size_t newline = chunk.find('\n');
    // Without a newline `newline` is npos and the whole chunk is taken, so a line longer than the
    // 512-byte buffer is pieced together over several reads. An empty chunk ends a file that has
    // no newline.
    line.append(chunk.substr(0, newline));
    if (newline != std::string_view::npos || chunk.empty()) break;
  }
  // Done after the loop because the "\r" may have ended one chunk and the "\n" begun the next.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The first line of a regular file; none when it is not a regular file; an
// error when it cannot be opened or read.
platform::Result<std::optional<std::string>, IgnoreError> read_first_line(const std::string& path) {
  platform::Result<std::optional<platform::File>, platform::IoError> opened =
      platform::File::open_regular_read_only(path);
  if (!opened.ok()) return platform::make_err(IgnoreError::io(std::move(opened).error()).with_path(path));
  if (!opened.value().has_value()) return std::optional<std::string>();
  platform::Result<std::string, IgnoreError> line = read_first_line_of(*opened.value(), path);
  if (!line.ok()) return std::move(line).take_error();
  return std::optional<std::string>(std::move(line).value());
}

// Whether `path` exists (links followed) and, when it does, whether it is a
// directory.
std::optional<bool> probe(const std::string& path) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_path(path);
  // Every failure counts as absent, a refused lookup as much as a missing path.
  if (!metadata.ok()) return std::nullopt;
  return metadata.value().kind == platform::FileKind::Directory;
}

bool has_rules(const IgnoreNode& node) {
  return !node.custom_rules().is_empty() || !node.dot_ignore_rules().is_empty() ||
         !node.gitignore_rules().is_empty() || !node.exclude_rules().is_empty();
}

}  // namespace

IgnoreNode::~IgnoreNode() {
  // A chain of nodes is released without deep recursion: the outermost
  // destructor on a thread drains a queue of parent references, and a node
  // destroyed while it drains only queues its own parent. Each reference is
  // dropped by the ordinary release, whose atomic count orders every other
  // thread's reads of the node before its destruction; a node still held
  // elsewhere merely loses one reference.
  thread_local std::vector<std::shared_ptr<const IgnoreNode>> pending;
  thread_local bool draining = false;
  // The tree root has no parent and ends the chain.
  if (parent_ == nullptr) return;
  pending.push_back(std::move(parent_));
  // For a chain C to B to A, destroying C queues B and drains; dropping B runs this destructor
  // again, which queues A and returns here, so the loop in C's destructor releases A at the same
  // stack depth.
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    // The reference is moved out and its slot popped before the release, because the release can
    // push onto `pending` and move its storage.
    std::shared_ptr<const IgnoreNode> next = std::move(pending.back());
    pending.pop_back();
    next.reset();
  }
  draining = false;
}

DirListingHints DirListingHints::from_entries(std::span<const std::string_view> entry_names,
                                              std::span<const std::string> custom_file_names) {
  DirListingHints hints;
  // Sized even when the listing is empty, since build_dir_node indexes these flags by custom name
  // position.
  hints.custom_present.assign(custom_file_names.size(), false);
  for (std::string_view name : entry_names) {
    if (name == ".jj") hints.has_jj_entry = true;
    if (name == ".git") hints.has_git_entry = true;
    if (name == ".ignore") hints.has_dot_ignore = true;
    if (name == ".gitignore") hints.has_gitignore = true;
    // No early exit: a custom name may be listed twice, or be the same as ".gitignore", and each
    // matching flag has to be set.
    for (std::size_t i = 0; i < custom_file_names.size(); ++i) {
      if (name == custom_file_names[i]) hints.custom_present[i] = true;
    }
  }
  return hints;
}

std::pair<IgnoreRuleSet, std::optional<IgnoreError>> build_rule_set_from_files(
    std::string_view rule_root, std::string_view file_dir, std::span<const std::string_view> names,
    bool case_insensitive) {
  // `rule_root` and the files' directory can differ: "info/exclude" lies in the git directory, but
  // its patterns are matched from the directory that holds ".git".
  IgnoreRuleSetBuilder builder(rule_root);
  builder.set_case_insensitive(case_insensitive);
  builder.set_allow_unclosed_class(true);
  PartialErrorList errors;
  for (std::string_view name : names) {
    const std::string path = join(file_dir, name);
    platform::Result<std::optional<platform::File>, platform::IoError> opened =
        platform::File::open_regular_read_only(path);
    if (!opened.ok() || !opened.value().has_value()) continue;
    platform::File file = std::move(*std::move(opened).value());
    errors.push_unless_io(builder.add_from_reader(path, file));
  }
  // Most directories have no such files: nothing to compile.
  if (builder.rules().empty()) return {IgnoreRuleSet::empty(), std::move(errors).into_error()};
  platform::Result<IgnoreRuleSet, IgnoreError> built = builder.build();
  // Rules and errors travel together, so problems collected while reading do not keep the built
  // set from being used.
  if (built.ok()) return {std::move(built).value(), std::move(errors).into_error()};
  // A failed build gives up the whole set, the rules of every named file included; its error joins
  // those already collected.
  errors.push(std::move(built).error());
  return {IgnoreRuleSet::empty(), std::move(errors).into_error()};
}

// Follows up to two links. With "/w/.git" holding "gitdir: /r/.git/worktrees/w" and that
// directory's "commondir" holding "../..", the result is "/r/.git/worktrees/w/../..", left
// unnormalised for the file system to resolve to "/r/.git".
platform::Result<std::optional<std::string>, IgnoreError> find_git_dir(std::string_view dir,
                                                                      std::optional<bool> probe_is_dir) {
  std::string git = join(dir, ".git");
  // When the probe found nothing the path is still returned; a later open below it then finds no
  // file and yields no rules.
  if (!probe_is_dir.has_value() || *probe_is_dir) return std::optional<std::string>(std::move(git));
  platform::Result<std::optional<std::string>, IgnoreError> first = read_first_line(git);
  if (!first.ok()) return std::move(first).take_error();
  const std::optional<std::string>& line = first.value();
  constexpr std::string_view kPrefix = "gitdir: ";
  // A ".git" that is neither a directory nor a regular file, or whose first line lacks the prefix,
  // means no git directory rather than an error.
  if (!line.has_value() || !std::string_view(*line).starts_with(kPrefix)) return std::optional<std::string>();
  // In "/a/sub", "gitdir: ../.git/modules/sub" leaves "../.git/modules/sub" here, which is joined
  // below to "/a/sub/../.git/modules/sub".
  std::string git_dir = line->substr(kPrefix.size());
  // "gitdir: " naming nothing names no git directory (not the directory
  // holding ".git").
  if (git_dir.empty()) return std::optional<std::string>();
  // A relative "gitdir:" (submodules write one) names a place from the
  // directory holding ".git".
  if (!is_absolute(git_dir)) git_dir = join(dir, git_dir);
  const std::string commondir_path = join(git_dir, "commondir");
  platform::Result<std::optional<platform::File>, platform::IoError> opened =
      platform::File::open_regular_read_only(commondir_path);
  // Without "commondir" the git directory is its own common directory, as
  // for a submodule.
  if (!opened.ok() || !opened.value().has_value()) return std::optional<std::string>(std::move(git_dir));
  platform::Result<std::string, IgnoreError> common = read_first_line_of(*opened.value(), commondir_path);
  if (!common.ok()) return std::move(common).take_error();
  // An empty "commondir" yields no git directory, unlike a missing one, which falls back to
  // `git_dir`.
  if (common.value().empty()) return std::optional<std::string>();
  const std::string& common_dir = common.value();
  if (is_absolute(common_dir)) return std::optional<std::string>(common_dir);
  return std::optional<std::string>(join(git_dir, common_dir));
}

// Builds the child of this handle's node. Null `hints` means the listing is unknown and each
// wanted name is tried; otherwise a name absent from the listing costs no file system call. The
// node is returned non-const so that add_parents can still adjust its flags; once a handle holds
// it, it must not change. Trouble with one file is collected and the remaining steps still run.
std::pair<std::shared_ptr<IgnoreNode>, std::optional<IgnoreError>> Ignore::build_dir_node(
    std::string_view dir, const DirListingHints* hints) const {
  const IgnoreTreeData& tree = node_->tree();
  const IgnoreSettings& settings = tree.settings;
  const bool git_rules = settings.read_gitignore || settings.read_git_exclude;
  auto node = std::make_shared<IgnoreNode>();
  node->dir_path_ = std::string(dir);
  node->tree_ = node_->tree_;
  node->parent_ = node_;
  // Inherited so that each node below the outer parents can tell whether they hold rules without
  // climbing to them; add_parents is where it turns true.
  node->outer_rules_present_ = node_->outer_rules_present_;

  // 1-2: the repository probe and mark.
  std::optional<bool> git_probe;
  // When a repository is required, either git switch needs to know whether ".git" exists.
  // Otherwise just "info/exclude" does, to learn whether ".git" is a file or a directory.
  const bool probe_git = settings.require_repository ? git_rules : settings.read_git_exclude;
  if (probe_git && (hints == nullptr || hints->has_git_entry)) git_probe = probe(join(dir, ".git"));
  if (settings.require_repository && git_rules) {
    // Existence is enough: a ".git" file, as in a worktree or submodule, marks a repository just
    // as a directory does.
    node->marks_repository_ = git_probe.has_value();
    // ".jj" is looked up only when ".git" did not settle the matter, saving a probe in ordinary
    // git repositories.
    if (!node->marks_repository_ && (hints == nullptr || hints->has_jj_entry)) {
      node->marks_repository_ = probe(join(dir, ".jj")).has_value();
    }
  }
  if (settings.use_global_excludes) {
    // Where no repository is required, a repository's top still anchors the
    // global rules; only entries outside every repository use the current
    // directory.
    bool top = node->marks_repository_;
    if (!settings.require_repository) {
      // With `read_git_exclude` off the probe above was skipped, so it is made here.
      if (!git_probe && (hints == nullptr || hints->has_git_entry)) git_probe = probe(join(dir, ".git"));
      // The second probe is tested for having a value, not for the value itself, so a ".jj" that
      // is not a directory counts too.
      top = git_probe.has_value() || ((hints == nullptr || hints->has_jj_entry) && probe(join(dir, ".jj")));
    }
    node->is_global_excludes_root_ = top;
    const std::optional<std::string>& excludes = tree.global_excludes_path;
    // A relative path names a different file at each top: "my.excludes" at "/r" is read from
    // "/r/my.excludes". For an absolute path `own_global_rules_` stays null and global_rules()
    // falls back to the tree's shared set.
    if (top && excludes && !is_absolute(*excludes)) {
      IgnoreRuleSetBuilder builder(dir);
      builder.set_case_insensitive(settings.case_insensitive_files);
      builder.set_allow_unclosed_class(true);
      node->own_global_rules_ =
          std::make_shared<const IgnoreRuleSet>(builder.build_global_from(join(dir, *excludes)).rules);
    }
  }

  PartialErrorList errors;
  const bool fold = settings.case_insensitive_files;
  // 3: custom names, all or those listed.
  if (!tree.custom_file_names.empty()) {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < tree.custom_file_names.size(); ++i) {
      // The tree's order is kept, as later names in the combined set override earlier ones.
      if (hints == nullptr || hints->custom_present[i]) names.push_back(tree.custom_file_names[i]);
    }
    if (!names.empty()) {
      auto [rules, error] = build_rule_set_from_files(dir, dir, names, fold);
      node->custom_rules_ = std::move(rules);
      errors.push_if_some(std::move(error));
    }
  }
  // 4-5: ".ignore" and ".gitignore".
  const auto read_one = [&](bool wanted, bool listed, std::string_view name, IgnoreRuleSet& into) {
    // `listed` is false when there are no hints, so it may be consulted only after the null check;
    // otherwise enter_dir would skip these files.
    if (!wanted || (hints != nullptr && !listed)) return;
    const std::string_view names[] = {name};
    auto [rules, error] = build_rule_set_from_files(dir, dir, names, fold);
    into = std::move(rules);
    errors.push_if_some(std::move(error));
  };
  read_one(settings.read_dot_ignore, hints != nullptr && hints->has_dot_ignore, ".ignore", node->dot_ignore_rules_);
  read_one(settings.read_gitignore, hints != nullptr && hints->has_gitignore, ".gitignore", node->gitignore_rules_);
  // 6: "info/exclude" of the repository's git directory, rooted here.
  if (settings.read_git_exclude && (hints == nullptr || hints->has_git_entry)) {
    // Whenever this branch is reached the probe has been made, because `read_git_exclude` turns it
    // on in both repository modes. An empty `git_probe` therefore means that nothing was found.
    platform::Result<std::optional<std::string>, IgnoreError> git_dir = find_git_dir(dir, git_probe);
    if (!git_dir.ok()) {
      errors.push(std::move(git_dir).error());
    } else if (git_dir.value().has_value()) {
      const std::string_view names[] = {"info/exclude"};
      auto [rules, error] = build_rule_set_from_files(dir, *git_dir.value(), names, fold);
      node->exclude_rules_ = std::move(rules);
      errors.push_if_some(std::move(error));
    }
  }
  return {std::move(node), std::move(errors).into_error()};
}

Ignore::Entered Ignore::enter_dir(std::string_view dir) const {
  auto [node, error] = build_dir_node(dir, nullptr);
  return {Ignore(std::move(node), canonical_root_), std::move(error)};
}

Ignore::Entered Ignore::enter_dir_listed(std::string_view dir, std::span<const std::string_view> entry_names) const {
  // The names must come from the same tree that build_dir_node reads, so that each custom flag
  // lines up with its name.
  const DirListingHints hints = DirListingHints::from_entries(entry_names, node_->tree().custom_file_names);
  auto [node, error] = build_dir_node(dir, &hints);
  return {Ignore(std::move(node), canonical_root_), std::move(error)};
}

Ignore Ignore::enter_dir_unread(std::string_view dir) const {
  auto node = std::make_shared<IgnoreNode>();
  node->dir_path_ = std::string(dir);
  node->tree_ = node_->tree_;
  node->parent_ = node_;
  // The node adds no rules, but its parent link and this flag keep those above it in reach.
  node->outer_rules_present_ = node_->outer_rules_present_;
  return Ignore(std::move(node), canonical_root_);
}

std::optional<Ignore> Ignore::parent_handle() const {
  if (node_->parent_ == nullptr) return std::nullopt;
  return Ignore(node_->parent_, canonical_root_);
}

Ignore::Entered Ignore::add_parents(std::string_view walk_root) const {
  const IgnoreTreeData& tree = node_->tree();
  const IgnoreSettings& settings = tree.settings;
  // Turning off `use_parent_dirs` alone is not enough to skip the ancestors: git's rules still
  // need to know about a repository that begins above the walk root. This return comes before the
  // root check, so with all four switches off a non-root handle is simply copied.
  if (!settings.use_parent_dirs && !settings.read_gitignore && !settings.read_git_exclude &&
      !settings.use_global_excludes) {
    return {*this, std::nullopt};
  }
  if (!is_tree_root()) platform::fatal_internal_error("Ignore::add_parents called on non-root matcher");
  platform::Result<std::string, platform::IoError> resolved = platform::realpath(walk_root);
  if (!resolved.ok() || !is_absolute(resolved.value())) return {*this, std::nullopt};
  auto canonical = std::make_shared<const std::string>(std::move(resolved).value());

  // The ancestors, outermost first: "/", "/a", "/a/b" for "/a/b/c".
  std::vector<std::string_view> ancestors;
  const std::string_view path = *canonical;
  // For "/a/b" the slashes at 0 and 2 give "/" and "/a"; the walk root itself is not added. For
  // "/" the check inside stops at once and leaves the list empty. The views point into
  // `*canonical`, which outlives them.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    if (slash + 1 == path.size()) break;
    ancestors.push_back(path.substr(0, slash == 0 ? 1 : slash));
  }

  // Starts at the tree root and moves down one ancestor per turn, so each new node gets the one
  // before it as parent.
  Ignore handle = *this;
  PartialErrorList errors;
  for (std::string_view ancestor : ancestors) {
    // Held while the ancestor's files are read, so two threads starting walks cannot build the
    // same ancestor twice and `found` stays valid until it is used below. It is released between
    // ancestors.
    std::unique_lock lock(tree.built_parents_lock);
    auto found = tree.built_parents.find(ancestor);
    if (found != tree.built_parents.end()) {
      // The map does not keep nodes alive: once the last handle or child is gone, lock() gives
      // null and the node is rebuilt. A reused node brings no errors; they went to the call that
      // built it.
      if (std::shared_ptr<const IgnoreNode> alive = found->second.lock()) {
        handle = Ignore(std::move(alive), canonical);
        continue;
      }
    }
    auto [node, error] = handle.build_dir_node(ancestor, nullptr);
    errors.push_if_some(std::move(error));
    // These flags have to be final before the node enters the map, since other threads read it
    // afterwards without a lock.
    node->is_outer_parent_ = true;
    // With `read_gitignore` off, an outer parent gives up its repository mark even if
    // `read_git_exclude` caused the probe; the next line does the same for the global excludes
    // anchor.
    node->marks_repository_ = node->marks_repository_ && settings.read_gitignore;
    node->is_global_excludes_root_ = node->is_global_excludes_root_ && settings.read_gitignore;
    // Once true it stays true further down: if "/a" has rules and "/" has none, "/a" and "/a/b"
    // report true and "/" reports false.
    node->outer_rules_present_ = node->outer_rules_present_ || has_rules(*node);
    std::shared_ptr<const IgnoreNode> shared = std::move(node);
    // The key exists but its node has died, so the weak reference is replaced in place.
    if (found != tree.built_parents.end()) {
      found->second = shared;
    } else {
      tree.built_parents.emplace(std::string(ancestor), shared);
    }
    handle = Ignore(std::move(shared), canonical);
  }
  return {std::move(handle), std::move(errors).into_error()};
}

// The builder is left unchanged and can build further roots, each with its own tree data and its
// own map of outer parents.
Ignore IgnoreRootBuilder::build(std::optional<std::string_view> current_dir) const {
  auto tree = std::make_shared<IgnoreTreeData>();
  tree->settings = settings_;
  tree->override_globs = override_globs_;
  tree->file_types = file_types_;
  tree->explicit_rule_sets = explicit_rule_sets_;
  tree->custom_file_names = custom_file_names_;
  // Looked up even without `current_dir`, because repository tops resolve a relative path for
  // themselves in build_dir_node.
  if (settings_.use_global_excludes) tree->global_excludes_path = global_excludes_path();
  if (settings_.use_global_excludes && current_dir.has_value()) {
    IgnoreRuleSetBuilder builder(*current_dir);
    builder.set_case_insensitive(settings_.case_insensitive_files);
    builder.set_allow_unclosed_class(true);
    tree->global_rules = builder.build_global_from(tree->global_excludes_path).rules;
  }
  auto node = std::make_shared<IgnoreNode>();
  // The tree data is complete before it is attached; from here on nodes reach it through a pointer
  // to const, and each child copies that pointer.
  node->tree_ = std::move(tree);
  // The root counts as an outer parent although it names no directory and holds no rules.
  node->is_outer_parent_ = true;
  return Ignore(std::move(node), nullptr);
}

}  // namespace zk::ignore

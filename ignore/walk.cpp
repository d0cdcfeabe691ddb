// The walk builder, the tree events of one root and the single-threaded walk.
#include "ignore/walk.h"

#include <utility>

#include "ignore/skip_log.h"
#include "platform/directory.h"
#include "platform/fatal.h"
#include "platform/metadata.h"

namespace zk::ignore {

namespace {

bool names_directory(std::string_view path) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_path(path);
  return metadata.ok() && metadata.value().kind == platform::FileKind::Directory;
}

bool names_regular_file(std::string_view path) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_path(path);
  return metadata.ok() && metadata.value().kind == platform::FileKind::Regular;
}

// The name a ByFileName sorter compares: the final component, or the whole
// path when there is none.
std::string_view sort_name(const platform::DirectoryTreeEntry& entry) {
  const std::string_view name = entry.file_name();
  return name.empty() ? std::string_view(entry.path) : name;
}

std::optional<IgnoreError> join_errors(std::optional<IgnoreError> first, std::optional<IgnoreError> second) {
  PartialErrorList list;
  list.push_if_some(std::move(first));
  list.push_if_some(std::move(second));
  return std::move(list).into_error();
}

}  // namespace

EntryComparator EntryComparator::bytewise() {
  // std::string_view compares through char_traits<char>, which orders bytes
  // as unsigned values and puts a prefix first.
  return EntryComparator([](std::string_view a, std::string_view b) { return a <=> b; });
}

bool is_stdin_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path == "-";
}

DirWalkBuilder::DirWalkBuilder() : current_dir_(std::make_shared<CurrentDirCell>()) {}

void DirWalkBuilder::skip_own_output(bool yes) {
  own_output_.reset();
  if (!yes) return;
  // Only a regular file has an identity here; terminals, pipes, devices,
  // directories and links give none.
  std::optional<FileIdentity> identity = FileIdentity::of_stdout();
  if (identity) own_output_ = std::make_shared<const FileIdentity>(*identity);
}

void DirWalkBuilder::sort_by_file_name(EntryComparator comparator) {
  sorter_ = EntrySorter{EntrySorter::Kind::ByFileName, std::move(comparator)};
}

void DirWalkBuilder::sort_by_path(EntryComparator comparator) {
  sorter_ = EntrySorter{EntrySorter::Kind::ByPath, std::move(comparator)};
}

std::optional<std::string> DirWalkBuilder::current_dir() const {
  CurrentDirCell& cell = *current_dir_;
  std::call_once(cell.once, [&cell] {
    platform::Result<std::string, platform::IoError> dir = platform::current_directory();
    if (dir.ok()) cell.value = std::move(dir).value();
  });
  return cell.value;
}

DirWalk DirWalkBuilder::build() const {
  std::vector<PendingRoot> roots;
  roots.reserve(root_paths_.size());
  for (const std::string& path : root_paths_) {
    if (is_stdin_path(path)) {
      roots.push_back(PendingRoot{path, std::nullopt});
      continue;
    }
    platform::DirectoryTreeOptions options;
    options.follow_links = follow_links_ || names_regular_file(path);
    options.same_file_system = one_file_system_;
    options.max_depth = max_depth_;
    if (sorter_) {
      const EntryComparator comparator = sorter_->comparator;
      if (sorter_->kind == EntrySorter::Kind::ByFileName) {
        options.comes_before = [comparator](const platform::DirectoryTreeEntry& a,
                                            const platform::DirectoryTreeEntry& b) {
          return comparator(sort_name(a), sort_name(b)) == std::strong_ordering::less;
        };
      } else {
        options.comes_before = [comparator](const platform::DirectoryTreeEntry& a,
                                            const platform::DirectoryTreeEntry& b) {
          return comparator(a.path, b.path) == std::strong_ordering::less;
        };
      }
    }
    roots.push_back(PendingRoot{path, TreeEventIter(platform::DirectoryTreeIterator(path, std::move(options)))});
  }
  const std::optional<std::string> cwd = current_dir();
  Ignore root_ignore =
      ignore_builder_.build(cwd ? std::optional<std::string_view>(*cwd) : std::optional<std::string_view>());
  return DirWalk(std::move(roots), std::move(root_ignore), max_depth_, max_file_size_, one_file_system_,
                 own_output_);
}

std::optional<TreeEventIter::Item> TreeEventIter::next() {
  std::optional<platform::DirectoryTreeIterator::Item> item =
      lookahead_ ? std::exchange(lookahead_, std::nullopt) : iterator_.next();
  const std::uint64_t depth = !item ? 0 : item->ok() ? item->value().depth : item->error().depth;
  if (depth < open_depth_) {
    --open_depth_;
    lookahead_ = std::move(item);
    return Item(Event{Kind::LeaveDir, {}});
  }
  open_depth_ = depth;
  if (!item) return std::nullopt;
  if (!item->ok()) return Item(platform::make_err(std::move(*item).take_error().error));
  platform::DirectoryTreeEntry entry = std::move(*item).value();
  bool enters = entry.kind == platform::FileKind::Directory;
  if (!enters && entry.depth == 0 && entry.kind == platform::FileKind::Symlink) enters = names_directory(entry.path);
  if (enters) ++open_depth_;
  return Item(Event{enters ? Kind::EnterDir : Kind::File, std::move(entry)});
}

DirWalk::DirWalk(std::vector<PendingRoot> roots, Ignore root_ignore, std::optional<std::uint64_t> max_depth,
                 std::optional<std::uint64_t> max_file_size, bool one_file_system,
                 std::shared_ptr<const FileIdentity> own_output)
    : max_depth_(max_depth),
      max_file_size_(max_file_size),
      one_file_system_(one_file_system),
      own_output_(std::move(own_output)),
      pending_roots_(std::move(roots)),
      root_ignore_(root_ignore),
      ignore_(std::move(root_ignore)) {}

void DirWalk::start_root(PendingRoot& root) {
  current_ = std::move(root.events);
  parents_error_.reset();
  root_device_.reset();
  if (names_directory(root.path)) {
    Ignore::Entered entered = root_ignore_.add_parents(root.path);
    ignore_ = std::move(entered.handle);
    // Problems above the root travel with the root's own entry.
    parents_error_ = std::move(entered.error);
  } else {
    ignore_ = root_ignore_;
  }
}

platform::Result<DirWalk::Rule, IgnoreError> DirWalk::apply_skip_rules(const WalkEntry& entry) const {
  if (entry.is_stdin() || entry.depth() == 0) return Rule::Keep;
  if (const IgnoreVerdict verdict = ignore_.verdict_for_entry(entry); verdict.is_ignore()) {
    if (skips_logged()) log_ignored(entry.path(), verdict);
    return Rule::Skip;
  }
  if (own_output_) {
    platform::Result<bool, IgnoreError> own = entry.is_own_output(*own_output_);
    if (!own.ok()) return std::move(own).take_error();
    if (own.value()) {
      if (skips_logged()) log_own_output(entry.path());
      return Rule::Skip;
    }
  }
  if (max_file_size_ && !entry.is_dir()) {
    platform::Result<platform::Metadata, IgnoreError> metadata = entry.metadata();
    if (metadata.ok() && metadata.value().size > *max_file_size_) {
      if (skips_logged()) log_too_large(entry.path(), metadata.value().size, *max_file_size_);
      return Rule::Skip;
    }
  }
  return Rule::Keep;
}

bool DirWalk::stays_unread(const WalkEntry& entry) const {
  if (max_depth_ && entry.depth() >= *max_depth_) {
    if (skips_logged()) log_depth_limit(entry.path(), *max_depth_);
    return true;
  }
  if (!one_file_system_ || entry.depth() == 0) return false;
  // The iterator does not enter a directory on another device, nor one
  // whose metadata it cannot read.
  platform::Result<platform::Metadata, IgnoreError> metadata = entry.metadata();
  const bool elsewhere = !metadata.ok() || !root_device_ || metadata.value().device != *root_device_;
  if (elsewhere && skips_logged()) log_other_file_system(entry.path());
  return elsewhere;
}

std::optional<WalkResult> DirWalk::next() {
  if (held_) return std::exchange(held_, std::nullopt);
  for (;;) {
    if (!current_) {
      if (next_root_ == pending_roots_.size()) return std::nullopt;
      PendingRoot& root = pending_roots_[next_root_++];
      if (!root.events) return WalkResult(WalkEntry::stdin());
      start_root(root);
    }
    std::optional<TreeEventIter::Item> item = current_->next();
    if (!item) {
      current_.reset();
      continue;
    }
    if (!item->ok()) {
      WalkResult error(platform::make_err(IgnoreError::from_iterator_error(std::move(*item).take_error().error)));
      if (parents_error_) {
        // A root that could not be read after all: its ancestors' problems
        // still come first.
        held_ = std::move(error);
        return WalkResult(platform::make_err(*std::exchange(parents_error_, std::nullopt)));
      }
      return error;
    }
    TreeEventIter::Event event = std::move(*item).value();
    if (event.kind == TreeEventIter::Kind::LeaveDir) {
      std::optional<Ignore> parent = ignore_.parent_handle();
      if (!parent) platform::fatal_internal_error("walk left a directory above its tree root");
      ignore_ = std::move(*parent);
      continue;
    }
    if (event.entry.depth == 0 && event.entry.metadata) root_device_ = event.entry.metadata->device;
    WalkEntry entry = WalkEntry::from_serial(std::move(event.entry));
    platform::Result<Rule, IgnoreError> rule = apply_skip_rules(entry);
    if (event.kind == TreeEventIter::Kind::File) {
      if (!rule.ok()) return WalkResult(std::move(rule).take_error());
      if (rule.value() == Rule::Skip) continue;
      if (entry.depth() == 0) entry.set_partial_error(std::exchange(parents_error_, std::nullopt));
      return WalkResult(std::move(entry));
    }
    if (!rule.ok() || rule.value() == Rule::Skip) {
      current_->skip_descent();
      ignore_ = ignore_.enter_dir_unread(entry.path());
      if (!rule.ok()) return WalkResult(std::move(rule).take_error());
      continue;
    }
    std::optional<IgnoreError> partial;
    if (stays_unread(entry)) {
      ignore_ = ignore_.enter_dir_unread(entry.path());
    } else {
      Ignore::Entered entered = ignore_.enter_dir(entry.path());
      ignore_ = std::move(entered.handle);
      partial = std::move(entered.error);
    }
    if (entry.depth() == 0) partial = join_errors(std::exchange(parents_error_, std::nullopt), std::move(partial));
    entry.set_partial_error(std::move(partial));
    return WalkResult(std::move(entry));
  }
}

}  // namespace zk::ignore

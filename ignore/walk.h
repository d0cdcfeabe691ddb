// The walk builder and the single-threaded walk.
//
// `DirWalkBuilder` gathers what decides which files a run looks at (roots,
// ignore matcher, depth and size limits, links, one file system, sorting,
// threads, the own-output file) and builds either a `DirWalk`, a depth-first
// iterator of `WalkResult`s on one thread, or a `ParallelDirWalk`
// (parallel_walk.h). `DirWalk` drives the platform's recursive directory
// iterator one root at a time, turns its items into enter/file/leave events
// (`TreeEventIter`), keeps one `Ignore` handle per open directory, and applies
// the skip rules: roots are always kept; then the in-memory ignore verdict,
// the own-output test (a `stat`), the size limit (metadata) in that order, so
// the cheap test comes first. Nothing stops a walk but running out of roots:
// every problem is returned as a result. A directory that will not be
// descended (skipped, at the maximum depth, or on another device under the
// one-file-system rule) gets a handle that opens no ignore file.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ignore/error.h"
#include "ignore/file_identity.h"
#include "ignore/file_types.h"
#include "ignore/ignore.h"
#include "ignore/override.h"
#include "ignore/walk_entry.h"
#include "platform/directory_tree.h"

namespace zk::ignore {

class DirWalk;
class ParallelDirWalk;

// A shared, thread-safe order on two byte strings (less, equal, greater).
class EntryComparator {
 public:
  using Function = std::function<std::strong_ordering(std::string_view, std::string_view)>;

  explicit EntryComparator(Function function)
      : function_(std::make_shared<const Function>(std::move(function))) {}
  // Byte-wise order; when one string is a prefix of the other, the shorter first.
  static EntryComparator bytewise();

  std::strong_ordering operator()(std::string_view a, std::string_view b) const { return (*function_)(a, b); }

 private:
  std::shared_ptr<const Function> function_;
};

// The sibling order of the single-threaded walk: the comparator applied to
// the entries' final path components or to their whole paths.
struct EntrySorter {
  enum class Kind : std::uint8_t { ByFileName, ByPath };
  Kind kind;
  EntryComparator comparator;
};

// Collects the walk settings; builds walks without being consumed.
// Copies share the current-directory cell, the own-output identity and the
// comparator (immutable once set).
class DirWalkBuilder {
 public:
  // No roots, default ignore switches, no limits, no sorting, 0 threads.
  DirWalkBuilder();

  // Appends a walk root; "-" stands for standard input.
  void add_root(std::string path) { root_paths_.push_back(std::move(path)); }
  void set_max_depth(std::optional<std::uint64_t> depth) { max_depth_ = depth; }
  void set_max_file_size(std::optional<std::uint64_t> bytes) { max_file_size_ = bytes; }
  void set_follow_links(bool yes) { follow_links_ = yes; }
  void set_one_file_system(bool yes) { one_file_system_ = yes; }
  // Worker threads of the parallel walk; 0 chooses from the processor count.
  void set_threads(std::size_t threads) { threads_ = threads; }
  // Replace the override globs and the file types of the ignore matcher.
  void set_overrides(OverrideGlobs overrides) { ignore_builder_.set_overrides(std::move(overrides)); }
  void set_types(FileTypeMatcher types) { ignore_builder_.set_types(std::move(types)); }
  // Enabled: skip the file standard output writes to, when it is a regular
  // file (identified now). Disabled, or output not a regular file: nothing
  // is skipped for this reason.
  void skip_own_output(bool yes);
  // Replace the sorter: siblings ordered by file name, or by whole path.
  void sort_by_file_name(EntryComparator comparator);
  void sort_by_path(EntryComparator comparator);

  // The ignore matcher's switches, custom names and explicit rule sets.
  IgnoreRootBuilder& ignore_builder() { return ignore_builder_; }
  const IgnoreRootBuilder& ignore_builder() const { return ignore_builder_; }

  // The process's current directory, read from the system on the first call
  // (from any thread, once) and stored; none when it could not be read.
  std::optional<std::string> current_dir() const;

  // A single-threaded walk over the roots, in order.
  DirWalk build() const;
  // A parallel walk over the roots (parallel_walk.h).
  ParallelDirWalk build_parallel() const;

  const std::vector<std::string>& root_paths() const { return root_paths_; }
  std::optional<std::uint64_t> max_depth() const { return max_depth_; }
  std::optional<std::uint64_t> max_file_size() const { return max_file_size_; }
  bool follow_links() const { return follow_links_; }
  bool one_file_system() const { return one_file_system_; }
  std::size_t threads() const { return threads_; }
  const std::optional<EntrySorter>& sorter() const { return sorter_; }
  const std::shared_ptr<const FileIdentity>& own_output() const { return own_output_; }

 private:
  struct CurrentDirCell {
    std::once_flag once;
    std::optional<std::string> value;
  };

  std::vector<std::string> root_paths_;
  IgnoreRootBuilder ignore_builder_;
  std::optional<std::uint64_t> max_depth_;
  std::optional<std::uint64_t> max_file_size_;
  bool follow_links_ = false;
  bool one_file_system_ = false;
  std::optional<EntrySorter> sorter_;
  std::size_t threads_ = 0;
  std::shared_ptr<const FileIdentity> own_output_;
  std::shared_ptr<CurrentDirCell> current_dir_;
};

// Whether `path` is "-" compared component by component ("-", "./-" is not).
bool is_stdin_path(std::string_view path);

// The events of one root: each directory entry opens a level, every other
// entry is a file, and one LeaveDir closes each level, also for directories
// whose descent was skipped.
class TreeEventIter {
 public:
  enum class Kind : std::uint8_t { EnterDir, File, LeaveDir };
  struct Event {
    Kind kind;
    // The entry of EnterDir and File; empty for LeaveDir.
    platform::DirectoryTreeEntry entry;
  };
  using Item = platform::Result<Event, platform::DirectoryTreeError>;

  explicit TreeEventIter(platform::DirectoryTreeIterator iterator) : iterator_(std::move(iterator)) {}

  // The next event or error; none when the root is done.
  std::optional<Item> next();
  // Do not descend into the directory of the last EnterDir.
  void skip_descent() { iterator_.skip_descent(); }

 private:
  platform::DirectoryTreeIterator iterator_;
  std::optional<platform::DirectoryTreeIterator::Item> lookahead_;
  std::uint64_t open_depth_ = 0;
};

// One root not yet walked; standard input has no events.
struct PendingRoot {
  std::string path;
  std::optional<TreeEventIter> events;
};

// A single-threaded walk: used once by one consumer.
class DirWalk {
 public:
  // The next entry or error; none when every root is done.
  std::optional<WalkResult> next();

 private:
  friend class DirWalkBuilder;
  DirWalk(std::vector<PendingRoot> roots, Ignore root_ignore, std::optional<std::uint64_t> max_depth,
          std::optional<std::uint64_t> max_file_size, bool one_file_system,
          std::shared_ptr<const FileIdentity> own_output);

  enum class Rule : std::uint8_t { Keep, Skip };
  platform::Result<Rule, IgnoreError> apply_skip_rules(const WalkEntry& entry) const;
  // Whether the iterator will not enter the kept directory `entry`.
  bool stays_unread(const WalkEntry& entry) const;
  void start_root(PendingRoot& root);

  std::optional<std::uint64_t> max_depth_;
  std::optional<std::uint64_t> max_file_size_;
  bool one_file_system_;
  std::shared_ptr<const FileIdentity> own_output_;
  std::vector<PendingRoot> pending_roots_;
  std::size_t next_root_ = 0;
  std::optional<TreeEventIter> current_;
  Ignore root_ignore_;
  Ignore ignore_;
  // The problems above the current root, for its first entry.
  std::optional<IgnoreError> parents_error_;
  // The device of the current root, for the one-file-system rule.
  std::optional<std::uint64_t> root_device_;
  // A result held back while the parents' problems go first.
  std::optional<WalkResult> held_;
};

}  // namespace zk::ignore

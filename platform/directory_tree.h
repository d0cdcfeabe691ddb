// A recursive directory iterator: one root, depth first, each directory
// before its contents.
//
// The iterator keeps an explicit stack of listings, never recursing. A
// directory is listed whole (and sorted, when a comparator is given) before
// anything below it is yielded, and its descriptor is closed at once, so one
// directory descriptor is open at a time however deep the tree. A directory
// is listed only when the caller asks for the next entry after it and has not
// called `skip_descent` in between.
//
// Nothing is opened but directories for listing. Metadata is read only where
// a rule needs it: the root, followed links, the directories' devices when
// staying on one file system, and their identities when links are followed
// (for loops). A followed link to a directory that is open above it (same
// device and inode) is reported as a loop instead of being entered, so every
// walk ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/io_error.h"
#include "platform/metadata.h"
#include "platform/result.h"

namespace zk::platform {

// One entry of the walk.
struct DirectoryTreeEntry {
  std::string path;
  // 0 for the root, 1 for its children, and so on.
  std::uint64_t depth = 0;
  // The entry's own kind, or its target's when a link was followed.
  FileKind kind = FileKind::Regular;
  // The entry stands for the target of a symbolic link that was followed.
  bool followed_link = false;
  // The metadata, when the iterator read it (following links as `kind` does).
  std::optional<Metadata> metadata;
  // The inode number the parent's listing reported; none for the root.
  std::optional<std::uint64_t> listing_inode;
  // The length of the final component at the end of `path` (0 for the root).
  std::size_t name_length = 0;

  std::string_view file_name() const { return std::string_view(path).substr(path.size() - name_length); }
};

// An error of the walk: its depth and either an I/O error with the path it
// concerns, when known, or a loop: the followed link `child` leads to its
// open ancestor `ancestor`.
struct DirectoryTreeError {
  std::uint64_t depth = 0;
  bool is_loop = false;
  std::string ancestor;
  std::string child;
  std::optional<IoError> io;
  std::optional<std::string> path;

  static DirectoryTreeError loop(std::uint64_t depth, std::string ancestor, std::string child);
  static DirectoryTreeError io_error(std::uint64_t depth, IoError error, std::optional<std::string> path);
};

// How to walk. The root is followed when it is a link, whatever
// `follow_links` says.
struct DirectoryTreeOptions {
  // Follow symbolic links below the root.
  bool follow_links = false;
  // Yield directories on another device than the root's, but do not enter them.
  bool same_file_system = false;
  // The deepest level yielded; directories at it are not listed.
  std::optional<std::uint64_t> max_depth;
  // Sibling order: whether the first entry comes before the second. Listing
  // order when empty. Errors of a listing come before its entries.
  std::function<bool(const DirectoryTreeEntry&, const DirectoryTreeEntry&)> comes_before;
};

// The walk of one root. Used by one thread; movable.
class DirectoryTreeIterator {
 public:
  using Item = Result<DirectoryTreeEntry, DirectoryTreeError>;

  DirectoryTreeIterator(std::string root, DirectoryTreeOptions options);

  // The next entry or error; none when the walk is done. The root comes
  // first: a root whose metadata cannot be read is one error at depth 0.
  std::optional<Item> next();
  // Do not enter the directory yielded last (no effect for other entries).
  void skip_descent() { pending_directory_.reset(); }

 private:
  // One listed directory: its items still to yield (last to yield first)
  // and its identity, when read, for the loop test.
  struct Frame {
    std::string path;
    std::vector<Item> items;
    std::optional<std::uint64_t> device;
    std::optional<std::uint64_t> inode;
  };

  Item root_item();
  // Lists `directory` onto the stack, or gives the error that stops it.
  std::optional<DirectoryTreeError> descend(const DirectoryTreeEntry& directory);
  // The open ancestor the directory `entry` is, when it is one.
  const Frame* open_ancestor(const DirectoryTreeEntry& entry) const;

  std::string root_;
  DirectoryTreeOptions options_;
  bool started_ = false;
  std::optional<std::uint64_t> root_device_;
  // The directory yielded last, entered at the next call unless skipped.
  std::optional<DirectoryTreeEntry> pending_directory_;
  std::vector<Frame> stack_;
};

}  // namespace zk::platform

// The recursive directory iterator over `DirectoryListing` and the metadata
// calls: a stack of fully read listings, entered lazily.
#include "platform/directory_tree.h"

#include <algorithm>
#include <utility>

namespace zk::platform {

DirectoryTreeError DirectoryTreeError::loop(std::uint64_t depth, std::string ancestor, std::string child) {
  DirectoryTreeError error;
  error.depth = depth;
  error.is_loop = true;
  error.ancestor = std::move(ancestor);
  error.child = std::move(child);
  return error;
}

DirectoryTreeError DirectoryTreeError::io_error(std::uint64_t depth, IoError io, std::optional<std::string> path) {
  DirectoryTreeError error;
  error.depth = depth;
  error.io = std::move(io);
  error.path = std::move(path);
  return error;
}

DirectoryTreeIterator::DirectoryTreeIterator(std::string root, DirectoryTreeOptions options)
    : root_(std::move(root)), options_(std::move(options)) {}

// A root that is a symbolic link is followed whatever the options say, and a dangling one is an
// error. The entry always carries metadata, so entering the root needs no second lookup.
DirectoryTreeIterator::Item DirectoryTreeIterator::root_item() {
  Result<Metadata, IoError> own = symlink_metadata_of_path(root_);
  if (!own.ok()) return make_err(DirectoryTreeError::io_error(0, std::move(own).error(), root_));
  DirectoryTreeEntry entry;
  entry.path = root_;
  if (own.value().kind == FileKind::Symlink) {
    Result<Metadata, IoError> target = metadata_of_path(root_);
    if (!target.ok()) return make_err(DirectoryTreeError::io_error(0, std::move(target).error(), root_));
    entry.followed_link = true;
    entry.metadata = target.value();
  } else {
    entry.metadata = own.value();
  }
  entry.kind = entry.metadata->kind;
  // For a linked root this is the target's device, the one that same_file_system compares against.
  root_device_ = entry.metadata->device;
  if (entry.kind == FileKind::Directory) pending_directory_ = entry;
  return entry;
}

// Returns an error only when the directory itself cannot be examined or opened. None covers both a
// pushed frame and a directory deliberately not entered; its own entry has already been given to
// the caller.
std::optional<DirectoryTreeError> DirectoryTreeIterator::descend(const DirectoryTreeEntry& directory) {
  const std::uint64_t depth = directory.depth;
  // With a maximum of 1, the root at depth 0 is entered and its children are yielded, but
  // directories among them are not entered. With 0, only the root is yielded.
  if (options_.max_depth.has_value() && depth >= *options_.max_depth) return std::nullopt;
  Frame frame;
  frame.path = directory.path;
  // Device and inode identify the directory for the loop test and the device rule. When neither
  // option is on and the entry has no metadata, the extra lookup is skipped.
  if (directory.metadata.has_value()) {
    frame.device = directory.metadata->device;
    frame.inode = directory.metadata->inode;
  } else if (options_.follow_links || options_.same_file_system) {
    // Read before opening, so a directory on another device is never opened.
    Result<Metadata, IoError> own = symlink_metadata_of_path(directory.path);
    if (!own.ok()) return DirectoryTreeError::io_error(depth, std::move(own).error(), directory.path);
    frame.device = own.value().device;
    frame.inode = own.value().inode;
  }
  if (options_.same_file_system && depth > 0 && frame.device != root_device_) return std::nullopt;
  Result<DirectoryListing, IoError> opened = DirectoryListing::open(directory.path);
  if (!opened.ok()) return DirectoryTreeError::io_error(depth, std::move(opened).error(), directory.path);
  DirectoryListing& listing = opened.value();

  std::vector<Item> errors;
  std::vector<DirectoryTreeEntry> entries;
  // The whole directory is read before its first child is yielded, and the listing closes when
  // this function returns. Deep trees therefore hold no chain of open descriptors, only the stored
  // entries.
  while (std::optional<Result<DirectoryRecord, IoError>> record = listing.next()) {
    if (!record->ok()) {
      errors.emplace_back(make_err(DirectoryTreeError::io_error(depth + 1, std::move(*record).error(), directory.path)));
      continue;
    }
    DirectoryRecord& found = record->value();
    DirectoryTreeEntry child;
    child.depth = depth + 1;
    child.kind = found.kind;
    child.listing_inode = found.inode;
    child.name_length = found.name_length;
    // A followed link takes its target's kind, so a link to a directory can be entered later. When
    // the target cannot be read, an error takes the entry's place.
    if (found.kind == FileKind::Symlink && options_.follow_links) {
      Result<Metadata, IoError> target = metadata_at(listing.descriptor(), found.name(), true);
      if (!target.ok()) {
        errors.emplace_back(make_err(DirectoryTreeError::io_error(depth + 1, std::move(target).error(), found.path)));
        continue;
      }
      child.kind = target.value().kind;
      child.followed_link = true;
      child.metadata = target.value();
    }
    // The path is moved last because found.name() is a view into it and the error above still
    // needs it.
    child.path = std::move(found.path);
    entries.push_back(std::move(child));
  }
  // Only entries are sorted. Those that compare equal keep their listing order, as do all of them
  // when no comparison is set.
  if (options_.comes_before) std::stable_sort(entries.begin(), entries.end(), options_.comes_before);

  frame.items.reserve(errors.size() + entries.size());
  // Items are taken from the back, so both groups are stored in reverse. Entries a, b and error e
  // are stored as b, a, e and come out as e, a, b.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) frame.items.emplace_back(std::move(*it));
  for (auto it = errors.rbegin(); it != errors.rend(); ++it) frame.items.push_back(std::move(*it));
  stack_.push_back(std::move(frame));
  return std::nullopt;
}

// Compares device and inode because a link gives the same directory a different path. The pointer
// is into the stack and holds only until the stack changes.
const DirectoryTreeIterator::Frame* DirectoryTreeIterator::open_ancestor(const DirectoryTreeEntry& entry) const {
  if (!entry.metadata.has_value()) return nullptr;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (it->device == entry.metadata->device && it->inode == entry.metadata->inode) return &*it;
  }
  return nullptr;
}

std::optional<DirectoryTreeIterator::Item> DirectoryTreeIterator::next() {
  if (!started_) {
    started_ = true;
    return root_item();
  }
  // Entering is put off until the call after the directory was yielded, so a directory comes
  // before its contents and is not opened if the caller stops there.
  if (pending_directory_.has_value()) {
    const DirectoryTreeEntry directory = std::move(*pending_directory_);
    // Moving out of an optional leaves it engaged; without the reset the same directory would be
    // entered again on the next call.
    pending_directory_.reset();
    if (std::optional<DirectoryTreeError> error = descend(directory)) return Item(make_err(std::move(*error)));
  }
  // A newly pushed frame is on top, so a directory's contents come before its remaining siblings.
  // Used-up frames are dropped, which leaves only ancestors of the current item below it.
  while (!stack_.empty()) {
    Frame& top = stack_.back();
    if (top.items.empty()) {
      stack_.pop_back();
      continue;
    }
    Item item = std::move(top.items.back());
    top.items.pop_back();
    if (item.ok() && item.value().kind == FileKind::Directory) {
      DirectoryTreeEntry& entry = item.value();
      if (entry.followed_link) {
        // If /a/b links to /a, the result is a loop error with ancestor /a and child /a/b. It
        // replaces the entry and nothing is left pending, so the walk goes on with the next
        // sibling.
        if (const Frame* ancestor = open_ancestor(entry)) {
          return Item(make_err(DirectoryTreeError::loop(entry.depth, ancestor->path, std::move(entry.path))));
        }
      }
      pending_directory_ = entry;
    }
    return item;
  }
  return std::nullopt;
}

}  // namespace zk::platform

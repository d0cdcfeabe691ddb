// Walk entries: their constructors, the metadata read when the listing
// carried none, the own-output test, and the iterator's errors converted.
#include "ignore/walk_entry.h"

#include <utility>

#include "platform/fatal.h"

namespace zk::ignore {

namespace {
// Builds walk entries from three sources (standard input, the iterator's records, and paths or
// listing records) and answers later questions about them with as little reading as possible. The
// factories keep what the source already knew, such as metadata or the listing's inode; metadata()
// and is_own_output() consult that first and go to the file system when it does not settle the
// answer. Failures are wrapped from the inside out, depth before path, so the path, where there is
// one, ends up outermost.
constexpr std::string_view kStdinPath = "<stdin>";
}  // namespace

IgnoreError IgnoreError::from_iterator_error(platform::DirectoryTreeError error) {
  if (error.is_loop) {
    // Both paths travel inside the loop error, so it gets a depth but no path: depth 3 with a and
    // a/b/l becomes WithDepth {3, Loop {a, a/b/l}}.
    return IgnoreError::loop(std::move(error.ancestor), std::move(error.child)).with_depth(error.depth);
  }
  // The next line dereferences io, so an error of neither form must stop here.
  if (!error.io) platform::fatal_internal_error("iterator error holds neither a loop nor an I/O error");
  IgnoreError inner = IgnoreError::io(std::move(*error.io)).with_depth(error.depth);
  if (error.path) return std::move(inner).with_path(*error.path);
  return inner;
}

WalkEntry WalkEntry::stdin() {
  return WalkEntry(Kind::Stdin, std::string(), 0, EntryFileType(platform::FileKind::Other), false);
}

WalkEntry WalkEntry::from_serial(platform::DirectoryTreeEntry entry) {
  WalkEntry walk_entry(Kind::Serial, std::move(entry.path), entry.depth, EntryFileType(entry.kind),
                       entry.followed_link);
  walk_entry.metadata_ = std::move(entry.metadata);
  // For a followed link the listing's number is that of the link, not of the target the entry
  // stands for, so none is kept.
  if (!entry.followed_link) walk_entry.listing_inode_ = entry.listing_inode;
  return walk_entry;
}

platform::Result<WalkEntry, IgnoreError> WalkEntry::raw_from_path(std::uint64_t depth, std::string path,
                                                                  bool follow) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_path(path);
  if (!metadata.ok()) {
    return platform::make_err(IgnoreError::io(std::move(metadata).error()).with_depth(depth).with_path(path));
  }
  const EntryFileType file_type(metadata.value().kind);
  WalkEntry entry(Kind::Raw, std::move(path), depth, file_type, follow);
  entry.metadata_ = std::move(metadata).value();
  return entry;
}

WalkEntry WalkEntry::raw_from_listing(std::uint64_t depth, platform::DirectoryRecord record) {
  WalkEntry entry(Kind::Raw, std::move(record.path), depth, EntryFileType(record.kind), false);
  entry.listing_inode_ = record.inode;
  return entry;
}

std::string_view WalkEntry::path() const { return kind_ == Kind::Stdin ? kStdinPath : std::string_view(path_); }

std::optional<EntryFileType> WalkEntry::file_type() const {
  if (kind_ == Kind::Stdin) return std::nullopt;
  return file_type_;
}

platform::Result<platform::Metadata, IgnoreError> WalkEntry::metadata() const {
  if (kind_ == Kind::Stdin) {
    IgnoreError error = IgnoreError::io(platform::IoError::other("<stdin> has no metadata"));
    return platform::make_err(std::move(error).with_path(kStdinPath));
  }
  // An entry from raw_from_path with follow set has stored metadata too, yet it is passed over and
  // the target is read again.
  if (metadata_ && !followed_link_) return *metadata_;
  platform::Result<platform::Metadata, platform::IoError> read =
      followed_link_ ? platform::metadata_of_path(path_) : platform::symlink_metadata_of_path(path_);
  if (read.ok()) return std::move(read).value();
  IgnoreError error = IgnoreError::io(std::move(read).error());
  // The iterator's entries carry their depth in the error; the parallel
  // walk's do not.
  if (kind_ == Kind::Serial) error = std::move(error).with_depth(depth_);
  return platform::make_err(std::move(error).with_path(path_));
}

platform::Result<bool, IgnoreError> WalkEntry::is_own_output(const FileIdentity& own_output) const {
  if (kind_ == Kind::Stdin) return false;
  // The listing's inode is the file's own unless a link was followed, so a
  // different one settles the question without a system call.
  if (listing_inode_ && !followed_link_ && *listing_inode_ != own_output.file_index) return false;
  platform::Result<FileIdentity, platform::IoError> identity = FileIdentity::of_path(path_);
  if (!identity.ok()) {
    return platform::make_err(IgnoreError::io(std::move(identity).error()).with_depth(depth_).with_path(path_));
  }
  // An equal inode number proves little, since another device can use the same one; the identity
  // read from the path decides.
  return identity.value() == own_output;
}

}  // namespace zk::ignore

// The record both walks hand out for everything they find, and the result
// of one walk step.
//
// A `WalkEntry` is standard input, an entry of the recursive directory
// iterator (`Serial`, made from the iterator's own record) or an entry the
// parallel walk made from a path or a listing record (`Raw`). Its file type comes from the listing's `d_type`
// (or from metadata where the listing did not say), so no entry costs a
// system call of its own until a rule asks: metadata the listing did not
// carry is read when `metadata` is called. Accessors never stop a walk;
// failures come back as `IgnoreError`s in fixed shapes:
//   metadata of a Serial entry, raw_from_path, is_own_output:
//     WithPath {path, WithDepth {depth, Io}}
//   metadata of a Raw entry read from the file system: WithPath {path, Io}
//   iterator errors: see IgnoreError::from_iterator_error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ignore/error.h"
#include "ignore/file_identity.h"
#include "platform/directory.h"
#include "platform/directory_tree.h"
#include "platform/io_error.h"
#include "platform/metadata.h"
#include "platform/result.h"

namespace zk::ignore {

// The type of a walked entry: a directory, a symbolic link, a regular file,
// or something else (FIFO, socket, device), which is never searched.
class EntryFileType {
 public:
  explicit EntryFileType(platform::FileKind kind) : kind_(kind) {}

  bool is_directory() const { return kind_ == platform::FileKind::Directory; }
  bool is_symlink() const { return kind_ == platform::FileKind::Symlink; }
  bool is_regular_file() const { return kind_ == platform::FileKind::Regular; }
  // Neither a directory, a link nor a regular file.
  bool is_other() const { return kind_ == platform::FileKind::Other; }
  platform::FileKind kind() const { return kind_; }

  friend bool operator==(const EntryFileType&, const EntryFileType&) = default;

 private:
  platform::FileKind kind_;
};

class WalkEntry {
 public:
  enum class Kind : std::uint8_t { Stdin, Serial, Raw };

  // Standard input: no path of its own, no file type, no metadata.
  static WalkEntry stdin();
  // An entry of the recursive directory iterator, with the inode number its
  // listing reported when it came from one and is not a followed link.
  static WalkEntry from_serial(platform::DirectoryTreeEntry entry);
  // The entry for `path` at `depth`, its type and metadata those of the
  // target of a link; `follow` says whether it stands for a followed link.
  // Fails with WithPath {path, WithDepth {depth, Io}}.
  static platform::Result<WalkEntry, IgnoreError> raw_from_path(std::uint64_t depth, std::string path, bool follow);
  // The entry for one listing record at `depth`, without a system call.
  static WalkEntry raw_from_listing(std::uint64_t depth, platform::DirectoryRecord record);

  Kind kind() const { return kind_; }
  // The path; "<stdin>" for standard input.
  std::string_view path() const;
  // 0 for standard input and for the roots.
  std::uint64_t depth() const { return depth_; }
  // None for standard input.
  std::optional<EntryFileType> file_type() const;
  // Whether this is a directory (a link to one is not, unless followed).
  bool is_dir() const { return kind_ != Kind::Stdin && file_type_.is_directory(); }
  bool is_stdin() const { return kind_ == Kind::Stdin; }
  // Whether the entry stands for the target of a followed link.
  bool followed_link() const { return followed_link_; }
  // The inode number the directory listing reported, for entries read from
  // a listing (none for roots, standard input and followed links).
  std::optional<std::uint64_t> listing_inode() const { return listing_inode_; }

  // The problems met while reading this directory's ignore files.
  const std::optional<IgnoreError>& partial_error() const { return partial_error_; }
  std::optional<IgnoreError> take_partial_error() { return std::exchange(partial_error_, std::nullopt); }
  void set_partial_error(std::optional<IgnoreError> error) { partial_error_ = std::move(error); }

  // The metadata: the stored one, or read again (following links) for an
  // entry reached through a followed link, or read now (not following) when
  // the listing carried none. Standard input has none.
  platform::Result<platform::Metadata, IgnoreError> metadata() const;

  // Whether this entry is the file `own_output` identifies, by `stat` of
  // its path; false at once for standard input and for a listed entry whose
  // listing inode differs from the identity's.
  platform::Result<bool, IgnoreError> is_own_output(const FileIdentity& own_output) const;

 private:
  WalkEntry(Kind kind, std::string path, std::uint64_t depth, EntryFileType file_type, bool followed_link)
      : kind_(kind), path_(std::move(path)), depth_(depth), file_type_(file_type), followed_link_(followed_link) {}

  Kind kind_;
  std::string path_;
  std::uint64_t depth_;
  EntryFileType file_type_;
  bool followed_link_;
  std::optional<platform::Metadata> metadata_;
  std::optional<std::uint64_t> listing_inode_;
  std::optional<IgnoreError> partial_error_;
};

// What a walk delivers for one step: an entry or an error.
using WalkResult = platform::Result<WalkEntry, IgnoreError>;

}  // namespace zk::ignore

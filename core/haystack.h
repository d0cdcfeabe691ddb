// Haystacks: the walk entries that are searched or listed, with the path
// that is printed for each, and the iterators the single-threaded drivers
// take them from.
//
// `HaystackBuilder::build_from_walk_result` turns one walk result into at
// most one haystack: a walk error is reported (error flag set, message
// while messages are on) and gives none; an entry's attached ignore-file
// problem is printed (with both message switches on) without setting the
// flag. Standard input and explicit paths (depth 0, not a directory) are
// always haystacks; an entry found by the walk is one only when it is a
// regular file or a followed link to one, so that FIFOs, sockets and
// devices met in a tree are never opened. The builder is immutable and
// shared by every walker thread.
//
// Under the implied current directory the printed path drops its leading
// "./" component. The sorted iterators collect the whole walk first, so
// every message of the walk comes before any result.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ignore/walk_entry.h"
#include "platform/metadata.h"

namespace zk::core {

// One thing to search or list.
class Haystack {
 public:
  // `entry` printed without its leading "./" when `strip_dot_prefix` is on.
  Haystack(ignore::WalkEntry entry, bool strip_dot_prefix)
      : entry_(std::move(entry)), strip_dot_prefix_(strip_dot_prefix) {}

  // The path printed, searched and matched against globs: the entry's path,
  // without a first "." component when the builder strips it.
  std::string_view path() const;
  // Whether this is standard input.
  bool is_stdin() const { return entry_.is_stdin(); }
  // Standard input, or a path given on the command line (depth 0) that is
  // not a directory, links followed.
  bool is_explicit() const;

  // The walk entry: its depth, file type and attached ignore-file problem.
  const ignore::WalkEntry& entry() const { return entry_; }

 private:
  ignore::WalkEntry entry_;
  bool strip_dot_prefix_;
};

// Turns walk results into haystacks; immutable, shared by every walker
// thread.
class HaystackBuilder {
 public:
  // `strip_dot_prefix` is the record's implied-paths switch.
  explicit HaystackBuilder(bool strip_dot_prefix) : strip_dot_prefix_(strip_dot_prefix) {}

  // The haystack of `result`, or none; reports errors itself and never
  // fails. A message that cannot be written ends the process.
  std::optional<Haystack> build_from_walk_result(ignore::WalkResult result) const;

 private:
  bool strip_dot_prefix_;
};

// What an iterator has left: at least `lower`, at most `upper` when known.
struct SizeHint {
  std::size_t lower = 0;
  std::optional<std::size_t> upper;
  friend bool operator==(const SizeHint&, const SizeHint&) = default;
};

// The haystacks of a single-threaded search or listing, one at a time.
// Owned and used by one thread.
class HaystackIterator {
 public:
  virtual ~HaystackIterator() = default;

  // The next haystack, or none at the end.
  virtual std::optional<Haystack> next() = 0;
  // Bounds of the number of haystacks left.
  virtual SizeHint size_hint() const = 0;
  // Drops up to `n` haystacks; answers how many of the `n` were missing.
  virtual std::size_t advance_by(std::size_t n);
  // Drops `n` haystacks, then gives the next; none when fewer were left.
  std::optional<Haystack> nth(std::size_t n);
};

// Which file time a time sort reads.
enum class TimeKind : std::uint8_t { Modified, Accessed, Created };

// A haystack with its file time, none when the time could not be read.
using TimedHaystack = std::pair<Haystack, std::optional<platform::FileTime>>;

// Serves collected haystacks (`Item` a haystack or a timed haystack) in the
// order they were sorted into; haystacks skipped by `advance_by` are
// released at once, the rest when the iterator goes.
template <typename Item>
class CollectedHaystackIter final : public HaystackIterator {
 public:
  explicit CollectedHaystackIter(std::vector<Item> items) : items_(std::move(items)) {}

  std::optional<Haystack> next() override {
    if (cursor_ == items_.size()) return std::nullopt;
    return std::move(haystack_of(items_[cursor_++]));
  }
  SizeHint size_hint() const override { return {items_.size() - cursor_, items_.size() - cursor_}; }
  std::size_t advance_by(std::size_t n) override {
    const std::size_t step = std::min(n, items_.size() - cursor_);
    for (std::size_t i = cursor_; i < cursor_ + step; ++i) {
      haystack_of(items_[i]) = Haystack(ignore::WalkEntry::stdin(), false);
    }
    cursor_ += step;
    return n - step;
  }

 private:
  static Haystack& haystack_of(Haystack& haystack) { return haystack; }
  static Haystack& haystack_of(TimedHaystack& timed) { return timed.first; }

  std::vector<Item> items_;
  std::size_t cursor_ = 0;
};

// Haystacks sorted by path, descending.
using SortedHaystackIter = CollectedHaystackIter<Haystack>;
// Haystacks sorted by a file time; the times are not handed out.
using TimeSortedHaystackIter = CollectedHaystackIter<TimedHaystack>;

// `haystack` with the `kind` time of its path (links followed); no time
// when the metadata or that time cannot be read. Prints nothing.
TimedHaystack pair_with_timestamp(Haystack haystack, TimeKind kind);

// Whether `a`'s path orders after `b`'s, compared component by component
// (each component by its bytes): the test of the descending path sort, by
// which "a+" comes before "a/b".
bool compare_paths_descending(const Haystack& a, const Haystack& b);

// Byte-wise order of two file names, a common prefix putting the shorter
// first: the per-directory order of an ascending path sort.
std::strong_ordering compare_file_names(std::string_view a, std::string_view b);

}  // namespace zk::core

// Haystack paths and tests, the builder's rules, and the sorted iterators.
//
// Paths are byte strings in which '/' is the only separator. The component
// comparison splits at '/', drops empty components (repeated separators)
// and "." components after the first, so "a/./b" and "a//b" order as "a/b".
#include "core/haystack.h"

#include <algorithm>

#include "cli/messages.h"
#include "core/high_args.h"
#include "platform/fatal.h"

namespace zk::core {
namespace {

// The path with its first component "." and the separators after it
// removed; unchanged when the first component is anything else.
std::string_view without_current_dir(std::string_view path) {
  if (path.size() < 2 || path[0] != '.' || path[1] != '/') return path;
  const std::size_t rest = path.find_first_not_of('/', 1);
  return rest == std::string_view::npos ? std::string_view() : path.substr(rest);
}

// The components of a path one at a time, as described at the top of the
// file; an absolute path starts with an empty component for its root,
// which orders before every name. Allocates nothing.
class Components {
 public:
  explicit Components(std::string_view path) : path_(path) {}

  std::optional<std::string_view> next() {
    if (at_ == 0 && !path_.empty() && path_.front() == '/' && !root_done_) {
      root_done_ = true;
      seen_any_ = true;
      return std::string_view();
    }
    while (at_ < path_.size()) {
      std::size_t end = path_.find('/', at_);
      if (end == std::string_view::npos) end = path_.size();
      const std::string_view part = path_.substr(at_, end - at_);
      at_ = end + 1;
      const bool first = !seen_any_;
      if (part.empty() || (part == "." && !first)) continue;
      seen_any_ = true;
      return part;
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  std::size_t at_ = 0;
  bool root_done_ = false;
  bool seen_any_ = false;
};

// Whether `a` orders before `b`, component by component.
bool path_less(std::string_view a, std::string_view b) {
  Components left(a);
  Components right(b);
  for (;;) {
    const std::optional<std::string_view> x = left.next();
    const std::optional<std::string_view> y = right.next();
    if (!x || !y) return !x && y.has_value();
    if (*x != *y) return *x < *y;
  }
}

std::optional<platform::FileTime> time_of(const platform::Metadata& metadata, TimeKind kind) {
  switch (kind) {
    case TimeKind::Modified: return metadata.modified;
    case TimeKind::Accessed: return metadata.accessed;
    case TimeKind::Created: return metadata.created;
  }
  platform::fatal_internal_error("time kind out of range");
}

// Ascending time order: present times by value, then the missing ones.
bool time_before(const std::optional<platform::FileTime>& a, const std::optional<platform::FileTime>& b) {
  if (!a || !b) return a.has_value() && !b.has_value();
  if (a->seconds != b->seconds) return a->seconds < b->seconds;
  return a->nanoseconds < b->nanoseconds;
}

// Prints `error` as a message while both message switches are on.
void print_ignore_problem(const ignore::IgnoreError& error) {
  if (cli::messages_enabled() && cli::ignore_messages_enabled()) cli::write_message(error.display());
}

}  // namespace

std::string_view Haystack::path() const {
  const std::string_view path = entry_.path();
  return strip_dot_prefix_ ? without_current_dir(path) : path;
}

bool Haystack::is_explicit() const {
  if (entry_.is_stdin()) return true;
  if (entry_.depth() != 0) return false;
  const std::optional<ignore::EntryFileType> type = entry_.file_type();
  bool directory = false;
  if (type && type->is_directory() && !type->is_symlink()) {
    directory = true;
  } else if ((type && type->is_symlink()) || entry_.followed_link()) {
    auto target = platform::metadata_of_path(entry_.path());
    directory = target.ok() && target.value().kind == platform::FileKind::Directory;
  }
  return !directory;
}

std::optional<Haystack> HaystackBuilder::build_from_walk_result(ignore::WalkResult result) const {
  if (!result.ok()) {
    cli::set_errored();
    cli::print_message(result.error().display());
    return std::nullopt;
  }
  Haystack haystack(std::move(result).value(), strip_dot_prefix_);
  if (const auto& problem = haystack.entry().partial_error()) print_ignore_problem(*problem);
  if (haystack.is_stdin() || haystack.is_explicit()) return haystack;
  // Found by the walk: only regular files (a followed link carries its
  // target's type). FIFOs, sockets and devices would block or never end.
  const std::optional<ignore::EntryFileType> type = haystack.entry().file_type();
  if (type && type->is_regular_file()) return haystack;
  return std::nullopt;
}

std::size_t HaystackIterator::advance_by(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!next()) return n - i;
  }
  return 0;
}

std::optional<Haystack> HaystackIterator::nth(std::size_t n) {
  if (advance_by(n) != 0) return std::nullopt;
  return next();
}

TimedHaystack pair_with_timestamp(Haystack haystack, TimeKind kind) {
  auto metadata = platform::metadata_of_path(haystack.path());
  std::optional<platform::FileTime> time;
  if (metadata.ok()) time = time_of(metadata.value(), kind);
  return {std::move(haystack), time};
}

bool compare_paths_descending(const Haystack& a, const Haystack& b) {
  return path_less(b.path(), a.path());
}

std::strong_ordering compare_file_names(std::string_view a, std::string_view b) {
  const int order = a.compare(b);
  if (order < 0) return std::strong_ordering::less;
  if (order > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

std::unique_ptr<HaystackIterator> HighLevelArgs::sort_haystacks(std::unique_ptr<HaystackIterator> walk) const {
  if (!sort || (sort->key == SortSpec::Key::Path && sort->order == SortSpec::Order::Ascending)) return walk;
  if (sort->key == SortSpec::Key::Path) {
    std::vector<Haystack> haystacks;
    while (std::optional<Haystack> haystack = walk->next()) haystacks.push_back(std::move(*haystack));
    std::stable_sort(haystacks.begin(), haystacks.end(), compare_paths_descending);
    return std::make_unique<SortedHaystackIter>(std::move(haystacks));
  }
  TimeKind kind = TimeKind::Modified;
  if (sort->key == SortSpec::Key::Accessed) kind = TimeKind::Accessed;
  if (sort->key == SortSpec::Key::Created) kind = TimeKind::Created;
  std::vector<TimedHaystack> timed;
  while (std::optional<Haystack> haystack = walk->next()) {
    timed.push_back(pair_with_timestamp(std::move(*haystack), kind));
  }
  if (sort->order == SortSpec::Order::Ascending) {
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedHaystack& a, const TimedHaystack& b) { return time_before(a.second, b.second); });
  } else {
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedHaystack& a, const TimedHaystack& b) { return time_before(b.second, a.second); });
  }
  return std::make_unique<TimeSortedHaystackIter>(std::move(timed));
}

}  // namespace zk::core

// `MultiGlob`: many globs matched against one path at once, answering
// whether any glob matches and which globs match (as glob indices, the
// order the globs were added in).
//
// Each glob goes to the cheapest matcher its classification allows: hash
// lookups of the whole path, of the file name and of the extension (the
// path and file-name maps skip lengths no key has, by a 64-bit mask of key
// lengths mod 64); one Aho-Corasick automaton for all prefixes and one for
// all suffixes, each searching only as many bytes as its longest text;
// per-extension lists of regexes; and at most two regex sets (file name,
// whole path), each answered by one search. Paths are byte strings whose
// only separator is '/'; '\' is an ordinary byte of a file name.
//
// A MultiGlob is immutable after building and is searched by any number of
// threads at once; copies share the compiled automata and regexes. The
// regex matchers take per-thread caches and pattern sets from pools and
// give them back, so a search allocates nothing once the pools are warm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "glob/error.h"
#include "glob/literal_map.h"
#include "glob/pattern.h"
#include "literal/aho_corasick/ahocorasick.h"
#include "platform/result.h"
#include "regex/meta/build_error.h"
#include "regex/meta/regex.h"
#include "regex/util/pattern_set.h"
#include "regex/util/pool.h"

namespace zk::glob {

// The subject of a glob match: the path, its file name and its extension,
// borrowed from the caller's bytes or owned.
class PathCandidate {
 public:
  // A candidate viewing `path`, which must outlive it.
  static PathCandidate new_(std::string_view path);
  // A candidate owning `path`.
  static PathCandidate new_owned(std::string path);

  // The path's bytes, unchanged.
  std::string_view path() const { return owned_ ? std::string_view(owned_path_) : path_; }
  // The bytes after the last '/' (the whole path without one); empty for
  // an empty path, a path ending in '/' and a file name of exactly "..".
  std::string_view file_name() const { return path().substr(file_name_start_, file_name_len_); }
  // The file name from its last '.' on; empty without a '.'. ".bashrc" has
  // ".bashrc", "foo." has ".", "a.tar.gz" has ".gz".
  std::string_view extension() const { return path().substr(extension_start_, extension_len_); }

 private:
  PathCandidate() = default;
  void split();

  bool owned_ = false;
  std::string owned_path_;
  std::string_view path_;
  std::size_t file_name_start_ = 0;
  std::size_t file_name_len_ = 0;
  std::size_t extension_start_ = 0;
  std::size_t extension_len_ = 0;
};

// The regex of one glob's regex text under the glob sets' settings (nest
// limit 250, '.' matching '\n', bytes rather than UTF-8, 10 MiB NFA and
// lazy-DFA limits), with the leftmost-first match kind.
platform::Result<regex::meta::Regex, regex::meta::BuildError> compile_glob_regex(std::string_view regex_text);

namespace detail {

// Makes the pattern sets of one regex set, sized to its pattern count.
struct PatternSetCreator {
  std::size_t capacity;
  regex::util::PatternSet operator()() const { return regex::util::PatternSet(capacity); }
};
using PatternSetPool = regex::util::Pool<regex::util::PatternSet, PatternSetCreator>;

// A map from whole paths or file names to glob indices, with the mask of
// key lengths mod 64.
struct LiteralMatcher {
  LiteralMap map;
  std::uint64_t length_mask = 0;
  bool file_name = false;
};
// A map from extensions to glob indices.
struct ExtensionMatcher {
  LiteralMap map;
};
// One automaton over prefix (or suffix) texts; pattern p is glob
// glob_of_pattern[p].
struct AffixMatcher {
  literal::aho_corasick::AhoCorasick automaton;
  std::vector<std::size_t> glob_of_pattern;
  std::size_t longest = 0;
  bool suffix = false;
};
// Per extension, the (glob index, regex) entries in adding order.
struct RequiredExtensionMatcher {
  struct Entry {
    std::size_t glob;
    std::shared_ptr<const regex::meta::Regex> regex;
  };
  LiteralMap map;  // extension -> positions in entries
  std::vector<Entry> entries;
};
// One regex over several globs' regex texts; pattern p is glob
// glob_of_pattern[p]. The pool of pattern sets is its own, shared by copies.
struct RegexSetMatcher {
  struct Shared {
    Shared(regex::meta::Regex regex, std::vector<std::size_t> globs)
        : regex(std::move(regex)),
          glob_of_pattern(std::move(globs)),
          sets(8, PatternSetCreator{glob_of_pattern.size()}) {}
    regex::meta::Regex regex;
    std::vector<std::size_t> glob_of_pattern;
    mutable PatternSetPool sets;
  };
  std::shared_ptr<const Shared> shared;
  bool file_name_only = false;
};

using StrategyMatcher =
    std::variant<LiteralMatcher, ExtensionMatcher, AffixMatcher, RequiredExtensionMatcher, RegexSetMatcher>;

}  // namespace detail

class MultiGlob {
 public:
  // The empty set: no globs, never a match.
  MultiGlob() = default;

  // Whether any glob matches `candidate`; stops at the first matcher with a
  // hit, the cheap ones first.
  bool is_match_candidate(const PathCandidate& candidate) const;
  // Clears `into`, then fills it with the indices of every matching glob,
  // ascending and without repeats.
  void matches_into(const PathCandidate& candidate, std::vector<std::size_t>& into) const;
  // The same as a new list.
  std::vector<std::size_t> matches(const PathCandidate& candidate) const;

  // The number of globs the set was built from.
  std::size_t len() const { return glob_count_; }
  // Whether the set was built from no globs (and so never matches).
  bool is_empty() const { return glob_count_ == 0; }

  // One line per matcher, in search order ("extension map: 2 keys", ...),
  // for tests and benchmarks.
  std::string debug() const;

 private:
  friend class MultiGlobBuilder;

  std::size_t glob_count_ = 0;
  std::vector<detail::StrategyMatcher> matchers_;
};

// Collects globs; the position of a glob in the list is its glob index.
class MultiGlobBuilder {
 public:
  // Appends `glob`, whose index is the number of globs added before it.
  MultiGlobBuilder& add(GlobPattern glob) {
    globs_.push_back(std::move(glob));
    return *this;
  }
  // The number of globs added so far.
  std::size_t len() const { return globs_.size(); }

  // The set of the globs added so far (the builder is unchanged), or the
  // first failure: a required-extension regex that does not compile (with
  // that regex text as the error's glob), then a regex set that does not
  // compile, or an automaton that cannot be built (both without glob text).
  platform::Result<MultiGlob, GlobError> build() const;

 private:
  std::vector<GlobPattern> globs_;
};

}  // namespace zk::glob

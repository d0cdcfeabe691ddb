// File types: names for sets of file-name globs ("py" for "*.py" and
// "*.pyi"), and the selections made with them.
//
// The builder holds the type definitions (the built-in table, then what the
// command line adds or clears) and the choices, in order: select a type or
// negate it. The matcher it builds compiles only the globs of chosen types
// into one glob set and matches a file's name against it; the matching glob
// of the choice given last decides. Directories are never decided, so a walk
// always descends. A built matcher is immutable and shared by all walker
// threads; each match takes its own index list from a pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "glob/multi_glob.h"
#include "ignore/error.h"
#include "ignore/match_verdict.h"
#include "platform/result.h"
#include "regex/util/pool.h"

namespace zk::ignore {

// One type: its name and its glob texts in the order they were added.
struct FileTypeDefinition {
  std::string name;
  std::vector<std::string> globs;

  friend bool operator==(const FileTypeDefinition&, const FileTypeDefinition&) = default;
};

// One choice of the command line: files of the type are wanted (Select) or
// not wanted (Negate).
struct TypeChoice {
  enum class Kind : std::uint8_t { Select, Negate };

  Kind kind = Kind::Select;
  std::string name;

  friend bool operator==(const TypeChoice&, const TypeChoice&) = default;
};

// A type verdict names the definition of the deciding choice.
using TypeVerdict = MatchVerdict<FileTypeDefinition>;

// One entry of the built-in table: one or two type names and the globs,
// each list separated by single spaces (no built-in name or glob holds one).
struct DefaultTypeEntry {
  std::string_view names;
  std::string_view globs;
};

// The built-in table, entries in byte order of their first name.
std::span<const DefaultTypeEntry> default_type_entries();

// The words of a list separated by single spaces.
std::vector<std::string_view> split_type_words(std::string_view list);

class FileTypeMatcher {
 public:
  // No definitions, no choices: every answer is None.
  static FileTypeMatcher empty();

  // The verdict for `path`: None for a directory and when nothing is chosen;
  // else by the file name, Whitelist or Ignore from the last choice with a
  // matching glob, and otherwise Ignore when some type is selected (also for
  // a path without a file name), None when not.
  TypeVerdict matched(std::string_view path, bool is_dir) const;

  // The definitions sorted by name, each one's globs sorted, for the listing.
  const std::vector<FileTypeDefinition>& definitions() const { return *definitions_; }
  // Whether at least one choice selects.
  bool any_select() const { return any_select_; }
  // The number of globs of all choices in the glob set.
  std::size_t glob_count() const { return glob_set_.len(); }

 private:
  friend class FileTypeMatcherBuilder;
  using IndexList = std::vector<std::size_t>;
  using IndexPool = regex::util::Pool<IndexList, IndexList (*)()>;

  // A choice with a copy of its definition, globs in the order added.
  struct Choice {
    TypeChoice::Kind kind;
    FileTypeDefinition definition;
  };
  // For each glob of the set: its choice and its index in that definition.
  struct GlobOwner {
    std::size_t choice;
    std::size_t glob;
  };

  FileTypeMatcher() = default;

  // Copies share everything: all immutable but the pool.
  std::shared_ptr<const std::vector<FileTypeDefinition>> definitions_;
  std::shared_ptr<const std::vector<Choice>> choices_;
  std::vector<GlobOwner> glob_owner_;
  glob::MultiGlob glob_set_;
  std::shared_ptr<IndexPool> match_buffers_;
  bool any_select_ = false;
};

class FileTypeMatcherBuilder {
 public:
  // No definitions, no choices.
  FileTypeMatcherBuilder() = default;
  static FileTypeMatcherBuilder new_() { return FileTypeMatcherBuilder(); }

  // Adds every name and glob of the built-in table, in table order.
  FileTypeMatcherBuilder& add_defaults();
  // Appends `glob` to the type `name`, created empty when new. The glob is
  // not compiled here. Fails with InvalidDefinition for the name "all" and
  // for a name with a character that is neither Alphabetic nor a number.
  platform::Result<void, IgnoreError> add(std::string_view name, std::string_view glob);
  // One --type-add value: "name:glob", or "name:include:a,b,..." appending
  // every glob of the named types in order (all of them defined, else
  // nothing is added). Any other shape is InvalidDefinition.
  platform::Result<void, IgnoreError> add_definition(std::string_view text);
  // Removes the type `name` entirely; an undefined name is no error.
  FileTypeMatcherBuilder& clear(std::string_view name);
  // Appends a Select choice; "all" selects every type defined now, in name
  // order. Whether the name is defined is checked by build().
  FileTypeMatcherBuilder& select(std::string_view name);
  // The same with Negate.
  FileTypeMatcherBuilder& negate(std::string_view name);

  // Copies of the definitions sorted by name, each one's globs sorted (byte
  // order).
  std::vector<FileTypeDefinition> definitions() const;
  // The choices so far, in order.
  const std::vector<TypeChoice>& choices() const { return choices_; }

  // The matcher of the choices: UnrecognizedFileType for a chosen name that
  // is not defined, Glob with the glob for a glob of a chosen type that does
  // not compile, Glob without one when the glob set cannot be built.
  platform::Result<FileTypeMatcher, IgnoreError> build() const;

 private:
  void choose(TypeChoice::Kind kind, std::string_view name);

  std::unordered_map<std::string, FileTypeDefinition> types_;
  std::vector<TypeChoice> choices_;
};

}  // namespace zk::ignore

// The flag parser: turns one argument list into updates of a LowLevelArgs
// record, and suggests similar flags for a mistyped long name.
//
// One process-wide parser holds every name of every flag (long names,
// aliases, short letters and negations) in table order, and a hash map from
// name bytes to an entry, built once under a one-time guard and read-only
// afterwards. Long names and short letters share the map, so "--n" finds the
// flag whose short letter is n. Parsing walks the tokens in order: values
// become positional arguments, -h, --help, -V and --version set the special
// mode, every other flag is looked up and applied. The first failure stops
// the parse with an error whose chain names what failed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/flags/flag.h"
#include "core/flags/flag_value.h"
#include "core/flags/low_args.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core::flags {

// How an entry's name names its flag.
enum class FlagNameKind : std::uint8_t { Standard, Negated, Alias };

// One name of one flag: a long, alias or negated name (without "--"), or a
// short letter (one byte).
struct FlagLookupEntry {
  const Flag* flag;
  std::string name;
  FlagNameKind kind;
  bool is_short;
};

class FlagParser {
 public:
  using ParseResult = platform::Result<void, platform::Error>;

  // The process-wide parser over the flag table, built on first use.
  static const FlagParser& get();

  // A parser over `table`: per flag, in table order, its long name, its
  // aliases, its short letter and its negation. A name given twice is a
  // broken invariant of the table and stops the program.
  static FlagParser build(std::span<const Flag> table);

  // The map's keys view the names held by the list, so a copy would look
  // its names up in the original; moving keeps the list's storage.
  FlagParser(const FlagParser&) = delete;
  FlagParser& operator=(const FlagParser&) = delete;
  FlagParser(FlagParser&&) = default;
  FlagParser& operator=(FlagParser&&) = default;
  ~FlagParser() = default;

  // The position of the entry named `name`, if any.
  std::optional<std::size_t> find(std::string_view name) const;
  const FlagLookupEntry& entry(std::size_t position) const { return entries_[position]; }
  std::span<const FlagLookupEntry> entries() const { return entries_; }

  // The flag that carries `name` (as a flag reference in the help gives
  // it), through the process-wide parser; null for an unknown name.
  static const Flag* find_flag(std::string_view name);

  // Applies `arguments` (without the program's name) to `args`, in order.
  // A failure stops at once; `args` then holds the updates made before it.
  ParseResult parse(std::span<const OsString> arguments, LowLevelArgs& args) const;

 private:
  FlagParser() = default;

  std::vector<FlagLookupEntry> entries_;
  std::unordered_map<std::string_view, std::size_t> positions_;
};

// "--name" for a long, alias or negated entry; "-x" for a short one.
std::string display_flag_name(const FlagLookupEntry& entry);

// "similar flags that are available: --a, --b" listing every long,
// negated and alias name of the table whose trigram set is at least 0.4
// similar to that of `name`, in table order; nothing when there is none.
std::optional<std::string> suggest_similar_flags(std::string_view name);

// The set of 3-byte windows of `name`, ordered bytewise; a name shorter than
// 3 bytes is padded with "!" on the right to give one element.
std::vector<std::string> flag_name_trigrams(std::string_view name);

// |a ∩ b| / |a ∪ b| of two non-empty sorted sets.
double jaccard_index(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace zk::core::flags

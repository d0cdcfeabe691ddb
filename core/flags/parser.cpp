/*
 * Turns command-line tokens into changes to a settings record through one name lookup. The flag
 * table is flattened into a list of names, with a map from each name to its place in that list.
 * Parsing pulls tokens one at a time, deals with the help and version forms itself and finds other
 * flags through the map; the matched flag's own apply step then writes the record. An unknown long
 * name is instead compared with the table's names by their three-byte pieces.
 */
#include "core/flags/parser.h"

#include <algorithm>
#include <utility>

#include "core/flags/flag_table.h"
#include "core/flags/tokenizer.h"
#include "platform/fatal.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::core::flags {

using platform::make_err;

FlagParser FlagParser::build(std::span<const Flag> table) {
  FlagParser parser;
  for (const Flag& flag : table) {
    parser.entries_.push_back({&flag, std::string(flag.long_form()), FlagNameKind::Standard, false});
    for (std::string_view alias : flag.alias_list()) {
      parser.entries_.push_back({&flag, std::string(alias), FlagNameKind::Alias, false});
    }
    if (auto letter = flag.short_letter()) {
      parser.entries_.push_back({&flag, std::string(1, *letter), FlagNameKind::Standard, true});
    }
    if (auto negation = flag.negation_form()) {
      parser.entries_.push_back({&flag, std::string(*negation), FlagNameKind::Negated, false});
    }
  }
  // The keys view the entries' names, so the list is complete before the
  // first key is taken.
  parser.positions_.reserve(parser.entries_.size());
  for (std::size_t i = 0; i < parser.entries_.size(); ++i) {
    // emplace returns false and keeps the earlier entry when the name is already present. Letters
    // share the map with long names, so a flag named "a" also clashes with another flag's letter
    // 'a'.
    if (!parser.positions_.emplace(parser.entries_[i].name, i).second) {
      platform::fatal_internal_error("the flag table names \"" + parser.entries_[i].name + "\" twice");
    }
  }
  return parser;
}

const FlagParser& FlagParser::get() {
  static const FlagParser parser = build(flag_table());
  return parser;
}

std::optional<std::size_t> FlagParser::find(std::string_view name) const {
  auto it = positions_.find(name);
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

const Flag* FlagParser::find_flag(std::string_view name) {
  const FlagParser& parser = get();
  auto position = parser.find(name);
  return position ? parser.entry(*position).flag : nullptr;
}

std::string display_flag_name(const FlagLookupEntry& entry) {
  return (entry.is_short ? "-" : "--") + entry.name;
}

FlagParser::ParseResult FlagParser::parse(std::span<const OsString> arguments, LowLevelArgs& args) const {
  ArgTokenizer tokenizer(arguments);
  while (true) {
    auto token = tokenizer.next();
    if (!token.ok()) return make_err(std::move(token).error().context("invalid CLI arguments"));
    ArgToken& item = token.value();
    std::optional<std::size_t> position;
    switch (item.kind) {
      case ArgToken::Kind::End: return {};
      case ArgToken::Kind::Value: args.positional.push_back(std::move(item.value)); continue;
      case ArgToken::Kind::Short: {
        // Matched ahead of the map, and the loop then goes on, so a later mode replaces an earlier
        // one and a later bad flag still fails the parse.
        if (item.short_name == 'h') {
          args.special = SpecialMode::HelpShort;
          continue;
        }
        if (item.short_name == 'V') {
          args.special = SpecialMode::VersionShort;
          continue;
        }
        // The cast to one byte would turn U+0161 into 0x61, the letter 'a', so a character outside
        // ASCII gets no position and is reported as unrecognized.
        if (item.short_name < 0x80) position = find(std::string(1, static_cast<char>(item.short_name)));
        if (!position) {
          std::string message = "unrecognized flag -";
          std::uint8_t buffer[4];
          const std::size_t len = regex::syntax::utf8::encode_utf8(item.short_name, buffer);
          message.append(reinterpret_cast<const char*>(buffer), len);
          return make_err(platform::Error(std::move(message)));
        }
        break;
      }
      case ArgToken::Kind::Long: {
        if (item.long_name == "help") {
          args.special = SpecialMode::HelpLong;
          continue;
        }
        if (item.long_name == "version") {
          args.special = SpecialMode::VersionLong;
          continue;
        }
        position = find(item.long_name);
        if (!position) {
          std::string message = "unrecognized flag --" + item.long_name;
          if (auto suggestion = suggest_similar_flags(item.long_name)) {
            message += "\n\n";
            message += *suggestion;
          }
          return make_err(platform::Error(std::move(message)));
        }
        break;
      }
    }
    const FlagLookupEntry& found = entry(*position);
    FlagValue value = FlagValue::make_switch(true);
    // Negation is tested first because a negated name takes no value even where its flag does: the
    // argument after --no-context-separator stays positional. A switch given a value, as in -n=1,
    // is not refused here; its change is applied, and the following tokenizer.next() reports the
    // unexpected argument.
    if (found.kind == FlagNameKind::Negated) {
      value = FlagValue::make_switch(false);
    } else if (!found.flag->is_boolean_switch()) {
      auto taken = tokenizer.value();
      if (!taken.ok()) {
        return make_err(std::move(taken).error().context("missing value for flag " + display_flag_name(found)));
      }
      value = FlagValue::make_value(std::move(taken.value()));
    }
    auto applied = found.flag->apply_value(std::move(value), args);
    if (!applied.ok()) {
      return make_err(std::move(applied).error().context("error parsing flag " + display_flag_name(found)));
    }
  }
}

std::vector<std::string> flag_name_trigrams(std::string_view name) {
  std::vector<std::string> trigrams;
  if (name.size() < 3) {
    std::string padded(name);
    padded.resize(3, '!');
    trigrams.push_back(std::move(padded));
    return trigrams;
  }
  for (std::size_t i = 0; i + 3 <= name.size(); ++i) trigrams.emplace_back(name.substr(i, 3));
  // jaccard_index needs sorted lists without repeats: "color" is cut into col, olo, lor and
  // returned as col, lor, olo.
  std::sort(trigrams.begin(), trigrams.end());
  trigrams.erase(std::unique(trigrams.begin(), trigrams.end()), trigrams.end());
  return trigrams;
}

double jaccard_index(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::uint32_t both = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  // With both lists sorted, the smaller head cannot turn up later in the other list, so it is
  // skipped; equal heads count once and both sides advance.
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      ++both, ++i, ++j;
    }
  }
  // Shared pieces are counted in both sizes, so they are taken off once: "colour" has 4 and
  // "color" 3 with 2 shared, giving 2 / (4 + 3 - 2) = 0.4. Two empty lists would divide zero by
  // zero; flag_name_trigrams returns at least one element.
  const auto either = static_cast<std::uint32_t>(a.size() + b.size() - both);
  return static_cast<double>(both) / static_cast<double>(either);
}

std::optional<std::string> suggest_similar_flags(std::string_view name) {
  const std::vector<std::string> wanted = flag_name_trigrams(name);
  std::string list;
  auto consider = [&](std::string_view candidate) {
    // The comparison is strict, so a score of exactly 0.4 is still listed.
    if (jaccard_index(wanted, flag_name_trigrams(candidate)) < 0.4) return;
    if (!list.empty()) list += ", ";
    list += "--";
    list += candidate;
  };
  for (const Flag& flag : flag_table()) {
    consider(flag.long_form());
    if (auto negation = flag.negation_form()) consider(*negation);
    for (std::string_view alias : flag.alias_list()) consider(alias);
  }
  if (list.empty()) return std::nullopt;
  return "similar flags that are available: " + list;
}

}  // namespace zk::core::flags

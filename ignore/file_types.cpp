// The file-type builder and matcher. Definitions live in a hash map and
// choices in a list; building compiles the chosen types' globs into one glob
// set and records, for each glob index, the choice and glob it came from, so
// the highest matching index names the choice given last. Type names are
// checked character by character against the Unicode letter and number
// tables; globs are compiled only when their type is chosen.
#include "ignore/file_types.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "glob/pattern.h"
#include "platform/fatal.h"
#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::ignore {
namespace {

std::vector<std::size_t> make_index_list() { return {}; }

// Whether every character of `name` is a letter or a number; a byte that
// does not start a valid UTF-8 character is neither.
bool is_valid_type_name(std::string_view name) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::optional<regex::syntax::utf8::DecodedChar> decoded = regex::syntax::utf8::decode_utf8(bytes.subspan(at));
    if (!decoded) return false;
    const char32_t c = decoded->value;
    if (!regex::syntax::unicode::is_alphabetic(c) && !regex::syntax::unicode::is_number(c)) return false;
    at += decoded->len;
  }
  return true;
}

// The pieces of `text` between every `sep`: n separators give n + 1 pieces.
std::vector<std::string_view> split_at(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(sep, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// The last component of `path` when it is a normal name: trailing "/" and
// "/." are passed over; "", "/", "." and a last component ".." have none.
std::optional<std::string_view> file_name_of(std::string_view path) {
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() >= 2 && path.ends_with("/.")) {
      path.remove_suffix(1);
      continue;
    }
    break;
  }
  if (path.empty() || path == "/") return std::nullopt;
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace

std::vector<std::string_view> split_type_words(std::string_view list) {
  if (list.empty()) return {};
  return split_at(list, ' ');
}

FileTypeMatcher FileTypeMatcher::empty() {
  FileTypeMatcher matcher;
  matcher.definitions_ = std::make_shared<const std::vector<FileTypeDefinition>>();
  matcher.choices_ = std::make_shared<const std::vector<Choice>>();
  matcher.match_buffers_ =
      std::make_shared<IndexPool>(regex::util::default_match_index_pool_capacity(), &make_index_list);
  return matcher;
}

TypeVerdict FileTypeMatcher::matched(std::string_view path, bool is_dir) const {
  if (is_dir) return TypeVerdict::none();
  if (glob_set_.is_empty()) return TypeVerdict::none();
  const std::optional<std::string_view> name = file_name_of(path);
  if (!name) return any_select_ ? TypeVerdict::ignore(nullptr) : TypeVerdict::none();
  // File names are matched as the bytes they are.
  IndexPool::Guard indices = match_buffers_->get();
  glob_set_.matches_into(glob::PathCandidate::new_(*name), *indices);
  if (!indices->empty()) {
    const Choice& choice = (*choices_)[glob_owner_[indices->back()].choice];
    return choice.kind == TypeChoice::Kind::Select ? TypeVerdict::whitelist(&choice.definition)
                                                   : TypeVerdict::ignore(&choice.definition);
  }
  return any_select_ ? TypeVerdict::ignore(nullptr) : TypeVerdict::none();
}

FileTypeMatcherBuilder& FileTypeMatcherBuilder::add_defaults() {
  for (const DefaultTypeEntry& entry : default_type_entries()) {
    for (const std::string_view name : split_type_words(entry.names)) {
      for (const std::string_view glob : split_type_words(entry.globs)) {
        if (!add(name, glob).ok()) platform::fatal_internal_error("adding a default type should never fail");
      }
    }
  }
  return *this;
}

platform::Result<void, IgnoreError> FileTypeMatcherBuilder::add(std::string_view name, std::string_view glob) {
  if (name == "all" || !is_valid_type_name(name)) return platform::make_err(IgnoreError::invalid_definition());
  auto [it, inserted] = types_.try_emplace(std::string(name));
  if (inserted) it->second.name = std::string(name);
  it->second.globs.emplace_back(glob);
  return {};
}

platform::Result<void, IgnoreError> FileTypeMatcherBuilder::add_definition(std::string_view text) {
  const std::vector<std::string_view> parts = split_at(text, ':');
  if (parts.size() == 2) {
    if (parts[0].empty() || parts[1].empty()) return platform::make_err(IgnoreError::invalid_definition());
    return add(parts[0], parts[1]);
  }
  if (parts.size() != 3 || parts[0].empty() || parts[1] != "include" || parts[2].empty()) {
    return platform::make_err(IgnoreError::invalid_definition());
  }
  // Every included type must exist before anything is added. The globs are
  // copied first, since the new name may be one of the included types.
  std::vector<std::string> globs;
  for (const std::string_view included : split_at(parts[2], ',')) {
    const auto it = types_.find(std::string(included));
    if (it == types_.end()) return platform::make_err(IgnoreError::invalid_definition());
    globs.insert(globs.end(), it->second.globs.begin(), it->second.globs.end());
  }
  for (const std::string& glob : globs) {
    platform::Result<void, IgnoreError> added = add(parts[0], glob);
    if (!added.ok()) return added;
  }
  return {};
}

FileTypeMatcherBuilder& FileTypeMatcherBuilder::clear(std::string_view name) {
  types_.erase(std::string(name));
  return *this;
}

void FileTypeMatcherBuilder::choose(TypeChoice::Kind kind, std::string_view name) {
  if (name != "all") {
    choices_.push_back(TypeChoice{kind, std::string(name)});
    return;
  }
  // In name order, so that a run is reproducible; verdicts do not depend on
  // the order.
  std::vector<std::string_view> names;
  names.reserve(types_.size());
  for (const auto& [type_name, definition] : types_) names.push_back(type_name);
  std::sort(names.begin(), names.end());
  for (const std::string_view type_name : names) choices_.push_back(TypeChoice{kind, std::string(type_name)});
}

FileTypeMatcherBuilder& FileTypeMatcherBuilder::select(std::string_view name) {
  choose(TypeChoice::Kind::Select, name);
  return *this;
}

FileTypeMatcherBuilder& FileTypeMatcherBuilder::negate(std::string_view name) {
  choose(TypeChoice::Kind::Negate, name);
  return *this;
}

std::vector<FileTypeDefinition> FileTypeMatcherBuilder::definitions() const {
  std::vector<FileTypeDefinition> list;
  list.reserve(types_.size());
  for (const auto& [name, definition] : types_) {
    list.push_back(definition);
    std::sort(list.back().globs.begin(), list.back().globs.end());
  }
  std::sort(list.begin(), list.end(),
            [](const FileTypeDefinition& a, const FileTypeDefinition& b) { return a.name < b.name; });
  return list;
}

platform::Result<FileTypeMatcher, IgnoreError> FileTypeMatcherBuilder::build() const {
  FileTypeMatcher matcher;
  matcher.definitions_ = std::make_shared<const std::vector<FileTypeDefinition>>(definitions());
  std::vector<FileTypeMatcher::Choice> choices;
  choices.reserve(choices_.size());
  glob::MultiGlobBuilder globs;
  for (const TypeChoice& choice : choices_) {
    if (choice.kind == TypeChoice::Kind::Select) matcher.any_select_ = true;
    const auto it = types_.find(choice.name);
    if (it == types_.end()) return platform::make_err(IgnoreError::unrecognized_file_type(choice.name));
    const std::vector<std::string>& type_globs = it->second.globs;
    for (std::size_t g = 0; g < type_globs.size(); ++g) {
      platform::Result<glob::GlobPattern, glob::GlobError> parsed =
          glob::GlobPatternBuilder(type_globs[g]).literal_separator(true).build();
      if (!parsed.ok()) return platform::make_err(IgnoreError::glob(type_globs[g], parsed.error().kind().display()));
      globs.add(std::move(parsed).value());
      matcher.glob_owner_.push_back(FileTypeMatcher::GlobOwner{choices.size(), g});
    }
    choices.push_back(FileTypeMatcher::Choice{choice.kind, it->second});
  }
  platform::Result<glob::MultiGlob, glob::GlobError> built = globs.build();
  if (!built.ok()) return platform::make_err(IgnoreError::glob(std::nullopt, built.error().display()));
  matcher.glob_set_ = std::move(built).value();
  matcher.choices_ = std::make_shared<const std::vector<FileTypeMatcher::Choice>>(std::move(choices));
  matcher.match_buffers_ = std::make_shared<FileTypeMatcher::IndexPool>(
      regex::util::default_match_index_pool_capacity(), &make_index_list);
  return matcher;
}

}  // namespace zk::ignore

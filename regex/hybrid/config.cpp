// Merging and debug texts of the lazy DFA's configuration, its build error
// and its state IDs.
#include "regex/hybrid/config.h"

#include "regex/hybrid/id.h"
#include "regex/util/option_debug.h"

namespace zk::regex::hybrid {
namespace {

// For the two limit options T is itself an optional, so `append` must print the inner level too;
// append_limit does that.
template <typename T, typename Append>
void append_option(std::string& out, const char* name, const std::optional<T>& value, Append append) {
  out += name;
  out += ": ";
  util::append_debug_option(out, value, append);
}

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void append_count(std::string& out, std::size_t value) { out += std::to_string(value); }

// Prints the inner level of a three-way option. Together with append_option, unset gives None, no
// limit gives Some(None) and a limit of 3 gives Some(Some(3)).
void append_limit(std::string& out, const std::optional<std::size_t>& value) {
  util::append_debug_option(out, value, append_count);
}

// Only the outer optional is tested. For a three-way option, a second value set to no limit
// therefore counts as set and replaces a first value of 3, while an unset second value leaves the
// 3 in place.
template <typename T>
std::optional<T> pick(const std::optional<T>& first, const std::optional<T>& second) {
  return second ? second : first;
}

}  // namespace

// Builds a fresh configuration and changes neither input. Each option needs its own line here: one
// left out would come back unset and silently read as its default, whatever the two inputs held.
Config Config::overwrite(const Config& other) const {
  Config out;
  out.match_kind_ = pick(match_kind_, other.match_kind_);
  // The prefilter setting has its own type, so it merges by its own rule rather than through pick.
  out.pre_ = pre_.overwrite(other.pre_);
  out.starts_for_each_pattern_ = pick(starts_for_each_pattern_, other.starts_for_each_pattern_);
  out.byte_classes_ = pick(byte_classes_, other.byte_classes_);
  out.unicode_word_boundary_ = pick(unicode_word_boundary_, other.unicode_word_boundary_);
  out.quitset_ = pick(quitset_, other.quitset_);
  out.specialize_start_states_ = pick(specialize_start_states_, other.specialize_start_states_);
  out.cache_capacity_ = pick(cache_capacity_, other.cache_capacity_);
  out.skip_cache_capacity_check_ = pick(skip_cache_capacity_check_, other.skip_cache_capacity_check_);
  out.minimum_cache_clear_count_ = pick(minimum_cache_clear_count_, other.minimum_cache_clear_count_);
  out.minimum_bytes_per_state_ = pick(minimum_bytes_per_state_, other.minimum_bytes_per_state_);
  return out;
}

void Config::append_debug(std::string& out) const {
  out += "Config { ";
  append_option(out, "match_kind", match_kind_,
                [](std::string& o, util::MatchKind k) { o += util::match_kind_name(k); });
  // The label is written by hand because pre_ is not a std::optional and prints its own value;
  // append_option cannot take it.
  out += ", pre: ";
  pre_.append_debug(out);
  out += ", ";
  append_option(out, "starts_for_each_pattern", starts_for_each_pattern_, append_bool);
  out += ", ";
  append_option(out, "byte_classes", byte_classes_, append_bool);
  out += ", ";
  append_option(out, "unicode_word_boundary", unicode_word_boundary_, append_bool);
  out += ", ";
  append_option(out, "quitset", quitset_, [](std::string& o, const util::ByteSet& s) { o += s.debug(); });
  out += ", ";
  append_option(out, "specialize_start_states", specialize_start_states_, append_bool);
  out += ", ";
  append_option(out, "cache_capacity", cache_capacity_, append_count);
  out += ", ";
  append_option(out, "skip_cache_capacity_check", skip_cache_capacity_check_, append_bool);
  out += ", ";
  append_option(out, "minimum_cache_clear_count", minimum_cache_clear_count_, append_limit);
  out += ", ";
  append_option(out, "minimum_bytes_per_state", minimum_bytes_per_state_, append_limit);
  out += " }";
}

// A wrapper for callers that want a new string; append_debug lets an enclosing text be built in
// one buffer.
std::string Config::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

std::string BuildError::debug() const {
  std::string out = "BuildError { kind: ";
  if (const auto* small = std::get_if<BuildErrorKind::CapacityTooSmall>(&kind_)) {
    out += "CapacityTooSmall { minimum: " + std::to_string(small->minimum) +
           ", given: " + std::to_string(small->given) + " }";
  } else {
    // Reached only when the variant does not hold CapacityTooSmall, which leaves Unsupported, so
    // the pointer is not null. A third alternative in BuildErrorKind::Value would break this and
    // needs a branch of its own.
    out += "Unsupported(\"" + std::get_if<BuildErrorKind::Unsupported>(&kind_)->message + "\")";
  }
  out += " }";
  return out;
}

std::string LazyStateIDError::debug() const {
  return "LazyStateIDError { attempted: " + std::to_string(attempted) + " }";
}

void LazyStateID::append_debug(std::string& out) const {
  out += "LazyStateID(";
  out += std::to_string(value_);
  out += ')';
}

std::string LazyStateID::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::hybrid

// The merge rule and the diagnostic text of the meta regex options.
#include "regex/meta/config.h"

#include "regex/util/pool.h"
#include "regex/util/option_debug.h"

namespace zk::regex::meta {

namespace {

// Merges two sets of options and prints one as text. Merging starts from a copy of the left side
// and lays the options set on the right over it, while printing walks the same options in a fixed
// order. Both list the options by hand, so a new option must be added to each, or a merge would
// silently drop it.
template <class T>
void merge(std::optional<T>& base, const std::optional<T>& other) {
  // Tests the outer optional only: a size limit set to none still counts as set and replaces a
  // base limit of 100 with no limit.
  if (other) base = other;
}

void append_value(std::string& out, bool value) { out += value ? "true" : "false"; }
void append_value(std::string& out, std::size_t value) { out += std::to_string(value); }
// Prints the byte as a number, so a newline terminator shows as 10.
void append_value(std::string& out, std::uint8_t value) { out += std::to_string(value); }
void append_value(std::string& out, util::MatchKind value) { out += util::match_kind_name(value); }
void append_value(std::string& out, WhichCaptures value) { out += nfa::thompson::capture_selection_name(value); }

// For a size limit T is itself an optional, so the callback enters this template again and prints
// one level per call. The plain overloads must stay above it, since for built-in types lookup
// finds only what is already declared.
template <class T>
void append_value(std::string& out, const std::optional<T>& value) {
  util::append_debug_option(out, value, [](std::string& o, const T& v) { append_value(o, v); });
}

template <class T>
void append_field(std::string& out, const char* name, const std::optional<T>& value, bool first = false) {
  if (!first) out += ", ";
  out += name;
  out += ": ";
  append_value(out, value);
}

}  // namespace

std::size_t Config::get_pool_capacity() const {
  return pool_capacity_ ? *pool_capacity_ : util::default_pool_capacity();
}

Config Config::overwrite(const Config& other) const {
  Config out = *this;
  merge(out.match_kind_, other.match_kind_);
  merge(out.utf8_empty_, other.utf8_empty_);
  merge(out.autopre_, other.autopre_);
  // A null pre_ can mean unset or set to none, so the flag decides; set to none on the right
  // clears a prefilter on the left.
  if (other.pre_set_) {
    out.pre_set_ = true;
    out.pre_ = other.pre_;
  }
  merge(out.which_captures_, other.which_captures_);
  merge(out.nfa_size_limit_, other.nfa_size_limit_);
  merge(out.onepass_size_limit_, other.onepass_size_limit_);
  merge(out.hybrid_cache_capacity_, other.hybrid_cache_capacity_);
  merge(out.hybrid_, other.hybrid_);
  merge(out.dfa_, other.dfa_);
  merge(out.dfa_size_limit_, other.dfa_size_limit_);
  merge(out.dfa_state_limit_, other.dfa_state_limit_);
  merge(out.onepass_, other.onepass_);
  merge(out.backtrack_, other.backtrack_);
  merge(out.byte_classes_, other.byte_classes_);
  merge(out.line_terminator_, other.line_terminator_);
  merge(out.pool_capacity_, other.pool_capacity_);
  return out;
}

void Config::append_debug(std::string& out) const {
  out += "Config { ";
  append_field(out, "match_kind", match_kind_, true);
  append_field(out, "utf8_empty", utf8_empty_);
  append_field(out, "autopre", autopre_);
  out += ", pre: ";
  // A flag and a pointer hold this option's three states, so they are spelled out in the nested
  // form.
  if (!pre_set_) {
    out += "None";
  } else if (!pre_) {
    out += "Some(None)";
  } else {
    out += "Some(Some(";
    pre_->append_debug(out);
    out += "))";
  }
  append_field(out, "which_captures", which_captures_);
  append_field(out, "nfa_size_limit", nfa_size_limit_);
  append_field(out, "onepass_size_limit", onepass_size_limit_);
  append_field(out, "hybrid_cache_capacity", hybrid_cache_capacity_);
  append_field(out, "hybrid", hybrid_);
  append_field(out, "dfa", dfa_);
  append_field(out, "dfa_size_limit", dfa_size_limit_);
  append_field(out, "dfa_state_limit", dfa_state_limit_);
  append_field(out, "onepass", onepass_);
  append_field(out, "backtrack", backtrack_);
  append_field(out, "byte_classes", byte_classes_);
  append_field(out, "line_terminator", line_terminator_);
  append_field(out, "pool_capacity", pool_capacity_);
  out += " }";
}

std::string Config::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::meta

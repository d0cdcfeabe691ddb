// The update handlers of the 104 flags, one per table entry, and the checks
// of value shape they share. Internal to the flag table: consumers reach a
// handler through `Flag::apply_value`.
//
// A handler only records what the command line said and rejects malformed
// values; every error leaves the record as it was before the occurrence.
// A value of the wrong shape (a switch for a value flag, a value for a
// switch, a negation for a flag without one) cannot come from the parser and
// stops the program with "entered unreachable code: " and the condition.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/flags/flag.h"

namespace zk::core::flags::handlers {

// Stops the program: a handler got a value its flag cannot be given.
[[noreturn]] void unreachable(std::string_view condition);

// The state of a switch flag's value; a Value is a broken invariant.
bool switch_state(const FlagValue& value);

// Checks that a switch flag without a negation was given by name; otherwise
// stops with `negation_message`.
void expect_enabled(const FlagValue& value, std::string_view negation_message);

// The value of a value flag given by name; a switch is a broken invariant.
OsString value_of(FlagValue&& value);

// The success of a handler.
inline ApplyResult done() { return {}; }

// Sets `field` (a bool or an optional one) to the switch's state.
template <typename Field>
ApplyResult store_switch(const FlagValue& value, Field& field) {
  field = switch_state(value);
  return done();
}

// Sets `field` (a bool or an optional one) to true for a switch without a
// negation (see expect_enabled).
template <typename Field>
ApplyResult enable(const FlagValue& value, std::string_view negation_message, Field& field) {
  expect_enabled(value, negation_message);
  field = true;
  return done();
}

// Appends the value, as UTF-8 text, to `list`.
ApplyResult append_text(FlagValue value, std::vector<std::string>& list);

// Stores the value as a number in `field`; with `zero_is_absent`, 0 makes
// the field absent.
ApplyResult store_number(FlagValue value, std::optional<std::uint64_t>& field, bool zero_is_absent);

// Stores the value as a size in bytes in `field`.
ApplyResult store_size(FlagValue value, std::optional<std::uint64_t>& field);

// "choice '{}' is unrecognized" for the text as typed.
platform::Error unrecognized_choice(const std::string& text);

// The meaning of `name` among `choices`, compared byte for byte.
template <typename T>
std::optional<T> lookup_choice(std::string_view name, std::initializer_list<std::pair<std::string_view, T>> choices) {
  for (const auto& [word, meaning] : choices) {
    if (word == name) return meaning;
  }
  return std::nullopt;
}

ApplyResult apply_regexp(FlagValue value, LowLevelArgs& args);
ApplyResult apply_file(FlagValue value, LowLevelArgs& args);
ApplyResult apply_after_context(FlagValue value, LowLevelArgs& args);
ApplyResult apply_before_context(FlagValue value, LowLevelArgs& args);
ApplyResult apply_binary(FlagValue value, LowLevelArgs& args);
ApplyResult apply_block_buffered(FlagValue value, LowLevelArgs& args);
ApplyResult apply_byte_offset(FlagValue value, LowLevelArgs& args);
ApplyResult apply_case_sensitive(FlagValue value, LowLevelArgs& args);
ApplyResult apply_color(FlagValue value, LowLevelArgs& args);
ApplyResult apply_colors(FlagValue value, LowLevelArgs& args);
ApplyResult apply_column(FlagValue value, LowLevelArgs& args);
ApplyResult apply_context(FlagValue value, LowLevelArgs& args);
ApplyResult apply_context_separator(FlagValue value, LowLevelArgs& args);
ApplyResult apply_count(FlagValue value, LowLevelArgs& args);
ApplyResult apply_count_matches(FlagValue value, LowLevelArgs& args);
ApplyResult apply_crlf(FlagValue value, LowLevelArgs& args);
ApplyResult apply_debug(FlagValue value, LowLevelArgs& args);
ApplyResult apply_dfa_size_limit(FlagValue value, LowLevelArgs& args);
ApplyResult apply_encoding(FlagValue value, LowLevelArgs& args);
ApplyResult apply_engine(FlagValue value, LowLevelArgs& args);
ApplyResult apply_field_context_separator(FlagValue value, LowLevelArgs& args);
ApplyResult apply_field_match_separator(FlagValue value, LowLevelArgs& args);
ApplyResult apply_files(FlagValue value, LowLevelArgs& args);
ApplyResult apply_files_with_matches(FlagValue value, LowLevelArgs& args);
ApplyResult apply_files_without_match(FlagValue value, LowLevelArgs& args);
ApplyResult apply_fixed_strings(FlagValue value, LowLevelArgs& args);
ApplyResult apply_follow(FlagValue value, LowLevelArgs& args);
ApplyResult apply_generate(FlagValue value, LowLevelArgs& args);
ApplyResult apply_glob(FlagValue value, LowLevelArgs& args);
ApplyResult apply_glob_case_insensitive(FlagValue value, LowLevelArgs& args);
ApplyResult apply_heading(FlagValue value, LowLevelArgs& args);
ApplyResult apply_help(FlagValue value, LowLevelArgs& args);
ApplyResult apply_hidden(FlagValue value, LowLevelArgs& args);
ApplyResult apply_hostname_bin(FlagValue value, LowLevelArgs& args);
ApplyResult apply_hyperlink_format(FlagValue value, LowLevelArgs& args);
ApplyResult apply_iglob(FlagValue value, LowLevelArgs& args);
ApplyResult apply_ignore_case(FlagValue value, LowLevelArgs& args);
ApplyResult apply_ignore_file(FlagValue value, LowLevelArgs& args);
ApplyResult apply_ignore_file_case_insensitive(FlagValue value, LowLevelArgs& args);
ApplyResult apply_include_zero(FlagValue value, LowLevelArgs& args);
ApplyResult apply_invert_match(FlagValue value, LowLevelArgs& args);
ApplyResult apply_json(FlagValue value, LowLevelArgs& args);
ApplyResult apply_line_buffered(FlagValue value, LowLevelArgs& args);
ApplyResult apply_line_number(FlagValue value, LowLevelArgs& args);
ApplyResult apply_line_number_no(FlagValue value, LowLevelArgs& args);
ApplyResult apply_line_regexp(FlagValue value, LowLevelArgs& args);
ApplyResult apply_max_columns(FlagValue value, LowLevelArgs& args);
ApplyResult apply_max_columns_preview(FlagValue value, LowLevelArgs& args);
ApplyResult apply_max_count(FlagValue value, LowLevelArgs& args);
ApplyResult apply_max_depth(FlagValue value, LowLevelArgs& args);
ApplyResult apply_max_filesize(FlagValue value, LowLevelArgs& args);
ApplyResult apply_mmap(FlagValue value, LowLevelArgs& args);
ApplyResult apply_multiline(FlagValue value, LowLevelArgs& args);
ApplyResult apply_multiline_dotall(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_config(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_dot(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_exclude(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_files(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_global(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_messages(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_parent(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_ignore_vcs(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_messages(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_require_git(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_unicode(FlagValue value, LowLevelArgs& args);
ApplyResult apply_null(FlagValue value, LowLevelArgs& args);
ApplyResult apply_null_data(FlagValue value, LowLevelArgs& args);
ApplyResult apply_one_file_system(FlagValue value, LowLevelArgs& args);
ApplyResult apply_only_matching(FlagValue value, LowLevelArgs& args);
ApplyResult apply_path_separator(FlagValue value, LowLevelArgs& args);
ApplyResult apply_passthru(FlagValue value, LowLevelArgs& args);
ApplyResult apply_pcre2(FlagValue value, LowLevelArgs& args);
ApplyResult apply_pcre2_version(FlagValue value, LowLevelArgs& args);
ApplyResult apply_pre(FlagValue value, LowLevelArgs& args);
ApplyResult apply_pre_glob(FlagValue value, LowLevelArgs& args);
ApplyResult apply_pretty(FlagValue value, LowLevelArgs& args);
ApplyResult apply_quiet(FlagValue value, LowLevelArgs& args);
ApplyResult apply_regex_size_limit(FlagValue value, LowLevelArgs& args);
ApplyResult apply_replace(FlagValue value, LowLevelArgs& args);
ApplyResult apply_search_zip(FlagValue value, LowLevelArgs& args);
ApplyResult apply_smart_case(FlagValue value, LowLevelArgs& args);
ApplyResult apply_sort(FlagValue value, LowLevelArgs& args);
ApplyResult apply_sortr(FlagValue value, LowLevelArgs& args);
ApplyResult apply_stats(FlagValue value, LowLevelArgs& args);
ApplyResult apply_stop_on_nonmatch(FlagValue value, LowLevelArgs& args);
ApplyResult apply_text(FlagValue value, LowLevelArgs& args);
ApplyResult apply_threads(FlagValue value, LowLevelArgs& args);
ApplyResult apply_trace(FlagValue value, LowLevelArgs& args);
ApplyResult apply_trim(FlagValue value, LowLevelArgs& args);
ApplyResult apply_type(FlagValue value, LowLevelArgs& args);
ApplyResult apply_type_not(FlagValue value, LowLevelArgs& args);
ApplyResult apply_type_add(FlagValue value, LowLevelArgs& args);
ApplyResult apply_type_clear(FlagValue value, LowLevelArgs& args);
ApplyResult apply_type_list(FlagValue value, LowLevelArgs& args);
ApplyResult apply_unrestricted(FlagValue value, LowLevelArgs& args);
ApplyResult apply_version(FlagValue value, LowLevelArgs& args);
ApplyResult apply_vimgrep(FlagValue value, LowLevelArgs& args);
ApplyResult apply_with_filename(FlagValue value, LowLevelArgs& args);
ApplyResult apply_with_filename_no(FlagValue value, LowLevelArgs& args);
ApplyResult apply_word_regexp(FlagValue value, LowLevelArgs& args);
ApplyResult apply_auto_hybrid_regex(FlagValue value, LowLevelArgs& args);
ApplyResult apply_no_pcre2_unicode(FlagValue value, LowLevelArgs& args);
ApplyResult apply_sort_files(FlagValue value, LowLevelArgs& args);

}  // namespace zk::core::flags::handlers

// Update handlers of the input and search flags: pattern sources,
// preprocessing, case, line terminators, engine, boundaries, limits and
// encoding. Flags that share a field overwrite it, so the last one given
// wins; the pairs that exclude each other (--crlf and --null-data, -U and
// --stop-on-nonmatch, -z and --pre) clear the other field when turned on.

#include <string>

#include "core/flags/handlers.h"

namespace zk::core::flags::handlers {

using platform::make_err;

// The UTF-8 check comes before the push, so a bad -e value returns its error and leaves the list
// as it was. Patterns from -e and -f share this one list, tagged by kind, which keeps their
// command-line order.
ApplyResult apply_regexp(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  args.patterns.push_back({PatternSource::Kind::Regexp, std::move(text.value())});
  return done();
}

// The path skips the text conversion that -e needs, so a file name that is not UTF-8 is accepted.
// Nothing is opened here; the source is only recorded.
ApplyResult apply_file(FlagValue value, LowLevelArgs& args) {
  args.patterns.push_back({PatternSource::Kind::File, value_of(std::move(value))});
  return done();
}

// There are three cases: the negated switch and an empty path both drop the preprocessor and leave
// search_zip alone, while a real path also turns search_zip off. So -z followed by an empty --pre
// still searches compressed files, but -z followed by --pre cat keeps only the preprocessor.
ApplyResult apply_pre(FlagValue value, LowLevelArgs& args) {
  if (value.is_switch()) {
    if (value.switch_on()) unreachable("there is no affirmative switch for --pre");
    args.pre.reset();
    return done();
  }
  OsString path = std::move(value).take_value();
  if (path.empty()) {
    args.pre.reset();
  } else {
    args.pre = std::move(path);
    args.search_zip = false;
  }
  return done();
}

// This list is independent of the pre field: clearing the preprocessor leaves the globs in place,
// and a glob may come before or after --pre.
ApplyResult apply_pre_glob(FlagValue value, LowLevelArgs& args) {
  return append_text(std::move(value), args.pre_glob);
}

// Turning this off does not bring back a preprocessor that turning it on removed: --pre cat, then
// -z, then its negation leaves both settings off.
ApplyResult apply_search_zip(FlagValue value, LowLevelArgs& args) {
  if (switch_state(value)) {
    args.search_zip = true;
    args.pre.reset();
  } else {
    args.search_zip = false;
  }
  return done();
}

ApplyResult apply_case_sensitive(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "flag has no negation");
  args.case_mode = CaseMode::Sensitive;
  return done();
}

ApplyResult apply_ignore_case(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "flag has no negation");
  args.case_mode = CaseMode::Insensitive;
  return done();
}

ApplyResult apply_smart_case(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--smart-case flag has no negation");
  args.case_mode = CaseMode::Smart;
  return done();
}

// The negation touches crlf alone, so it does not cancel an earlier --null-data. Only the on
// branch has to clear the other field, because only there could both become true.
ApplyResult apply_crlf(FlagValue value, LowLevelArgs& args) {
  if (switch_state(value)) {
    args.crlf = true;
    args.null_data = false;
  } else {
    args.crlf = false;
  }
  return done();
}

// With no negation of its own, null_data goes back to false only through a later --crlf.
ApplyResult apply_null_data(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--null-data has no negation");
  args.null_data = true;
  args.crlf = false;
  return done();
}

ApplyResult apply_dfa_size_limit(FlagValue value, LowLevelArgs& args) {
  return store_size(std::move(value), args.dfa_size_limit);
}

ApplyResult apply_regex_size_limit(FlagValue value, LowLevelArgs& args) {
  return store_size(std::move(value), args.regex_size_limit);
}

// "auto" and "none" are compared byte for byte; any other text is an
// encoding label, whose lookup error is reported as it is.
ApplyResult apply_encoding(FlagValue value, LowLevelArgs& args) {
  if (value.is_switch()) {
    if (value.switch_on()) unreachable("--encoding must accept a value");
    // The negated switch goes back to detecting a byte-order mark. Searching raw bytes is a
    // different state, reached only by the value "none".
    args.encoding = EncodingMode::make_auto();
    return done();
  }
  auto text = convert_text(std::move(value).take_value());
  if (!text.ok()) return std::move(text).take_error();
  if (text.value() == "auto") {
    args.encoding = EncodingMode::make_auto();
  } else if (text.value() == "none") {
    args.encoding = EncodingMode::make_disabled();
  } else {
    // The two reserved words never get this far. The field is written only after the lookup
    // succeeds, so an unknown label keeps the encoding chosen earlier.
    auto encoding = searcher::InputEncoding::from_label(text.value());
    if (!encoding.ok()) return make_err(platform::Error(encoding.error().display()));
    args.encoding = EncodingMode::make_some(encoding.value());
  }
  return done();
}

// Three flags write this one field: --engine, --pcre2 and the auto-hybrid switch. This one can
// select any of the three engines, and a rejected name leaves the previous choice standing.
ApplyResult apply_engine(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  auto engine = lookup_choice<EngineChoice>(
      text.value(), {{"default", EngineChoice::Default}, {"auto", EngineChoice::Auto}, {"pcre2", EngineChoice::PCRE2}});
  if (!engine) return make_err(platform::Error("unrecognized regex engine '" + text.value() + "'"));
  args.engine = *engine;
  return done();
}

// The negation selects Default and does not restore what came before: --engine auto, then --pcre2,
// then its negation ends at Default, not Auto.
ApplyResult apply_pcre2(FlagValue value, LowLevelArgs& args) {
  args.engine = switch_state(value) ? EngineChoice::PCRE2 : EngineChoice::Default;
  return done();
}

// Negating this switch also discards an engine that another flag chose, so after --pcre2 it still
// leaves Default.
ApplyResult apply_auto_hybrid_regex(FlagValue value, LowLevelArgs& args) {
  args.engine = switch_state(value) ? EngineChoice::Auto : EngineChoice::Default;
  return done();
}

ApplyResult apply_fixed_strings(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.fixed_strings); }

ApplyResult apply_invert_match(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.invert_match); }

// Line and word boundaries share one optional field, so they cannot combine: -x then -w leaves
// Word. Neither handler can make the field absent again.
ApplyResult apply_line_regexp(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--line-regexp has no negation");
  args.boundary = BoundaryMode::Line;
  return done();
}

ApplyResult apply_word_regexp(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--word-regexp has no negation");
  args.boundary = BoundaryMode::Word;
  return done();
}

ApplyResult apply_max_count(FlagValue value, LowLevelArgs& args) {
  return store_number(std::move(value), args.max_count, false);
}

// Neither branch writes Auto, which is the default. Once this flag has occurred in either form, it
// can move only between AlwaysTry and Never.
ApplyResult apply_mmap(FlagValue value, LowLevelArgs& args) {
  args.mmap = switch_state(value) ? MmapMode::AlwaysTry : MmapMode::Never;
  return done();
}

ApplyResult apply_multiline(FlagValue value, LowLevelArgs& args) {
  if (switch_state(value)) {
    args.multiline = true;
    args.stop_on_nonmatch = false;
  } else {
    args.multiline = false;
  }
  return done();
}

// Each of the pair clears the other when turned on, so both are never left true: -U followed by
// this flag ends with multiline off. Negating -U later leaves stop_on_nonmatch set.
ApplyResult apply_stop_on_nonmatch(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--stop-on-nonmatch has no negation");
  args.stop_on_nonmatch = true;
  args.multiline = false;
  return done();
}

ApplyResult apply_multiline_dotall(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.multiline_dotall); }

ApplyResult apply_no_unicode(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_unicode); }

// The deprecated spelling of --no-unicode.
ApplyResult apply_no_pcre2_unicode(FlagValue value, LowLevelArgs& args) {
  return apply_no_unicode(std::move(value), args);
}

// This field is shared with --binary and the third -u. Negating --text after -uuu therefore
// returns it to Auto, while the unrestricted count stays at 3.
ApplyResult apply_text(FlagValue value, LowLevelArgs& args) {
  args.binary = switch_state(value) ? BinaryMode::AsText : BinaryMode::Auto;
  return done();
}

ApplyResult apply_threads(FlagValue value, LowLevelArgs& args) {
  return store_number(std::move(value), args.threads, true);
}

}  // namespace zk::core::flags::handlers

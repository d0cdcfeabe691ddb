// Update handlers of the output flags: context, separators, colours and
// hyperlinks, line numbers, headings, file names, long lines, replacements,
// sorting and buffering. -A, -B and -C keep separate counts (an explicit -A
// or -B wins over -C in either order when they are combined later);
// --passthru forgets all three. --pretty writes the three fields it implies,
// so a later flag can override just one of them.

#include <string>

#include "core/flags/handlers.h"
#include "regex/syntax/unicode/unescape.h"

namespace zk::core::flags::handlers {

using platform::make_err;

namespace {

// Names the count that a flag sets, so that -B, -A and -C can share one body for parsing and for
// leaving passthrough.
enum class ContextCount : std::uint8_t { Before, After, Both };

// The number is parsed before the context is touched, so a bad count keeps the earlier setting,
// passthrough included. Counts are stored apart and not merged: -C 5 -A 2 leaves both at 5 and
// after at 2, with before absent.
ApplyResult set_context_count(FlagValue value, ContextCount which, LowLevelArgs& args) {
  auto number = parse_number_value(value_of(std::move(value)));
  if (!number.ok()) return std::move(number).take_error();
  // The limits mean something only in the Limited kind, so a count given after --passthru has to
  // switch the kind back or it would have no effect. The limits restart empty: -A 2 --passthru -B
  // 1 ends with before at 1 and after absent.
  if (args.context.kind == ContextMode::Kind::Passthru) args.context = ContextMode{ContextMode::Kind::Limited, {}};
  ContextLimits& limits = args.context.limits;
  switch (which) {
    case ContextCount::Before: limits.before = number.value(); break;
    case ContextCount::After: limits.after = number.value(); break;
    case ContextCount::Both: limits.both = number.value(); break;
  }
  return done();
}

// Shared by --sort and --sortr, which differ only in the direction they store. Conversion and
// lookup both come before the write, so a bad value keeps the earlier order.
ApplyResult set_sort(FlagValue value, bool reverse, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  // "none" has no SortKind, so it is handled before the lookup and clears the whole setting,
  // direction included. --sortr none therefore also undoes an earlier --sort path.
  if (text.value() == "none") {
    args.sort.reset();
    return done();
  }
  auto kind = lookup_choice<SortKind>(text.value(), {{"path", SortKind::Path},
                                                     {"modified", SortKind::LastModified},
                                                     {"accessed", SortKind::LastAccessed},
                                                     {"created", SortKind::Created}});
  if (!kind) return make_err(unrecognized_choice(text.value()));
  // Kind and direction are replaced together: --sortr modified followed by --sort path sorts by
  // path ascending, with nothing left of the reversal.
  args.sort = SortMode{reverse, *kind};
  return done();
}

}  // namespace

ApplyResult apply_after_context(FlagValue value, LowLevelArgs& args) {
  return set_context_count(std::move(value), ContextCount::After, args);
}

ApplyResult apply_before_context(FlagValue value, LowLevelArgs& args) {
  return set_context_count(std::move(value), ContextCount::Before, args);
}

ApplyResult apply_context(FlagValue value, LowLevelArgs& args) {
  return set_context_count(std::move(value), ContextCount::Both, args);
}

ApplyResult apply_passthru(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--passthru has no negation");
  args.context = ContextMode{ContextMode::Kind::Passthru, {}};
  return done();
}

// Absent and empty are different states here. The negated switch removes the separator, while an
// empty value stores a present, zero-length string. With no flag at all the field holds "--".
ApplyResult apply_context_separator(FlagValue value, LowLevelArgs& args) {
  if (value.is_switch()) {
    if (value.switch_on()) unreachable("flag can only be disabled");
    args.context_separator.reset();
    return done();
  }
  auto separator = parse_separator_value(value.value());
  if (!separator.ok()) return std::move(separator).take_error();
  args.context_separator = std::move(separator.value());
  return done();
}

// Unlike the context separator, the two field separators are plain strings with no absent state,
// so an empty value is stored as an empty string.
ApplyResult apply_field_context_separator(FlagValue value, LowLevelArgs& args) {
  auto separator = parse_separator_value(value_of(std::move(value)));
  if (!separator.ok()) return std::move(separator).take_error();
  args.field_context_separator = std::move(separator.value());
  return done();
}

ApplyResult apply_field_match_separator(FlagValue value, LowLevelArgs& args) {
  auto separator = parse_separator_value(value_of(std::move(value)));
  if (!separator.ok()) return std::move(separator).take_error();
  args.field_match_separator = std::move(separator.value());
  return done();
}

// The length is checked after escapes are decoded, since the limit is on bytes and not on typed
// characters. An escape that is several characters long can pass as one byte, while a single "é"
// is two bytes in UTF-8 and is rejected. The message gives the decoded size but shows the text as
// typed.
ApplyResult apply_path_separator(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  const std::string bytes = regex::syntax::unicode::unescape_to_bytes(text.value());
  if (bytes.size() > 1) {
    return make_err(platform::Error("A path separator must be exactly one byte, but the given separator is " +
                                    std::to_string(bytes.size()) + " bytes: " + text.value() +
                                    "\nIn some shells on Windows '/' is automatically expanded. Use '//' instead."));
  }
  // An empty value is accepted as a reset to the absent state, so a later flag can undo an earlier
  // separator. The check also guards front(), which needs at least one byte.
  if (bytes.empty()) {
    args.path_separator.reset();
  } else {
    args.path_separator = static_cast<std::uint8_t>(bytes.front());
  }
  return done();
}

// The text is kept as given, without the escape decoding that separators get. An empty replacement
// is still a present value, distinct from no --replace at all.
ApplyResult apply_replace(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  args.replace = std::move(text.value());
  return done();
}

// The path stays in its raw form, so it need not be UTF-8. An empty one clears the setting, just
// as an empty --pre does.
ApplyResult apply_hostname_bin(FlagValue value, LowLevelArgs& args) {
  OsString path = value_of(std::move(value));
  if (path.empty()) {
    args.hostname_bin.reset();
  } else {
    args.hostname_bin = std::move(path);
  }
  return done();
}

// The format is parsed now, so that a bad one is reported while the command
// line is read.
ApplyResult apply_hyperlink_format(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  auto format = printer::HyperlinkTemplate::parse(text.value());
  if (!format.ok()) {
    // The parser's message becomes the cause under a general one, while --colors passes its
    // parser's message on alone.
    return make_err(platform::Error("invalid hyperlink format", platform::Error(format.error().display())));
  }
  args.hyperlink_format = std::move(format.value());
  return done();
}

// The rule is parsed now; its error is reported as it is.
ApplyResult apply_colors(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  auto rule = printer::ColorSpecRule::parse(text.value());
  if (!rule.ok()) return make_err(platform::Error(rule.error().display()));
  // Rules accumulate in command-line order and do not replace each other. A rule that fails to
  // parse adds nothing and leaves the earlier ones in place.
  args.colors.push_back(rule.value());
  return done();
}

ApplyResult apply_color(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  auto color = lookup_choice<ColorMode>(text.value(), {{"never", ColorMode::Never},
                                                       {"auto", ColorMode::Auto},
                                                       {"always", ColorMode::Always},
                                                       {"ansi", ColorMode::Ansi}});
  if (!color) return make_err(unrecognized_choice(text.value()));
  args.color = *color;
  return done();
}

// Only order decides between this and the single flags: --pretty --no-line-number keeps colour and
// headings but drops line numbers, while the reverse order turns all three on.
ApplyResult apply_pretty(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--pretty has no negation");
  args.color = ColorMode::Always;
  args.heading = true;
  args.line_number = true;
  return done();
}

ApplyResult apply_column(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.column); }

ApplyResult apply_heading(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.heading); }

ApplyResult apply_line_number(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--line-number has no automatic negation", args.line_number);
}

// Stores an explicit false and does not reset the field, because an absent value would hand the
// decision back to the environment. No handler here restores that absent state.
ApplyResult apply_line_number_no(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--no-line-number has no automatic negation");
  args.line_number = false;
  return done();
}

ApplyResult apply_with_filename(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--with-filename has no defined negation", args.with_filename);
}

// As with line numbers, false is a decision of its own: it overrides whatever the environment
// would have chosen for an absent value.
ApplyResult apply_with_filename_no(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--no-filename has no defined negation");
  args.with_filename = false;
  return done();
}

ApplyResult apply_byte_offset(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.byte_offset); }

ApplyResult apply_include_zero(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.include_zero); }

ApplyResult apply_max_columns(FlagValue value, LowLevelArgs& args) {
  return store_number(std::move(value), args.max_columns, true);
}

ApplyResult apply_max_columns_preview(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.max_columns_preview); }

ApplyResult apply_null(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--null has no negation", args.null);
}

ApplyResult apply_only_matching(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--only-matching does not have a negation", args.only_matching);
}

ApplyResult apply_quiet(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--quiet has no negation", args.quiet);
}

ApplyResult apply_trim(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.trim); }

// Only the vimgrep field is passed on. Unlike --pretty, this flag does not write line_number,
// column or any other setting it may affect, so the readers of the record must combine them.
ApplyResult apply_vimgrep(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--vimgrep has no negation", args.vimgrep);
}

// The parser sets the help modes itself; the flag only checks its shape.
ApplyResult apply_help(FlagValue value, LowLevelArgs&) {
  expect_enabled(value, "--help has no negation");
  return done();
}

ApplyResult apply_sort(FlagValue value, LowLevelArgs& args) { return set_sort(std::move(value), false, args); }

ApplyResult apply_sortr(FlagValue value, LowLevelArgs& args) { return set_sort(std::move(value), true, args); }

// The on form stores the same value as --sort path. The negation clears any order, not just its
// own, so it also removes an earlier --sort modified.
ApplyResult apply_sort_files(FlagValue value, LowLevelArgs& args) {
  if (switch_state(value)) {
    args.sort = SortMode{false, SortKind::Path};
  } else {
    args.sort.reset();
  }
  return done();
}

// Line and block buffering share one field, and either negation returns it to Auto.
// --block-buffered followed by a negated --line-buffered therefore drops the block mode too.
ApplyResult apply_line_buffered(FlagValue value, LowLevelArgs& args) {
  args.buffer = switch_state(value) ? BufferMode::Line : BufferMode::Auto;
  return done();
}

ApplyResult apply_block_buffered(FlagValue value, LowLevelArgs& args) {
  args.buffer = switch_state(value) ? BufferMode::Block : BufferMode::Auto;
  return done();
}

}  // namespace zk::core::flags::handlers

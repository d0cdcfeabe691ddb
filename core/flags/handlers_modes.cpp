// Update handlers of the output-mode, logging and other flags. Every run-mode
// flag overwrites the whole mode (only --no-json looks at it first), so the
// last one given decides what the run does.

#include <string>

#include "core/flags/handlers.h"
#include "platform/fatal.h"

namespace zk::core::flags::handlers {

using platform::make_err;

// This and the next three handlers build a complete Search mode, so --files followed by --count
// becomes a counting search and keeps no trace of the file listing.
ApplyResult apply_count(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--count can only be enabled");
  args.mode = RunMode::make_search(SearchMode::Count);
  return done();
}

ApplyResult apply_count_matches(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--count-matches can only be enabled");
  args.mode = RunMode::make_search(SearchMode::CountMatches);
  return done();
}

ApplyResult apply_files_with_matches(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--files-with-matches can only be enabled");
  args.mode = RunMode::make_search(SearchMode::FilesWithMatches);
  return done();
}

ApplyResult apply_files_without_match(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--files-without-match can only be enabled");
  args.mode = RunMode::make_search(SearchMode::FilesWithoutMatch);
  return done();
}

// The negation acts only while JSON is the current mode. After --count it changes nothing, and
// after --json it gives Standard. The mode that --json replaced is not remembered, so --count,
// --json, --no-json also ends at Standard.
ApplyResult apply_json(FlagValue value, LowLevelArgs& args) {
  if (switch_state(value)) {
    args.mode = RunMode::make_search(SearchMode::JSON);
  } else if (args.mode == RunMode::make_search(SearchMode::JSON)) {
    args.mode = RunMode::make_search(SearchMode::Standard);
  }
  return done();
}

// A switched-off value here means that the caller broke the contract, not that the user typed
// something wrong, so it goes to the internal error path and is not returned as an ApplyResult
// failure.
ApplyResult apply_files(FlagValue value, LowLevelArgs& args) {
  if (!switch_state(value)) platform::fatal_internal_error("assertion failed: the --files switch is on");
  args.mode = RunMode::make_files();
  return done();
}

ApplyResult apply_type_list(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--type-list has no negation");
  args.mode = RunMode::make_types();
  return done();
}

// The name must be text and match one of the listed spellings before the mode changes; either
// failure leaves the earlier mode in place. A later mode flag still replaces the result, so
// --generate man followed by --files lists files.
ApplyResult apply_generate(FlagValue value, LowLevelArgs& args) {
  auto text = convert_text(value_of(std::move(value)));
  if (!text.ok()) return std::move(text).take_error();
  auto mode = lookup_choice<GenerateMode>(text.value(), {{"man", GenerateMode::Man},
                                                         {"complete-bash", GenerateMode::CompleteBash},
                                                         {"complete-zsh", GenerateMode::CompleteZsh},
                                                         {"complete-fish", GenerateMode::CompleteFish},
                                                         {"complete-powershell", GenerateMode::CompletePowerShell}});
  if (!mode) return make_err(unrecognized_choice(text.value()));
  // The chosen kind travels inside the mode, and RunMode equality compares it for Generate only.
  args.mode = RunMode::make_generate(*mode);
  return done();
}

// Debug and Trace are exclusive values of one optional field, so --trace followed by --debug
// leaves Debug. Neither handler can make the field absent again, which is its state when no
// logging flag was given.
ApplyResult apply_debug(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--debug can only be enabled");
  args.logging = LoggingMode::Debug;
  return done();
}

ApplyResult apply_trace(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--trace can only be enabled");
  args.logging = LoggingMode::Trace;
  return done();
}

ApplyResult apply_no_messages(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_messages); }

ApplyResult apply_no_ignore_messages(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.no_ignore_messages); }

ApplyResult apply_stats(FlagValue value, LowLevelArgs& args) { return store_switch(value, args.stats); }

ApplyResult apply_no_config(FlagValue value, LowLevelArgs& args) {
  return enable(value, "--no-config has no negation", args.no_config);
}

// This writes special and leaves mode alone, so a run-mode flag before or after it does not cancel
// it: with --count both fields are set, and the reader of the record decides between them.
ApplyResult apply_pcre2_version(FlagValue value, LowLevelArgs& args) {
  expect_enabled(value, "--pcre2-version has no negation");
  args.special = SpecialMode::VersionPCRE2;
  return done();
}

// The parser sets the version modes itself; the flag only checks its shape.
ApplyResult apply_version(FlagValue value, LowLevelArgs&) {
  expect_enabled(value, "--version has no negation");
  return done();
}

}  // namespace zk::core::flags::handlers

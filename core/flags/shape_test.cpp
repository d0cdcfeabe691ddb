// Values of the wrong shape reach no handler from the parser; given one
// directly, every handler stops the program with its condition: a value for
// a switch, a switch for a value flag, a negation for a flag without one.

#include <gtest/gtest.h>

#include <string>

#include "core/flags/flag_table.h"
#include "core/flags/parser.h"

namespace zk::core::flags {
namespace {

// EXPECT_DEATH takes a regular expression and searches for it in the error output of the dying
// process, so the text may be part of a longer line.
const std::string kPrefix = "internal error: entered unreachable code: ";

const Flag& flag_named(std::string_view name) {
  const Flag* flag = FlagParser::find_flag(name);
  if (flag == nullptr) ADD_FAILURE() << "no flag " << name;
  return *flag;
}

// Calls the handler directly, past the parser. The record is thrown away and the result ignored,
// because the tests look only at whether the process dies and with what message.
void apply(const Flag& flag, FlagValue value) {
  LowLevelArgs args;
  (void)flag.apply_value(std::move(value), args);
}

// EXPECT_DEATH runs its statement in a child process, so the loop survives each death and goes on
// to the next flag.
TEST(FlagShapeDeathTest, EverySwitchRefusesAValue) {
  for (const Flag& flag : flag_table()) {
    if (!flag.is_boolean_switch()) continue;
    EXPECT_DEATH(apply(flag, FlagValue::make_value("x")), kPrefix + "got flag value but expected switch")
        << flag.debug();
  }
}

TEST(FlagShapeDeathTest, EveryValueFlagRefusesASwitch) {
  for (const Flag& flag : flag_table()) {
    // Value flags with a negation are left out, because a switch of false is how their negation
    // arrives. The remaining ones must refuse both states.
    if (flag.is_boolean_switch() || flag.negation_form()) continue;
    EXPECT_DEATH(apply(flag, FlagValue::make_switch(true)), kPrefix + "got switch but expected flag value")
        << flag.debug();
    EXPECT_DEATH(apply(flag, FlagValue::make_switch(false)), kPrefix + "got switch but expected flag value")
        << flag.debug();
  }
}

TEST(FlagShapeDeathTest, NegationsOfFlagsWithoutOne) {
  struct Row {
    const char* flag;
    // The state of the switch to hand over. It is true for pre, encoding and context-separator:
    // these take a value and have a negation, so false is valid for them and true is the wrong
    // shape.
    bool on;
    const char* message;
  };
  const Row rows[] = {
      {"case-sensitive", false, "flag has no negation"},
      {"ignore-case", false, "flag has no negation"},
      {"smart-case", false, "--smart-case flag has no negation"},
      {"line-regexp", false, "--line-regexp has no negation"},
      {"word-regexp", false, "--word-regexp has no negation"},
      {"null-data", false, "--null-data has no negation"},
      {"stop-on-nonmatch", false, "--stop-on-nonmatch has no negation"},
      {"pre", true, "there is no affirmative switch for --pre"},
      {"encoding", true, "--encoding must accept a value"},
      {"unrestricted", false, "--unrestricted has no negation"},
      {"help", false, "--help has no negation"},
      {"line-number", false, "--line-number has no automatic negation"},
      {"no-line-number", false, "--no-line-number has no automatic negation"},
      {"with-filename", false, "--with-filename has no defined negation"},
      {"no-filename", false, "--no-filename has no defined negation"},
      {"null", false, "--null has no negation"},
      {"only-matching", false, "--only-matching does not have a negation"},
      {"passthru", false, "--passthru has no negation"},
      {"pretty", false, "--pretty has no negation"},
      {"quiet", false, "--quiet has no negation"},
      {"vimgrep", false, "--vimgrep has no negation"},
      {"context-separator", true, "flag can only be disabled"},
      {"count", false, "--count can only be enabled"},
      {"count-matches", false, "--count-matches can only be enabled"},
      {"files-with-matches", false, "--files-with-matches can only be enabled"},
      {"files-without-match", false, "--files-without-match can only be enabled"},
      {"debug", false, "--debug can only be enabled"},
      {"trace", false, "--trace can only be enabled"},
      {"no-config", false, "--no-config has no negation"},
      {"pcre2-version", false, "--pcre2-version has no negation"},
      {"type-list", false, "--type-list has no negation"},
      {"version", false, "--version has no negation"},
  };
  // Guards the table against a new switch that nobody adds to it. Of the 32 rows, 29 are switches
  // and three are value flags. With --files the count must be 30, and 30 + 3 equals 32 + 1.
  std::size_t switches_without_negation = 0;
  for (const Flag& flag : flag_table()) switches_without_negation += flag.is_boolean_switch() && !flag.negation_form();
  // Every switch without a negation is in the table above, and --files.
  EXPECT_EQ(switches_without_negation + 3, std::size(rows) + 1);
  for (const Row& row : rows) {
    EXPECT_DEATH(apply(flag_named(row.flag), FlagValue::make_switch(row.on)), kPrefix + row.message) << row.flag;
  }
  // Stands apart from the table because this handler stops on an assertion, whose message does not
  // begin with kPrefix.
  EXPECT_DEATH(apply(flag_named("files"), FlagValue::make_switch(false)), "internal error: assertion failed");
}

}  // namespace
}  // namespace zk::core::flags

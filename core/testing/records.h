// The high-level record of an argument vector, for tests: parsed by the
// flag parser and derived on a machine without a terminal and with four
// processors. A vector that does not parse or derive fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/flags/parser.h"
#include "core/high_args.h"

namespace zk::core::testing {

inline HighLevelArgs record_of(const std::vector<std::string>& args) {
  std::vector<flags::OsString> arguments(args.begin(), args.end());
  flags::LowLevelArgs low;
  auto parsed = flags::FlagParser::get().parse(arguments, low);
  EXPECT_TRUE(parsed.ok()) << "the arguments should parse: " << ::testing::PrintToString(args);
  auto high = HighLevelArgs::from_low_level(std::move(low), MachineFacts{false, 4});
  if (!high.ok()) ADD_FAILURE() << "no record for " << ::testing::PrintToString(args) << ": " << high.error().display();
  return std::move(high).value();
}

}  // namespace zk::core::testing

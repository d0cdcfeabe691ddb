// The high-level argument record, as far as the run needs it today: the run
// mode chosen by the command line. Deriving the patterns, paths, matcher,
// searcher, printers and walker from the low-level record joins it with the
// search itself.
#pragma once

#include "core/flags/low_args.h"
#include "platform/error.h"
#include "platform/result.h"

namespace zk::core {

class HighLevelArgs {
 public:
  // The record derived from `low`, which carries no special mode.
  static platform::Result<HighLevelArgs, platform::Error> from_low_level(flags::LowLevelArgs low);

  // What the run does.
  const flags::RunMode& mode() const { return mode_; }

 private:
  explicit HighLevelArgs(flags::RunMode mode) : mode_(mode) {}

  flags::RunMode mode_;
};

}  // namespace zk::core

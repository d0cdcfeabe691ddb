#include "core/high_args.h"

namespace zk::core {

platform::Result<HighLevelArgs, platform::Error> HighLevelArgs::from_low_level(flags::LowLevelArgs low) {
  if (low.special) platform::fatal_internal_error("a record with a special mode reached the high-level derivation");
  return HighLevelArgs(low.mode);
}

}  // namespace zk::core

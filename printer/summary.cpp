// The summary printer's kind names.
#include "printer/summary.h"

namespace zk::printer {

// Maps each summary kind to its variant name; a value outside the enumerators falls past the
// switch and is answered with "Count".
std::string_view summary_kind_name(SummaryKind kind) {
  switch (kind) {
    case SummaryKind::Count: return "Count";
    case SummaryKind::CountMatches: return "CountMatches";
    case SummaryKind::PathWithMatch: return "PathWithMatch";
    case SummaryKind::PathWithoutMatch: return "PathWithoutMatch";
    case SummaryKind::Quiet: return "Quiet";
  }
  return "Count";
}

}  // namespace zk::printer

/*
 * Turns a help section into its fixed template name through one switch; the views point at string
 * literals, and a value outside the enumerators yields "input".
 */
#include "core/flags/flag.h"

namespace zk::core::flags {

std::string_view help_category_name(HelpCategory category) {
  switch (category) {
    case HelpCategory::Input: return "input";
    case HelpCategory::Search: return "search";
    case HelpCategory::Filter: return "filter";
    case HelpCategory::Output: return "output";
    case HelpCategory::OutputModes: return "output-modes";
    case HelpCategory::Logging: return "logging";
    case HelpCategory::OtherBehaviors: return "other-behaviors";
  }
  return "input";
}

}  // namespace zk::core::flags

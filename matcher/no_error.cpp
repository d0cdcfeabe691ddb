/*
 * Stops the program through the fatal-error call when a display is requested of an error that
 * cannot exist.
 */
#include "matcher/no_error.h"

#include "platform/fatal.h"

namespace zk::matcher {

std::string NoError::display() const { platform::fatal_internal_error("BUG for NoError: an impossible error occurred"); }

void NoError::append_display(std::string&) const {
  platform::fatal_internal_error("BUG for NoError: an impossible error occurred");
}

}  // namespace zk::matcher

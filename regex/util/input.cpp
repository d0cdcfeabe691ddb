/*
 * Writes the debug texts of spans, anchor modes and search requests, and stops the program on a
 * span that does not fit its haystack. A request's text is assembled from the appenders of its
 * span and mode, and the stop message reuses the span's text.
 */
#include "regex/util/input.h"

#include "platform/fatal.h"

namespace zk::regex::util {

void SearchSpan::append_debug(std::string& out) const {
  out += std::to_string(start);
  out += "..";
  out += std::to_string(end);
}

std::string SearchSpan::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void AnchoredMode::append_debug(std::string& out) const {
  switch (kind_) {
    case Kind::No: out += "No"; return;
    case Kind::Yes: out += "Yes"; return;
    // Only this mode prints the identifier; in a `Yes` mode the stored one is just the default 0.
    case Kind::Pattern:
      out += "Pattern(";
      pid_.append_debug(out);
      out += ")";
      return;
  }
}

std::string AnchoredMode::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

// The haystack appears only as its length, so none of its bytes reach the text.
std::string SearchInput::debug() const {
  std::string out = "SearchInput { haystack: " + std::to_string(haystack_.size()) + " bytes, span: ";
  span_.append_debug(out);
  out += ", anchored: ";
  anchored_.append_debug(out);
  out += earliest_ ? ", earliest: true }" : ", earliest: false }";
  return out;
}

void SearchInput::fatal_invalid_span(SearchSpan span, std::size_t haystack_len) {
  platform::fatal_internal_error("invalid span " + span.debug() + " for haystack of length " +
                                 std::to_string(haystack_len));
}

}  // namespace zk::regex::util

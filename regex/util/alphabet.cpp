/*
 * Turns a set of class boundaries into a byte-to-class map and lists or prints the classes of that
 * map. `from_set` numbers the classes in one pass over the bytes; the representatives iterator
 * then steps from the first byte of one class to the next and ends with the end-of-input unit. The
 * debug text follows that walk and asks `element_ranges` for the bytes of each class. The iterator
 * relies on classes being contiguous, as `from_set` makes them.
 */
#include "regex/util/alphabet.h"

#include "platform/fatal.h"
#include "regex/util/escape.h"

namespace zk::regex::util {

namespace {

void append_bits(std::string& out, const ByteSet& set) {
  out += "{";
  bool first = true;
  for (unsigned b = 0; b < 256; ++b) {
    if (!set.contains(static_cast<std::uint8_t>(b))) continue;
    if (!first) out += ", ";
    first = false;
    out += std::to_string(b);
  }
  out += "}";
}

}  // namespace

std::string ByteSet::debug() const {
  std::string out = "ByteSet { bits: ";
  append_bits(out, *this);
  out += " }";
  return out;
}

// The count shares its field with byte values, so an EOI carrying 10 differs from byte 10 only by
// the flag.
InputUnit InputUnit::eoi(std::size_t num_byte_classes) {
  if (num_byte_classes > 256) {
    platform::fatal_internal_error("max number of byte-based equivalent classes is 256, but got " +
                                   std::to_string(num_byte_classes));
  }
  return InputUnit(static_cast<std::uint16_t>(num_byte_classes), true);
}

std::string InputUnit::debug() const {
  if (eoi_) return "EOI";
  return debug_escaped_byte(static_cast<std::uint8_t>(value_));
}

ByteClasses ByteClassSet::byte_classes() const { return ByteClasses::from_set(*this); }

std::string ByteClassSet::debug() const {
  std::string out = "ByteClassSet { bits: ";
  append_bits(out, bits_);
  out += " }";
  return out;
}

// With boundaries 9 and 10, bytes 0-9 get class 0, byte 10 class 1 and the rest class 2. The loop
// stops at 254 because byte 255 has no successor, which also keeps `cls` within 255.
ByteClasses ByteClasses::from_set(const ByteClassSet& set) {
  ByteClasses classes;
  std::uint8_t cls = 0;
  classes.classes_[0] = 0;
  for (unsigned b = 0; b < 255; ++b) {
    if (set.contains(static_cast<std::uint8_t>(b))) ++cls;
    classes.classes_[b + 1] = cls;
  }
  return classes;
}

// A length of 4 gives 2, 5 gives 3, and the largest, 257, gives 9.
std::size_t ByteClasses::stride2() const {
  const std::size_t len = alphabet_len();
  std::size_t k = 0;
  while ((std::size_t{1} << k) < len) ++k;
  return k;
}

// For classes 0-9, 10 and 11-255 the positions are 0, 10, 11, then 256 for EOI and 257 for the
// end.
ByteClasses::Representatives::Iterator& ByteClasses::Representatives::Iterator::operator++() {
  if (next_ >= 256) {
    ++next_;
    return *this;
  }
  const std::uint8_t cls = classes_->get(static_cast<std::uint8_t>(next_));
  ++next_;
  while (next_ < 256 && classes_->get(static_cast<std::uint8_t>(next_)) == cls) ++next_;
  return *this;
}

std::vector<std::uint8_t> ByteClasses::elements(InputUnit unit) const {
  std::vector<std::uint8_t> out;
  // EOI may carry 256, which would index past the map, so it leaves first.
  if (unit.is_eoi()) return out;
  const std::uint8_t cls = classes_[unit.as_usize()];
  for (unsigned b = 0; b < 256; ++b) {
    if (classes_[b] == cls) out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> ByteClasses::element_ranges(InputUnit unit) const {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
  for (std::uint8_t b : elements(unit)) {
    // The sum is computed as an int, so 255 + 1 does not wrap to 0.
    if (!out.empty() && out.back().second + 1 == b) {
      out.back().second = b;
    } else {
      out.emplace_back(b, b);
    }
  }
  return out;
}

void ByteClasses::append_debug(std::string& out) const {
  if (is_singleton()) {
    out += "ByteClasses({singletons})";
    return;
  }
  out += "ByteClasses(";
  bool first = true;
  for (InputUnit unit : representatives()) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(get_by_unit(unit));
    out += " => [";
    if (unit.is_eoi()) {
      out += "EOI";
    } else {
      for (auto [start, end] : element_ranges(unit)) {
        append_escaped_byte(out, start);
        if (end != start) {
          out += '-';
          append_escaped_byte(out, end);
        }
      }
    }
    out += "]";
  }
  out += ")";
}

std::string ByteClasses::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::util

// Byte classes built from the boundaries the automata's transitions mark: the
// class of each byte, one representative per class, the stride of a table row
// indexed by class, and the debug form listing each class's byte ranges.
#include "literal/aho_corasick/nfa/byte_classes.h"

namespace zk::literal::aho_corasick {

ByteClasses ByteClasses::singletons() {
  ByteClasses classes;
  for (int b = 0; b < 256; ++b) classes.classes_[b] = static_cast<std::uint8_t>(b);
  classes.compute_representatives();
  return classes;
}

ByteClasses ByteClasses::from_set(const ByteClassSet& set) {
  ByteClasses classes;
  std::uint8_t cls = 0;
  for (int b = 0; b < 255; ++b) {
    if (set.boundary_after(static_cast<std::uint8_t>(b))) ++cls;
    classes.classes_[b + 1] = cls;
  }
  classes.compute_representatives();
  return classes;
}

void ByteClasses::compute_representatives() {
  for (int b = 255; b >= 0; --b) representatives_[classes_[b]] = static_cast<std::uint8_t>(b);
}

std::uint32_t ByteClasses::stride2() const {
  const std::uint32_t len = alphabet_len();
  std::uint32_t k = 0;
  while ((std::uint32_t{1} << k) < len) ++k;
  return k;
}

std::string ByteClasses::debug() const {
  if (is_singleton()) return "ByteClasses(<one-class-per-byte>)";
  std::string out = "ByteClasses(";
  int first = 0;
  for (int b = 0; b < 256; ++b) {
    if (b < 255 && classes_[b + 1] == classes_[b]) continue;
    if (classes_[b] > 0) out += ", ";
    out += std::to_string(classes_[b]) + " => [" + std::to_string(first);
    if (b != first) out += "-" + std::to_string(b);
    out += "]";
    first = b + 1;
  }
  return out + ")";
}

}  // namespace zk::literal::aho_corasick

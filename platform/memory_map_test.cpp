// Memory maps: a file's bytes through a read-only map, no map for a zero
// length or a closed file, and the map released when its value goes.
#include "platform/memory_map.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/file.h"

namespace zk::platform {
namespace {

std::string temp_file(const std::string& name, const std::string& bytes) {
  // A name of its own: other checkouts may run this test at the same time.
  const std::string path = ::testing::TempDir() + name + "_" + std::to_string(std::random_device{}());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

TEST(MemoryMap, MapsTheWholeFileReadOnly) {
  const std::string path = temp_file("zk_memory_map_test", std::string("line\0two\n", 9));
  File file = File::open_read_only(path).value();
  std::optional<MemoryMap> map = MemoryMap::map_read_only(file, file.length().value());
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->bytes(), std::string_view("line\0two\n", 9));
  // Moving keeps the one mapping; the moved-from value holds nothing.
  MemoryMap moved = std::move(*map);
  EXPECT_EQ(moved.bytes().size(), 9u);
  EXPECT_TRUE(map->bytes().empty());
  std::remove(path.c_str());
}

TEST(MemoryMap, NoMapForAZeroLengthOrAClosedFile) {
  const std::string path = temp_file("zk_memory_map_empty", "");
  File file = File::open_read_only(path).value();
  EXPECT_FALSE(MemoryMap::map_read_only(file, 0).has_value());
  ASSERT_TRUE(file.close().ok());
  EXPECT_FALSE(MemoryMap::map_read_only(file, 4096).has_value());
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zk::platform

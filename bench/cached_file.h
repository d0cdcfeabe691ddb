// Temporary files of the benchmarks that read files: names of this run's own
// (so runs in several checkouts at once never share or delete each other's
// files), and a file of one piece of text repeated to a size, read through
// once after writing so that its pages are in the page cache before timing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file.h"

namespace zk::bench {

// A temporary file name of this run: `stem`, a random number, ".txt".
inline std::filesystem::path unique_temp_path(std::string_view stem) {
  return std::filesystem::temp_directory_path() /
         (std::string(stem) + "_" + std::to_string(std::random_device()()) + ".txt");
}

// `piece` written over and over to a file of a unique temporary name until
// at least `bytes` are written, then read through once; removed when the
// object goes. Immutable after construction.
class CachedFile {
 public:
  CachedFile(std::string_view stem, std::string_view piece, std::uint64_t bytes) : path_(unique_temp_path(stem)), name_(path_.string()) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (std::uint64_t written = 0; written < bytes; written += piece.size()) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      ++pieces_;
    }
    out.close();
    std::vector<char> buffer(1 << 20);
    platform::File file = platform::File::open_read_only(name_).value();
    while (file.read(buffer).value() > 0) {
    }
    size_ = file.length().value();
  }
  CachedFile(const CachedFile&) = delete;
  CachedFile& operator=(const CachedFile&) = delete;
  ~CachedFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  // The file's name.
  const std::string& path() const { return name_; }
  // Its length in bytes.
  std::uint64_t size() const { return size_; }
  // How many times the piece was written.
  std::uint64_t pieces() const { return pieces_; }

 private:
  std::filesystem::path path_;
  std::string name_;
  std::uint64_t size_ = 0;
  std::uint64_t pieces_ = 0;
};

}  // namespace zk::bench

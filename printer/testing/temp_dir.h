// Test support: a fresh temporary directory under a random name, removed
// with everything in it when the value goes, so tests of checkouts running
// at the same time never share files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace zk::printer::testing {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix) {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + std::to_string(std::uniform_int_distribution<std::uint64_t>()(seed)));
    std::filesystem::create_directories(path_);
    // The temporary directory itself may sit behind a link.
    path_ = std::filesystem::canonical(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // Writes `contents` to the file `name` inside the directory; returns its path.
  std::string write(std::string_view name, std::string_view contents) const {
    const std::string file = (path_ / std::string(name)).string();
    std::ofstream(file, std::ios::binary) << contents;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zk::printer::testing

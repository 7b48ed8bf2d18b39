// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorle::detail {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return (root / name).string(); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    std::filesystem::path root;
};

std::vector<uint8_t> readFileBytes(const std::string& path);

}  // namespace quorle::detail

// A private folder for one fuzzing process and the files its inputs are written to.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// One instance per process, made on the first Get; its folder is made then and removed with
// everything in it when the static is destroyed at exit.
class FuzzFiles {
 public:
  static FuzzFiles& Get() {
    static FuzzFiles files;
    return files;
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::filesystem::path& dir() const { return dir_; }

  // The stream is a temporary, so the file is truncated, written and closed before the path is
  // handed back, and each input replaces the one before it under the same name.
  std::string Write(const std::string& name, const uint8_t* data, std::size_t size) const {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
  }

  std::string Write(const std::string& name, const std::string& text) const {
    return Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

 private:
  FuzzFiles() {
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder; without a
    // folder no input can be written, so the process aborts.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
  }
  ~FuzzFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;
};

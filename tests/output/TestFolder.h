// A fresh temporary folder per test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::string File(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

std::string Fixture(const std::string& name);
// Copies a fixture into folder under a new name and returns the copy's path.
std::string CopyFixture(const std::string& name, const std::filesystem::path& folder, const std::string& as);
std::string ReadWholeFile(const std::string& path);

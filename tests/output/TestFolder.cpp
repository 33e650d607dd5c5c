/*
 * Gives each test a private folder, made by mkdtemp under the system temp path and removed with
 * its contents on destruction, plus helpers that locate, copy and read fixture files.
 */
#include "TestFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

TestFolder::TestFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
  // mkdtemp rewrites the trailing X's in place, so the buffer then holds the new folder's real
  // name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  m_path = pattern;
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string Fixture(const std::string& name) { return std::string(QUILLON_FIXTURES) + "/" + name; }

std::string CopyFixture(const std::string& name, const std::filesystem::path& folder, const std::string& as) {
  const auto target = folder / as;
  std::filesystem::copy_file(Fixture(name), target, std::filesystem::copy_options::overwrite_existing);
  return target.string();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

#include "ProfileFile.h"

#include <sstream>
#include <string_view>

#include "FileSystem.h"

namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string KeyOf(std::string_view section, std::string_view key) { return Lower(section) + '\0' + Lower(key); }

// A value enclosed in one pair of matching quotes is given without them, as the Windows lookup does.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

CProfileFile::CProfileFile(const std::string& path) {
  if (std::optional<std::string> text = fs_util::ReadRegularFile(path, kMaxProfileFileBytes)) {
    m_bRead = true;
    Parse(*text);
  }
}

void CProfileFile::Parse(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::optional<std::string> section;  // keys before the first section belong to none
  for (bool first = true; std::getline(in, line); first = false) {
    std::string_view view = line;
    if (first && view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    view = Trim(view);
    if (view.starts_with('[')) {
      std::string_view name = view.substr(1);
      section = Trim(name.substr(0, name.find(']')));
      continue;
    }
    const std::size_t equals = view.find('=');
    if (!section || equals == std::string_view::npos) continue;
    m_mapValues.emplace(KeyOf(*section, Trim(view.substr(0, equals))), Unquote(Trim(view.substr(equals + 1))));
  }
}

std::optional<std::string> CProfileFile::Find(const std::string& section, const std::string& key) const {
  const auto found = m_mapValues.find(KeyOf(section, key));
  if (found == m_mapValues.end()) return std::nullopt;
  return found->second;
}

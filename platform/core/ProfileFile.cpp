/*
 * Reads an INI-style file once into a map keyed by lower-cased section and key, and answers
 * lookups from that map. The constructor opens a size-bounded regular file and feeds it line by
 * line to ParseLine. ParseLine tracks the current section and counts the bytes of kept lines,
 * keeping no entries once kMaxProfileKeptBytes is passed. The state tells whether the file was
 * read, read partly or refused; a missing file leaves the state as constructed.
 */
#include "ProfileFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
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

// The NUL between the parts keeps section "a" with key "bc" apart from section "ab" with key "c".
std::string KeyOf(std::string_view section, std::string_view key) { return Lower(section) + '\0' + Lower(key); }

// A value enclosed in one pair of matching quotes is given without them, as the Windows lookup does.
std::string_view Unquote(std::string_view value) {
  // A lone quote character is too short to be unquoted. A value with mismatched quotes, such as
  // 'x", stays as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

CProfileFile::CProfileFile(const std::string& path) {
  if (!fs_util::FileExists(path)) return;
  // A limit passed during parsing gives kPartly. A refused file drops whatever had been parsed
  // before the refusal.
  m_state = Read(path) ? (m_keptBytes > kMaxProfileKeptBytes ? State::kPartly : State::kRead) : State::kRefused;
  if (m_state == State::kRefused) m_mapValues.clear();
}

// Line by line through one buffer; a line longer than kMaxProfileLineBytes is cut there and the
// rest of it passed over unkept.
bool CProfileFile::Read(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file(fs_util::OpenRegularFile(path, kMaxProfileFileBytes));
  if (!file) return false;
  std::string line;
  bool first = true;
  const auto parse = [&] {
    std::string_view view = line;
    // Only the first line can carry the UTF-8 byte order mark.
    if (first && view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    ParseLine(view);
    line.clear();
    first = false;
  };
  std::size_t total = 0;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    // The running total catches a file that grows past the limit after the size check made when it
    // was opened.
    if ((total += got) > kMaxProfileFileBytes) return false;  // it grew while it was read
    for (std::string_view rest(chunk, got); !rest.empty();) {
      const std::size_t end = rest.find('\n');
      // When end is npos, min takes the room left in the line. A full line takes nothing more
      // until its newline, so the rest of that line is skipped.
      line.append(rest.substr(0, std::min(end, kMaxProfileLineBytes - line.size())));
      if (end == std::string_view::npos) break;
      parse();
      rest.remove_prefix(end + 1);
    }
  }
  if (std::ferror(file.get())) return false;
  // A last line without a newline is still parsed.
  if (!line.empty()) parse();
  return true;
}

void CProfileFile::ParseLine(std::string_view line) {
  const std::string_view view = Trim(line);
  if (view.starts_with('[')) {
    std::string_view name = view.substr(1);
    // A header without "]" takes the rest of the line as its name.
    m_section = Trim(name.substr(0, name.find(']')));
    return;
  }
  const std::size_t equals = view.find('=');
  // Lines before any section header, and lines without "=", are ignored.
  if (!m_section || equals == std::string_view::npos || m_keptBytes > kMaxProfileKeptBytes) return;
  m_keptBytes += view.size();
  if (m_keptBytes > kMaxProfileKeptBytes) return;
  // emplace keeps the first value of a duplicate key, so later ones are dropped.
  m_mapValues.emplace(KeyOf(*m_section, Trim(view.substr(0, equals))), Unquote(Trim(view.substr(equals + 1))));
}

std::optional<std::string> CProfileFile::Find(const std::string& section, const std::string& key) const {
  const auto found = m_mapValues.find(KeyOf(section, key));
  if (found == m_mapValues.end()) return std::nullopt;
  return found->second;
}

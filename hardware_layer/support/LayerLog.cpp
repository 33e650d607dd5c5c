/*
 * Writes formatted log lines to one file shared by all callers through a single instance. Open
 * sets the path, the lowest level kept and the size limit, and Write checks them all under one
 * mutex. After each message the file is flushed, and once it reaches the limit it is renamed to
 * "<path>.1" and reopened empty.
 */
#include "support/LayerLog.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <vector>

namespace fenrowe {

namespace {
const char* LevelName(int level) {
  static const char* const names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  // Levels 1 to 6 match LogLevel; any other level is still written, labelled "?".
  return (level >= 1 && level <= 6) ? names[level - 1] : "?";
}

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}
}  // namespace

LayerLog& LayerLog::Instance() {
  static LayerLog log;
  return log;
}

// Calling Open again closes the current file first. If the new file cannot be opened, m_file stays
// null and Write drops every line until a later Open succeeds.
bool LayerLog::Open(const std::string& path, int minimumLevel, long long maxBytes) {
  std::lock_guard lock(m_mutex);
  if (m_file) std::fclose(m_file);
  m_path = path;
  m_minimumLevel = minimumLevel;
  m_maxBytes = maxBytes;
  m_file = std::fopen(path.c_str(), "ae");
  return m_file != nullptr;
}

void LayerLog::Close() {
  std::lock_guard lock(m_mutex);
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

void LayerLog::Write(int level, const char* format, va_list arguments) {
  if (!format) return;
  std::lock_guard lock(m_mutex);
  // The level is compared only after the lock is taken, so a concurrent Open cannot change the
  // threshold halfway through a message.
  if (!m_file || level < m_minimumLevel) return;
  va_list copy;
  // The first vsnprintf only measures the length, and it uses a copy because a va_list can be read
  // only once.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) return;
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  // Every line of a text of several lines (a notice) gets the stamp and level of its own, so no
  // line of the file stands without them.
  const std::string stamp = Timestamp();
  const std::string_view whole(text.data(), static_cast<std::size_t>(length));
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(whole.find('\n', start), whole.size());
    std::string_view line = whole.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::fprintf(m_file, "%s [%s] %.*s\n", stamp.c_str(), LevelName(level), static_cast<int>(line.size()), line.data());
    // A trailing newline adds no empty line: for "a\nb\n" (length 4), the second line ends at 3
    // and 3 + 1 >= 4 stops the loop. An empty text still writes one line holding only the stamp
    // and level.
    if (end + 1 >= whole.size()) break;
    start = end + 1;
  }
  std::fflush(m_file);
  RotateIfFull();
}

void LayerLog::RotateIfFull() {
  // A limit of zero or less turns rotation off. After the flush, ftell on the append stream gives
  // the file's size.
  if (m_maxBytes <= 0 || std::ftell(m_file) < m_maxBytes) return;
  std::fclose(m_file);
  // Renaming replaces any earlier ".1" file, so only one old file is kept. If the reopen fails,
  // later writes are dropped.
  std::rename(m_path.c_str(), (m_path + ".1").c_str());
  m_file = std::fopen(m_path.c_str(), "ae");
}

void LayerLog::Printf(int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Instance().Write(level, format, arguments);
  va_end(arguments);
}

}  // namespace fenrowe

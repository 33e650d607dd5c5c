// The log file behind the log callback: timestamped lines with their level, written from
// any thread; past the size limit the file moves to "<file>.1" and a new one starts.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "Fenrowe.h"

namespace fenrowe {

class LayerLog {
 public:
  static LayerLog& Instance();
  ~LayerLog() { Close(); }

  // Lines below `minimumLevel` are dropped. false when the file cannot be opened.
  bool Open(const std::string& path, int minimumLevel, long long maxBytes);
  void Close();
  void Write(int level, const char* format, va_list arguments);
  // The printf-style function handed out by GetLogCB.
  static void Printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void RotateIfFull();

  std::mutex m_mutex;
  std::FILE* m_file = nullptr;
  std::string m_path;
  int m_minimumLevel = 1;
  long long m_maxBytes = 0;
};

}  // namespace fenrowe

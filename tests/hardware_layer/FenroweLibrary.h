// Test fixture: a private program folder with a copy of the installed HLD folder, its own
// settings file, feeder and runtime folder, and Fenrowe.so loaded with dlopen as the program
// loads it.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Fenrowe.h"

struct FenroweApi {
#define FENROWE_FUNCTION(result, name, parameters, arguments) decltype(&::name) name = nullptr;
#include "Fenrowe.inc"
#undef FENROWE_FUNCTION
};

// What the library's callbacks reported, in order; filled from the library's threads.
struct CallbackEvent {
  std::string kind;  // "name", "file", "bar1", "bar2", "bar3", "end", "autoscan", "device"
  std::string text;
  int value = 0;
  std::thread::id thread;
  int a = 0, b = 0;  // bar data: the callback's a and b
};

class CallbackLog {
 public:
  static CallbackLog& Instance();
  void Reset(const std::string& outputFolder, const std::string& extension);
  void Add(CallbackEvent event);
  std::vector<CallbackEvent> Events();
  std::vector<CallbackEvent> Events(const std::string& kind);
  // Waits until an event of that kind arrived; false after the timeout.
  // Generous: a batch of sample pages takes over 30 s under ThreadSanitizer on a loaded machine.
  bool WaitFor(const std::string& kind, int seconds = 150);
  std::string NextPath();
  void SetFileHook(void (*hook)()) { m_fileHook = hook; }
  void (*FileHook() const)() { return m_fileHook; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<CallbackEvent> m_events;
  std::string m_folder;
  std::string m_extension;
  int m_pages = 0;
  void (*m_fileHook)() = nullptr;
};

class FenroweTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rewrites the settings file; call before the first use of the library.
  void WriteSettings(const std::map<std::string, std::string>& extra = {});
  void Load();
  int InitWith(const std::vector<const char*>& names);
  void RegisterScanCallbacks();
  std::string Dist(const std::string& relative) const;
  std::vector<std::string> FeederFiles() const;
  std::string RunTool(const std::vector<std::string>& arguments, int& status) const;

  std::string m_folder;  // the test's own temporary folder
  std::string m_hld;     // its HLD folder
  std::string m_feeder;
  std::string m_output;
  void* m_handle = nullptr;
  FenroweApi api;
};

std::u16string U16(const std::string& ascii);
std::string Narrow(const char16_t* text);

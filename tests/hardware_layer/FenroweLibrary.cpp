/*
 * Shared fixture and helpers for the library tests. SetUp gives each test a temporary folder that
 * holds a copy of the distributed HLD folder, a generated settings file that sends the feeder and
 * log there, and XDG variables that point inside it. Load opens the copied library and looks up
 * every function listed in Fenrowe.inc into api, so tests that change settings or files must do so
 * first. The callbacks record into the process-wide CallbackLog, which tests read or wait on.
 * RunTool runs the control tool and captures what it prints.
 */
#include "FenroweLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
extern char** environ;

namespace {
// Hands the library the next output path, page_1, page_2 and so on, and records that name. It
// returns 1, as the other file callbacks do.
int OnName(char16_t* buffer) {
  const std::string path = CallbackLog::Instance().NextPath();
  const std::u16string wide = U16(path);
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = u'\0';
  CallbackLog::Instance().Add({"name", path});
  return 1;
}

// The hook runs on the thread that calls back, so a hook that blocks holds the batch at that page.
int OnFile(char16_t* path) {
  CallbackLog::Instance().Add({"file", Narrow(path)});
  if (auto hook = CallbackLog::Instance().FileHook()) hook();
  return 1;
}

// The kind carries the bar type, so type 2 is logged as "bar2"; c goes in value, and a and b in
// their own fields.
int OnBar(int type, int a, int b, int c) {
  CallbackEvent event{"bar" + std::to_string(type), "", c};
  event.a = a;
  event.b = b;
  CallbackLog::Instance().Add(std::move(event));
  return 1;
}

void OnEnd(bool ok) { CallbackLog::Instance().Add({"end", "", ok ? 1 : 0}); }
void OnAutoScan(int event) { CallbackLog::Instance().Add({"autoscan", "", event}); }
void OnDeviceChange(int removed) { CallbackLog::Instance().Add({"device", "", removed}); }
}  // namespace

// Widens byte by byte, which keeps the text only for ASCII.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Narrow(const char16_t* text) {
  std::string out;
  // A null pointer gives an empty string; any non-ASCII unit becomes '?'.
  for (; text && *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

CallbackLog& CallbackLog::Instance() {
  static CallbackLog log;
  return log;
}

// Also clears the page count and the file hook, so each test starts at page_1 with no hook.
void CallbackLog::Reset(const std::string& outputFolder, const std::string& extension) {
  std::lock_guard lock(m_mutex);
  m_events.clear();
  m_folder = outputFolder;
  m_extension = extension;
  m_pages = 0;
  m_fileHook = nullptr;
}

// The thread id is taken before locking; the notify wakes any WaitFor.
void CallbackLog::Add(CallbackEvent event) {
  event.thread = std::this_thread::get_id();
  std::lock_guard lock(m_mutex);
  m_events.push_back(std::move(event));
  m_changed.notify_all();
}

std::vector<CallbackEvent> CallbackLog::Events() {
  std::lock_guard lock(m_mutex);
  return m_events;
}

std::vector<CallbackEvent> CallbackLog::Events(const std::string& kind) {
  std::lock_guard lock(m_mutex);
  std::vector<CallbackEvent> found;
  std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(found),
               [&](const CallbackEvent& e) { return e.kind == kind; });
  return found;
}

// True as soon as any event of that kind is in the log, even one added before the call; false once
// the seconds run out.
bool CallbackLog::WaitFor(const std::string& kind, int seconds) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] {
    return std::any_of(m_events.begin(), m_events.end(), [&](const CallbackEvent& e) { return e.kind == kind; });
  });
}

std::string CallbackLog::NextPath() {
  std::lock_guard lock(m_mutex);
  // The pre-increment makes the first path page_1.
  return m_folder + "/page_" + std::to_string(++m_pages) + "." + m_extension;
}

void FenroweTest::SetUp() {
  char pattern[] = "/tmp/fenrowe-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_folder = pattern;
  m_hld = m_folder + "/HLD";
  m_feeder = m_folder + "/feeder";
  m_output = m_folder + "/out";
  fs::create_directories(m_feeder);
  fs::create_directories(m_output);
  fs::create_directories(m_folder + "/run");
  // The runtime folder gets mode 0700.
  fs::permissions(m_folder + "/run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", (m_folder + "/run").c_str(), 1);
  // Defaults that fall back to the user's folders must land in the test's folder too.
  setenv("XDG_STATE_HOME", (m_folder + "/state").c_str(), 1);
  setenv("XDG_DATA_HOME", (m_folder + "/data").c_str(), 1);
  // Tests change model files and settings in this copy, never in the distributed folder.
  fs::copy(Dist("HLD"), m_hld, fs::copy_options::recursive);
  WriteSettings();
  CallbackLog::Instance().Reset(m_output, "jpg");
}

// UnInit runs before the library is unloaded. The error_code form of remove_all keeps a failed
// removal from throwing in teardown.
void FenroweTest::TearDown() {
  if (m_handle) {
    api.UnInit();
    dlclose(m_handle);
  }
  std::error_code error;
  fs::remove_all(m_folder, error);
}

std::string FenroweTest::Dist(const std::string& relative) const {
  return std::string(QUILLON_DIST_DIR) + "/" + relative;
}

// Each extra name is split at its first dot into section and key: "Log.MaxBytes" sets MaxBytes in
// [Log] and replaces the default written above. A name with no dot becomes both the section and
// the key.
void FenroweTest::WriteSettings(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  sections["Feeder"] = {{"Folder", m_feeder}, {"SamplePages", "0"}};
  sections["Log"] = {{"File", m_folder + "/log/Fenrowe.log"}, {"Level", "1"}};
  for (const auto& [name, value] : extra) {
    const auto dot = name.find('.');
    sections[name.substr(0, dot)][name.substr(dot + 1)] = value;
  }
  std::ofstream out(m_hld + "/Fenrowe.ini", std::ios::trunc);
  for (const auto& [section, values] : sections) {
    out << "[" << section << "]\n";
    for (const auto& [key, value] : values) out << key << " = " << value << "\n";
  }
}

void FenroweTest::Load() {
  // RTLD_NOW resolves every symbol at once, and RTLD_LOCAL keeps this copy's symbols out of the
  // global scope.
  m_handle = dlopen((m_hld + "/Fenrowe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(m_handle, nullptr) << dlerror();
// Each entry in Fenrowe.inc fills the api member of the same name. A missing symbol fails the
// assert, which also returns from Load.
#define FENROWE_FUNCTION(result, name, parameters, arguments)              \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(m_handle, #name)); \
  ASSERT_NE(api.name, nullptr) << #name;
#include "Fenrowe.inc"
#undef FENROWE_FUNCTION
  api.InitLog();
}

int FenroweTest::InitWith(const std::vector<const char*>& names) {
  ScanInitNames record{};
  // record is zeroed, so the slots after the given names stay null.
  std::copy(names.begin(), names.end(), record.names);
  return api.Init(record);
}

void FenroweTest::RegisterScanCallbacks() {
  ASSERT_EQ(api.SetBarCallback(OnBar, nullptr), 0);
  ASSERT_EQ(api.SetTransferCallback_File(OnName, OnFile), 0);
  ASSERT_EQ(api.SetEndCallback(OnEnd), 0);
  ASSERT_EQ(api.SetAutoScanCallBack(OnAutoScan), 0);
  ASSERT_EQ(api.setDeviceChangeCallback(OnDeviceChange), 0);
}

std::vector<std::string> FenroweTest::FeederFiles() const {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(m_feeder)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::string FenroweTest::RunTool(const std::vector<std::string>& arguments, int& status) const {
  const std::string outputFile = m_folder + "/tool-output.txt";
  std::vector<std::string> argv{Dist("fenrowe-ctl")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers point into argv, which lives until the spawn is done.
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // stderr is made a copy of the redirected stdout, so both go to one file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return status = -1, std::string();
  int raw = 0;
  waitpid(child, &raw, 0);
  // Anything but a normal exit counts as -1.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(outputFile);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

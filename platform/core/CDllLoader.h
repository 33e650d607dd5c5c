// One outside library loaded at run time by path, with the addresses of its functions cached
// by exact name. A missing library or function is never fatal: GetProc answers null and the
// binding classes turn that into their fixed result code.
//
// Threads: wrappers, and so GetProc, run on every thread that drives the library; the cache is
// guarded by one lock. Load, Reload and Unload run on one thread while no wrapper of the
// library is inside a call of it (start-up and shutdown), since unloading frees the code the
// cached addresses point into.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class CDllLoader {
 public:
  CDllLoader() = default;
  ~CDllLoader();
  CDllLoader(const CDllLoader&) = delete;
  CDllLoader& operator=(const CDllLoader&) = delete;

  // Loads path (narrow, ANSI code page). On failure writes "LoadLibrary failed\n" to standard
  // output and holds no module. Leaves the loaded flag alone.
  bool Load(const std::string& path);
  // Loads path unless the loaded flag is set; the flag becomes the result.
  bool LoadOnce(const std::string& path);
  // Unloads when the flag is set, then loads path; the flag becomes the result.
  bool Reload(const std::string& path);
  // Empties the cache, then frees the module. False when the system refuses (the handle stays).
  bool Unload();

  bool IsLoaded() const { return m_bLoaded; }
  void SetLoaded(bool bLoaded) { m_bLoaded = bLoaded; }
  bool HoldsModule() const;
  // The system's message of the last failed load, "" after a successful one.
  std::string GetLastErrorText() const;

  // The exported function name, typed as Fn; null without a module or such an export.
  template <typename Fn>
  Fn GetProc(const char* name) {
    return reinterpret_cast<Fn>(FindProc(name));
  }

  // Calls the export name with args, or returns missing when it cannot be found.
  template <typename Fn, typename Result, typename... Args>
  Result Call(const char* name, Result missing, Args&&... args) {
    const Fn fn = GetProc<Fn>(name);
    return fn != nullptr ? fn(std::forward<Args>(args)...) : missing;
  }

 private:
  void* FindProc(const char* name);
  bool UnloadLocked();

  mutable std::mutex m_mutex;
  void* m_hModule = nullptr;
  std::map<std::string, void*> m_mapProc;
  std::atomic<bool> m_bLoaded{false};
  std::string m_strLastError;
};

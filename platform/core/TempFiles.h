// Temporary names inside a private folder of the user: $TMPDIR (or /tmp) + a folder of mode
// 0700 made unique for this process on first use ("Quillon-<writer's stamp>-XXXXXX", see
// WriterStamp.h), so no other user can see, replace or pre-create the page images that wait
// there. The process holds a lock on its folder (flock) until it removes it; the kernel frees
// the lock when the process ends, so a later start tells the folder of a run that ended from a
// running one's by the lock, also where process ids say nothing (another PID namespace).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace temp_files {

// The private folder with its trailing "/", "" when it cannot be created. Thread-safe.
std::string PrivateTempFolder();

// At program end: the private folder goes, with the empty files in it (names taken for pages
// that were never written). A page file with content is kept, and so is the folder then;
// false in that case, with the folder's path in `kept`.
bool RemovePrivateTempFolder(std::string& kept);

// The private folders of this user's whose writer no longer runs: nobody holds their lock (a
// folder of an older version, named with the process id alone: no process has that id). Only
// real folders of the user's own; a running program's folder is never among them. Their locks
// are held while this object lives, so that no run can take one up while its pages are taken
// out.
class StaleTempFolders {
 public:
  StaleTempFolders();
  ~StaleTempFolders();
  StaleTempFolders(const StaleTempFolders&) = delete;
  StaleTempFolders& operator=(const StaleTempFolders&) = delete;

  std::vector<std::string> Paths() const;
  // Clears each as RemovePrivateTempFolder clears this run's; returns how many went.
  int Remove() const;

 private:
  struct Folder {
    std::string path;
    int lock;  // -1 for a folder of an older version
  };
  std::vector<Folder> m_folders;
};
// Clears the stale folders at once (StaleTempFolders().Remove()).
int RemoveStaleTempFolders();

enum class WriterState { kRuns, kGone, kUnknown };
// Whether the process whose writer's stamp is stamp runs, told by the lock of its private folder:
// kUnknown when no such folder of the user's is in this temporary folder (it uses another, or
// it never made one).
WriterState StateOfWriter(std::string_view stamp);

}  // namespace temp_files

// A unique file "Zv??????" + suffix, created empty and atomically (mkstemps) in the private
// folder; its full path goes to buffer (bufferSize units with the terminator). False when the
// folder or a unique name cannot be had, or when the path does not fit.
bool MakeTempFileNameA(char* buffer, std::size_t bufferSize, const char* suffix = nullptr);
bool MakeTempFileNameW(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix = nullptr);
// Private folder + local "YYYYMMDD_HHMMSS" + suffix; no file is created.
bool MakeTimeStampTempPath(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix);

// Temporary names inside a private folder of the user: $TMPDIR (or /tmp) + a folder of mode
// 0700 made unique for this process on first use ("Quillon-<writer's stamp>-XXXXXX", see
// WriterStamp.h), so no other user can see, replace or pre-create the page images that wait
// there, and a later start can tell the folder of a run that ended from a running one's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace temp_files {

// The private folder with its trailing "/", "" when it cannot be created. Thread-safe.
std::string PrivateTempFolder();

// At program end: the private folder goes, with the empty files in it (names taken for pages
// that were never written). A page file with content is kept, and so is the folder then;
// false in that case, with the folder's path in `kept`.
bool RemovePrivateTempFolder(std::string& kept);

// The private folders that earlier runs of this user left behind, whose writer no longer runs
// (a folder of an older version, named with the process id alone: no process has that id).
// Only real folders of this user's own; a running program's folder is never among them.
std::vector<std::string> StaleTempFolders();
// Each of StaleTempFolders is cleared as RemovePrivateTempFolder clears this run's. Returns how
// many went.
int RemoveStaleTempFolders();

}  // namespace temp_files

// A unique file "Zv??????" + suffix, created empty and atomically (mkstemps) in the private
// folder; its full path goes to buffer (bufferSize units with the terminator). False when the
// folder or a unique name cannot be had, or when the path does not fit.
bool MakeTempFileNameA(char* buffer, std::size_t bufferSize, const char* suffix = nullptr);
bool MakeTempFileNameW(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix = nullptr);
// Private folder + local "YYYYMMDD_HHMMSS" + suffix; no file is created.
bool MakeTimeStampTempPath(char16_t* buffer, std::size_t bufferSize, const char16_t* suffix);

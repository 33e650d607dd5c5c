// Where the hardware layer finds its files: its own folder (HLD/), the model folders under
// it, its settings file, and the per-user folders that hold what it writes.
#pragma once

#include <string>

namespace fenrowe {

namespace layer_paths {
std::string LibraryFolder();  // the folder of Fenrowe.so, without a trailing "/"
std::string ProgramFolder();  // the folder above LibraryFolder(), without a trailing "/"
std::string SettingsFile();   // LibraryFolder() + "/Fenrowe.ini"
// A path from the settings: absolute as it stands, relative to the library's folder;
// an empty value gives `fallback`.
std::string Resolve(const std::string& value, const std::string& fallback);
// True for a non-empty relative path without a ".." part ("/" and "\\" both separate), the
// form a [Builder] value must have to be used under the program folder.
bool IsSafeRelativePath(const std::string& value);
// $XDG_STATE_HOME or ~/.local/state, then "/quillon".
std::string UserStateFolder();
// $XDG_DATA_HOME or ~/.local/share, then "/quillon".
std::string UserDataFolder();
// Creates the folder and its parents with mode 0700 where missing.
bool MakeFolders(const std::string& folder);
}  // namespace layer_paths

}  // namespace fenrowe

// The user's pictures and documents folders as the desktop names them (xdg-user-dirs).
#pragma once

#include <string>

namespace user_dirs {

// XDG_PICTURES_DIR / XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config), else $HOME/Pictures / $HOME/Documents. No trailing "/". "" without a home folder.
std::string PicturesFolder();
std::string DocumentsFolder();

// The program's folder for state that belongs to the user: $XDG_STATE_HOME/quillon, or
// $HOME/.local/state/quillon when that variable is not an absolute path (the XDG rules
// ignore a relative one). "" without a home folder. It may not exist yet.
std::string StateFolder();

// The value of key in a user-dirs.dirs text, "$HOME" expanded with home; "" when absent.
std::string ParseUserDirsValue(const std::string& content, const std::string& key, const std::string& home);

}  // namespace user_dirs

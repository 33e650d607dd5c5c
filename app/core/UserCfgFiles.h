// Paths of the configuration files: the shipped defaults in the configuration folder and the
// per-user files in its sub-folder named after the login name. The user folder is made (mode
// 0700) and filled from the defaults the first time it is needed; a folder that is not the
// user's own directory, or that others may write to, is never used. Where the configuration
// folder can hold no such folder (a program folder installed by root for every user, or one
// where another user made the folder first), the user's files live in "$HOME/.config/Quillon/",
// made and filled the same way. Thread-safe.
#pragma once

#include <string>

enum CfgFileType {
  CFG_FILE_DEF_BUTTON = 2,   // Button_<n>_Cfg_Def.xml, configuration folder
  CFG_FILE_PREFERENCE = 10,  // Preference.xml, user folder
  CFG_FILE_APP_LIST = 11,    // SaveAppList.xml, user folder
  CFG_FILE_PATH_LIST = 12,   // SavePathList.xml, user folder
  CFG_FILE_BUTTON = 13,      // Button_<n>_Cfg.xml, user folder
  CFG_FOLDER_USER = 14,      // the user folder alone
};

// The narrow (ANSI) path of a file type; nButton (0..3) names the job file of types 2 and 13.
// Any other type gives the folder alone with its "/": the configuration folder below 10, the
// user folder from 10 up. Without a usable user folder the answer is "", which every reader
// and writer refuses, so the shipped defaults are never overwritten.
std::string GetMyCfgFilePathByType(int nType, int nButton = 0);

// The user's settings folder in the home folder, under ".config".
inline constexpr char kHomeSettingsFolderName[] = "Quillon";

// The folder that the home's settings folder was just made as, once: the user is to be told
// where the settings are. "" when it was not made, or once taken.
std::string TakeSettingsFolderNotice();

// Name of the user folder: the login name, or "#" + the numeric user id when the login name
// is not available or cannot be one path component. Never the configuration folder itself,
// so that a save can never overwrite a shipped default.
std::string GetUserFolderName();
std::string UserFolderNameFor(const std::string& loginName);

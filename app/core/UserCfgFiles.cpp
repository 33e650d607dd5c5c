#include "UserCfgFiles.h"

#include "AppFolders.h"
#include "platform/core/ProgramLog.h"
#include "TextConvert.h"
#include "UserAccount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <utility>

namespace {

// Serialises the first use, so that only one caller creates and fills the folder; guards the
// notice too.
std::mutex g_userFolderMutex;

bool IsPathComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A folder only this user can plant files in: a real directory (not a link) of the user's own
// that neither its group nor anyone else may write to.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void CopyDefaults(const std::string& cfgFolder, const std::string& userFolder) {
  static const char* const kCopies[][2] = {
      {"Preference.xml", "Preference.xml"},         {"Button_0_Cfg_Def.xml", "Button_0_Cfg.xml"},
      {"Button_1_Cfg_Def.xml", "Button_1_Cfg.xml"}, {"Button_2_Cfg_Def.xml", "Button_2_Cfg.xml"},
      {"Button_3_Cfg_Def.xml", "Button_3_Cfg.xml"},
  };
  for (const auto& copy : kCopies) {
    std::error_code ignored;
    std::filesystem::copy_file(cfgFolder + copy[0], userFolder + copy[1],
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
}

enum class Made { kNew, kThere, kUnusable };

// Makes folder (given with its trailing "/") with mode 0700 and the defaults on first use.
Made PrepareFolder(const std::string& cfgFolder, const std::string& folder) {
  const std::string bare = folder.substr(0, folder.size() - 1);
  if (::mkdir(bare.c_str(), 0700) == 0) {
    CopyDefaults(cfgFolder, folder);
    return Made::kNew;
  }
  return IsPrivateFolder(bare) ? Made::kThere : Made::kUnusable;
}

std::string g_strNotice;

// The user's settings folder outside the program folder, "" when the user has no home folder.
std::string HomeSettingsFolder() {
  const std::string home = user_account::HomeFolder();
  if (home.empty() || home[0] != '/') return {};
  const std::string config = home + "/.config";
  ::mkdir(config.c_str(), 0700);
  return config + "/" + kHomeSettingsFolderName + "/";
}

// The user folder in the program's settings folder when that can be the user's alone (a root-
// owned program folder makes none; another user may have planted one first), else the one in
// the user's home.
std::string PrepareUserFolder(const std::string& cfgFolder, const std::string& inProgram) {
  std::lock_guard<std::mutex> lock(g_userFolderMutex);
  if (PrepareFolder(cfgFolder, inProgram) != Made::kUnusable) return inProgram;
  const std::string inHome = HomeSettingsFolder();
  const Made made = inHome.empty() ? Made::kUnusable : PrepareFolder(cfgFolder, inHome);
  if (made == Made::kUnusable) {
    LogLine(LOG_ERROR, "GetMyCfgFilePathByType neither %s nor %s can be the user's own folder.", inProgram.c_str(),
            inHome.c_str());
    return {};
  }
  if (made == Made::kNew) {
    LogLine(LOG_WARN, "GetMyCfgFilePathByType %s cannot be the user's own folder: the settings are in %s",
            inProgram.c_str(), inHome.c_str());
    g_strNotice = inHome.substr(0, inHome.size() - 1);
  }
  return inHome;
}

std::string FileNameOf(int nType, int nButton) {
  switch (nType) {
    case CFG_FILE_DEF_BUTTON: return "Button_" + std::to_string(nButton) + "_Cfg_Def.xml";
    case CFG_FILE_PREFERENCE: return "Preference.xml";
    case CFG_FILE_APP_LIST: return "SaveAppList.xml";
    case CFG_FILE_PATH_LIST: return "SavePathList.xml";
    case CFG_FILE_BUTTON: return "Button_" + std::to_string(nButton) + "_Cfg.xml";
    default: return {};
  }
}

}  // namespace

std::string GetUserFolderName() { return UserFolderNameFor(user_account::LoginName()); }

std::string UserFolderNameFor(const std::string& name) {
  if (IsPathComponent(name)) {
    return name;
  }
  LogLine(LOG_ERROR, "GetMyCfgFilePathByType GetUserName failed.");
  return "#" + std::to_string(::geteuid());
}

std::string GetMyCfgFilePathByType(int nType, int nButton) {
  const std::string cfgFolder = WStringToAnsi(GetCfgFolder());
  if (nType < CFG_FILE_PREFERENCE) return cfgFolder + FileNameOf(nType, nButton);
  const std::string folder = PrepareUserFolder(cfgFolder, cfgFolder + GetUserFolderName() + "/");
  return folder.empty() ? std::string() : folder + FileNameOf(nType, nButton);
}

std::string TakeSettingsFolderNotice() {
  std::lock_guard<std::mutex> lock(g_userFolderMutex);
  return std::exchange(g_strNotice, {});
}

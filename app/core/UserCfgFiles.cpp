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

namespace {

// Serialises the first use, so that only one caller creates and fills the folder.
std::mutex g_userFolderMutex;

bool IsPathComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool IsOwnDirectory(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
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

// Makes the user folder on first use; true when it is the user's own directory.
bool PrepareUserFolder(const std::string& cfgFolder, const std::string& userFolder) {
  std::lock_guard<std::mutex> lock(g_userFolderMutex);
  const std::string folder = userFolder.substr(0, userFolder.size() - 1);
  if (::mkdir(folder.c_str(), 0700) == 0) {
    CopyDefaults(cfgFolder, userFolder);
  }
  if (!IsOwnDirectory(folder)) {
    LogLine(LOG_ERROR, "GetMyCfgFilePathByType %s is not the user's own folder.", folder.c_str());
    return false;
  }
  return true;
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
  const std::u16string cfgFolder = GetCfgFolder();
  std::u16string folder = cfgFolder;
  if (nType >= CFG_FILE_PREFERENCE) {
    folder += AnsiToWString(GetUserFolderName()) + u"/";
    if (!PrepareUserFolder(WStringToAnsi(cfgFolder), WStringToAnsi(folder))) {
      return {};
    }
  }
  return WStringToAnsi(folder) + FileNameOf(nType, nButton);
}

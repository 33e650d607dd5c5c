#include "LeftoverOutputs.h"

#include <algorithm>

#include "CCfgObject.h"
#include "ReplacingFile.h"
#include "StringListFile.h"
#include "TextConvert.h"
#include "UserCfgFiles.h"
#include "UserDirs.h"

namespace {

constexpr int kJobButtons = 4;

// The kinds of file the output step and the converter commit under a ".part" name.
const std::vector<std::string> kOutputEndings = {".pdf", ".tif", ".tiff", ".jpg", ".bmp", ".png",
                                                 ".txt", ".rtf", ".xlsx"};
// Pages and the OCR engine's documents are written under names that keep their extension:
// "x.jpg" under "x.jpg.<stamp>-NNNNNN.part.jpg".
const std::vector<std::string> kExtensionKeepingEndings = {".jpg", ".bmp", ".png", ".txt", ".rtf", ".xlsx", ".pdf"};

std::string WithoutSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void AddFolder(std::vector<std::string>& folders, const std::u16string& folder) {
  const std::string narrow = WithoutSlash(WStringToAnsi(folder));
  if (narrow.empty() || std::find(folders.begin(), folders.end(), narrow) != folders.end()) return;
  folders.push_back(narrow);
}

}  // namespace

int RemoveLeftoverOutputs(const std::vector<std::string>& folders) {
  int removed = 0;
  for (const std::string& folder : folders) {
    removed += ReplacingFile::RemoveLeftovers(folder, ".part", kOutputEndings);
    for (const std::string& ending : kExtensionKeepingEndings)
      removed += ReplacingFile::RemoveLeftovers(folder, ".part" + ending, {ending});
  }
  return removed;
}

std::vector<std::string> KnownSaveFolders() {
  std::vector<std::string> folders;
  CCfgObject* cfg = CCfgObject::GetInstance();
  for (int button = 0; button < kJobButtons; ++button) {
    const std::string path = GetMyCfgFilePathByType(CFG_FILE_BUTTON, button);
    for (int destination = 0; destination < kDestinationCount; ++destination) {
      ButtonCfg job{};
      if (cfg->ReadJobFile(path, destination, &job) == 0) AddFolder(folders, job.szSaveFolder);
    }
  }
  std::vector<std::u16string> listed;
  if (LoadListFromXml(listed, GetMyCfgFilePathByType(CFG_FILE_PATH_LIST).c_str()) == 0)
    for (const std::u16string& folder : listed) AddFolder(folders, folder);
  // The fallback folders, where outputs go when the save folder takes none.
  AddFolder(folders, AnsiToWString(user_dirs::PicturesFolder()));
  AddFolder(folders, AnsiToWString(user_dirs::DocumentsFolder()));
  return folders;
}

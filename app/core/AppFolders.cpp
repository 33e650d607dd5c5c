/*
 * Builds the program's folder paths. The program folder and the skin-image folder live in two
 * globals, and every library or data path is rebuilt on each call from the program folder plus a
 * builder value or its default. InitAppFolders or SetAppFolder must run before
 * ApplyBuilderImageFolder, which appends to the program folder.
 */
#include "AppFolders.h"

#include "BuilderConfig.h"
#include "ModulePath.h"
#include "TextConvert.h"

#include <filesystem>

std::u16string g_strAppFolder;
std::u16string g_strImageFolder;

namespace {

template <typename Text>
Text WithSlash(Text folder) {
  // Appends "/" only when it is missing: "a" becomes "a/", "a/" stays as it is, and an empty
  // folder becomes "/".
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  return folder;
}

// A builder value that is UTF-8 text, under the program folder, with its trailing "/".
std::u16string Utf8Folder(const char* key, const char* defaultValue) {
  // GetBuilderRelativePath already falls back to defaultValue, so the result is never just the
  // program folder unless that default is empty.
  return WithSlash(g_strAppFolder + Utf8ToWString(GetBuilderRelativePath(key, defaultValue).c_str()));
}

}  // namespace

void InitAppFolders() { SetAppFolder(AnsiToWString(GetModuleFolderA())); }

void SetAppFolder(const std::u16string& folder) {
  // lexically_normal rewrites only the text and does not touch the disk: "/opt/app/./bin/.."
  // becomes "/opt/app/", which WithSlash then leaves alone.
  const std::filesystem::path normal = std::filesystem::path(folder).lexically_normal();
  g_strAppFolder = WithSlash(normal.u16string());
  // Resets the image folder to its default, which undoes any earlier ApplyBuilderImageFolder.
  g_strImageFolder = g_strAppFolder + u"HKUIImg/";
}

const std::u16string& GetAppFolder() { return g_strAppFolder; }

const std::u16string& GetImageFolder() { return g_strImageFolder; }

std::string GetAppFolderA() { return WStringToAnsi(g_strAppFolder); }

void ApplyBuilderImageFolder() {
  const std::string value = GetBuilderRelativePath("PathHKUIImg", "");
  // The "" default comes back for a value that is not set or fails the path check, so in those
  // cases the folder stays as it was.
  if (!value.empty()) {
    g_strImageFolder = WithSlash(g_strAppFolder + Utf8ToWString(value.c_str()));
  }
}

std::string GetHLDLibraryPathA() { return GetAppFolderA() + "HLD/Fenrowe.so"; }

std::string GetBrastelFolderA() {
  return WithSlash(GetAppFolderA() + GetBuilderRelativePath("PathBrastel", "Brastel"));
}

std::string GetBrastelLibraryPathA() { return GetBrastelFolderA() + GetBuilderRelativePath("HKCfgDll", "Brastel.so"); }

std::string GetOCREngineFolderA() {
  return WithSlash(GetAppFolderA() + GetBuilderRelativePath("PathOCREngine", "OCR Engine"));
}

std::string GetOCREngineLibraryPathA() {
  return GetOCREngineFolderA() + GetBuilderRelativePath("OCREngineDll", "ZvOCRSDK_Core.so");
}

std::string GetConvertLibraryPathA() { return GetAppFolderA() + "ReRuvevur2.so"; }

std::u16string GetModelFolder() { return Utf8Folder("PathMLD", "HLD/MLD/"); }

std::u16string GetCfgFolder() { return Utf8Folder("PathHKCfg", "HKCfg"); }

// The program's folders. Every path of the program starts from the folder of its own file.
// The folders are set at start-up, before the program starts a thread of its own, and only
// read afterwards. Wide folders end with "/"; narrow ones are in the ANSI code page.
#pragma once

#include <string>

extern std::u16string g_strAppFolder;    // the program folder
extern std::u16string g_strImageFolder;  // the skin images: program folder + "HKUIImg/" by default

// Program folder = the running executable's folder; skin images in its "HKUIImg/".
void InitAppFolders();
// Sets the program folder (normalised, with its trailing "/") and the default skin-image folder.
void SetAppFolder(const std::u16string& folder);

const std::u16string& GetAppFolder();
const std::u16string& GetImageFolder();
std::string GetAppFolderA();

// Start-up, once the hardware layer has loaded: the skin images move to program folder +
// builder value "PathHKUIImg" (UTF-8) + "/" when that value is set.
void ApplyBuilderImageFolder();

// Places of the outside libraries and their data under the program folder, built anew at each
// call from the builder values and their defaults.
std::string GetHLDLibraryPathA();        // HLD/Fenrowe.so
std::string GetBrastelFolderA();         // "PathBrastel" or "Brastel", with "/": also its text tables
std::string GetBrastelLibraryPathA();    // that folder + ("HKCfgDll" or "Brastel.so")
std::string GetOCREngineFolderA();       // "PathOCREngine" or "OCR Engine", with "/"
std::string GetOCREngineLibraryPathA();  // that folder + ("OCREngineDll" or "ZvOCRSDK_Core.so")
std::string GetConvertLibraryPathA();    // ReRuvevur2.so
std::u16string GetModelFolder();         // "PathMLD" (UTF-8) or "HLD/MLD/", with "/"
std::u16string GetCfgFolder();           // "PathHKCfg" (UTF-8) or "HKCfg", with "/"

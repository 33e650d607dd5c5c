// The recognition languages the engine offers: a fixed table of Tesseract language codes and
// their readable names, filtered by the language data installed in the tessdata folder.
//
// The readable names are stored in job files, so they never change between versions; each fits
// the program's 24-character name buffer with its terminator.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct OcrLanguage {
  std::string code;  // Tesseract's name of the data file, "chi_sim" for chi_sim.traineddata
  std::string name;  // readable, ASCII, at most 23 characters
};

// Every language the engine knows, in the order they are listed.
const std::vector<OcrLanguage>& KnownOcrLanguages();

// The tessdata folder: TESSDATA_PREFIX when it (or its "tessdata" subfolder) holds language
// data, else the first of the distribution's folders that does. Empty when none is found.
std::string FindTessdataFolder();

// The known languages whose data file is in folder, in table order.
std::vector<OcrLanguage> InstalledOcrLanguages(const std::string& folder);

// The language of languages named exactly name; the code comes from the table, never from name.
std::optional<OcrLanguage> FindOcrLanguage(const std::vector<OcrLanguage>& languages, const std::string& name);

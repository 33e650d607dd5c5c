// What a killed run leaves in the save folders: outputs, pages and OCR documents written under a
// temporary name beside their final one ("name.ext.<stamp>-NNNNNN.part",
// "name.ext.<stamp>-NNNNNN.part.ext") that were never complete. The next start removes those
// whose writer no longer runs; what another running program writes, and everything else, stays.
#pragma once

#include <string>
#include <vector>

// Removes the leftover temporary files of the program's own output kinds from each folder
// (a missing folder is passed over). Returns how many went.
int RemoveLeftoverOutputs(const std::vector<std::string>& folders);

// The save folders the program knows: of every destination of every button's job, of the
// user's folder list, the pictures and the documents folder; each once. Reads the job and list files.
std::vector<std::string> KnownSaveFolders();

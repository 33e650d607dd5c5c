// What a killed run leaves in the save folders: outputs and pages written under a temporary
// name beside their final one ("name.ext.NNNNNN.part", "name.ext.NNNNNN.part.ext") that were
// never complete. The next start removes them; nothing else is ever touched.
#pragma once

#include <string>
#include <vector>

// Removes the leftover temporary files of the program's own output kinds from each folder
// (a missing folder is passed over). Returns how many went.
int RemoveLeftoverOutputs(const std::vector<std::string>& folders);

// The save folders the program knows: of every destination of every button's job, of the
// user's folder list, and the pictures folder; each once. Reads the job and list files.
std::vector<std::string> KnownSaveFolders();

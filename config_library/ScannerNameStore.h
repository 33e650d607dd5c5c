// The read-only scanner-name list of the name file loaded last (UTF-8 as the file holds it).
#pragma once

#include <string>
#include <vector>

class ScannerNameStore {
 public:
  // GetScannerNameCount: the number of names, -50 or -51.
  int Load(const char* path);
  // GetScannerName: a new[] buffer of SCANNERNAME_BUFFER_SIZE bytes holding name index, cut on
  // a character boundary to fit; -59 for an index outside the list.
  int Name(char** name, int index) const;
  // DeleteScannerName.
  static int Delete(char** name);

 private:
  std::vector<std::string> names_;
};

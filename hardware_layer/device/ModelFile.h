// Reads a model file (HLD/MLD/<model>/model.ini); the format is described in README.md.
#pragma once

#include <optional>
#include <string>

#include "device/ScannerModel.h"

namespace fenrowe {

class ModelFile {
 public:
  static constexpr const char* kFileName = "model.ini";

  // Empty when the file is missing or not a valid model; `error` then says why.
  static std::optional<ScannerModel> Read(const std::string& path, std::string& error);
};

}  // namespace fenrowe

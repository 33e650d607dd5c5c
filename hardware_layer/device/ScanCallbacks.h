// The program's callbacks for one batch, as registered when the batch started.
#pragma once

#include "Fenrowe.h"

namespace fenrowe {

struct ScanCallbacks {
  ScanBarCallback bar = nullptr;
  ScanFileNameCallback name = nullptr;
  ScanFileTransferredCallback file = nullptr;
  ScanEndCallback end = nullptr;
};

}  // namespace fenrowe

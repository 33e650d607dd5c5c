// The OCR engine as start-up loads it: its binding, its ready flag and its one place in the
// program folder, used by start-up and by the event panel's retry alike.
#pragma once

#include <atomic>

#include "ZvOCRHelper.h"

ZvOCRHelper& GetOCREngine();
// The engine loaded and initialised.
bool IsOCREngineReady();
// Loads and initialises the engine from "OCR Engine/" (or the builder's folder) with that
// folder as the current directory meanwhile. A failure is only logged.
void InitOCREngine();
// Shuts the engine down and unloads it.
void ShutDownOCREngine();

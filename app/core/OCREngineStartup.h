// How start-up and the event panel's settings button bring up the OCR object's engine from its
// one place in the program folder.
#pragma once

// Loads and initialises the engine from "OCR Engine/" (or the builder's folder) with that
// folder as the current directory meanwhile, and sets COCRObject::m_bInitOK exactly when the
// engine's Init gave 0. A failure is only logged.
void InitOCREngine();
// Shuts the engine down and unloads it: the OCR object goes.
void ShutDownOCREngine();

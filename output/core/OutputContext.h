// What the output step works with, handed in by the end of the scan job: the job's settings
// (the job's own record; the namer advances its serial number), the
// options the job settled on at its start, the hardware layer, the desktop shell, where status
// updates go, where the PDF converter is, and the OCR engine with its status window.
#pragma once

#include <functional>
#include <string>

#include "ButtonCfg.h"
#include "output/core/DeferredOutFiles.h"
#include "output/core/IDesktopShell.h"
#include "output/core/IHardwareLayer.h"
#include "output/core/IOcrEngine.h"
#include "output/core/IOcrStatus.h"
#include "output/core/JobOptions.h"

struct OutputContext {
  ButtonCfg& job;
  const JobOptions& options;
  IHardwareLayer& hld;
  IDesktopShell& shell;
  // Posts WM_UI_NOTIFY (code, value) to the scanner status dialog; may be empty.
  std::function<void(int code, int value)> postStatus;
  // The PDF converter library, loaded from here at the first PDF.
  std::string convertLibrary;
  // After printing: whether to delete the printed files, 1 (OK) deletes them; may be empty, and
  // then nothing is asked or deleted. Called on the output step's thread.
  std::function<int()> askDeleteAfterPrint;
  // A status code for the program to answer with its status messages (206: printing failed,
  // or an output not written), with a text that follows the code's message (which folder
  // failed, where the files are), often empty; may be empty.
  std::function<void(int code, const std::u16string& detail)> reportStatus;
  // The OCR engine of the OCR outputs; null when there is none, and then no OCR output is made.
  IOcrEngine* ocr = nullptr;
  // Where an OCR conversion shows its progress; may be null.
  IOcrStatus* ocrStatus = nullptr;
  // The job's own queue for its cancel flow; null when the job has none (no cancel pending).
  DeferredOutFiles* deferred = nullptr;
  // While the job's cancel is pending: asked once its outputs are made and before any is
  // delivered; true keeps the job (its outputs are then delivered), false discards it. May be
  // empty, and then the job is kept.
  std::function<bool()> answerCancel;
  // Whose the names are that the step reserves (the job's); they stay reserved until the job
  // ends and gives them back.
  const void* nameOwner = nullptr;
  // Filled in by the step: the folder its outputs went to (the fallback folder when the save
  // folder could not be written); empty when it chose none.
  std::u16string outputFolder;
};

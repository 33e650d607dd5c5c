// A scan job's values, settled once when the job starts from its stored settings: every later
// step (the page names, the scan parameters, the big-image question, the output step) reads
// these instead of matching captions or filling defaults again.
#pragma once

#include <optional>
#include <string>

#include "ButtonCfg.h"
#include "output/core/CFormatCaptions.h"
#include "output/image/TiffWriter.h"

enum class OutputFormat { kJpg, kBmp, kPng, kTiff, kMultiTiff, kPdf, kMultiPdf, kRtf, kXlsx, kTxt };

struct JobOptions {
  OutputFormat format = OutputFormat::kJpg;
  // The TIFF compression that the stored caption names; none when it names no compression.
  std::optional<TiffCompression> compression;
  // The stored save folder as it stands, or the pictures folder with its trailing "/" when
  // none is stored; empty when neither is known.
  std::u16string saveFolder;
  // Where outputs and pages go when the save folder cannot be written: the pictures folder
  // with its trailing "/"; empty when it is not known.
  std::u16string fallbackFolder;
  // The last resort when the fallback folder cannot take them either: the documents folder
  // with its trailing "/"; empty when it is not known.
  std::u16string lastResortFolder;
  // The stored resolution, limited to the model's highest: the resolution the pages are
  // scanned at.
  int resolution = 0;
  std::u16string fileNameTemplate;
  bool overwrite = false;
  // Open the folder of the outputs after the job (bOpenfile), open each output (bOpenImage).
  bool openFolder = false;
  bool openImage = false;
  bool continuous = false;
  // The stored printer; empty: the first printer, which the job then keeps.
  std::u16string printer;
  // The OCR language as the engine takes it.
  std::string ocrLanguage;
  // A PDF output gets a text layer: the stored bOCRText, or the OCR destination.
  bool ocrText = false;
  // The program the application destination opens the outputs with.
  std::u16string application;
  int destination = kDestFolder;
};

// The options of job. The format caption is matched against every language's captions; one
// that names no format is taken as JPG (and logged), so that the pages still reach the save
// folder. maxResolution 0 (unknown) leaves the resolution as stored; picturesFolder may lack
// its trailing "/", and so may documentsFolder. No other side effect.
JobOptions MakeJobOptions(const ButtonCfg& job, const CFormatCaptions& captions, int maxResolution,
                          const std::u16string& picturesFolder, const std::u16string& documentsFolder = {});

// The extension of a page that is already its own output (JPG, BMP, PNG); null otherwise.
const char16_t* FinalPageExtension(OutputFormat format);

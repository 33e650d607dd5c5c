// Which file format or TIFF compression a job's stored caption names. Jobs store the caption
// of the language they were saved in, so a caption is looked for among the current language's
// captions first and then among those of every shipped language: a job saved in one language
// converts the same when it runs in another. Where the captions come from is the subclass's
// business (the program core reads them through the configuration library).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// UI text slots of the format and compression captions.
enum CaptionSlot : int {
  kSlotFormatJpg = 47,
  kSlotFormatBmp = 48,
  kSlotFormatPng = 49,
  kSlotFormatTiff = 50,
  kSlotFormatMultiTiff = 51,
  kSlotFormatPdf = 52,
  kSlotFormatMultiPdf = 53,
  kSlotFormatRtf = 54,
  kSlotFormatXlsx = 55,
  kSlotFormatTxt = 56,
  kSlotCompressionNone = 58,
  kSlotCompressionLzw = 59,
  kSlotCompressionJpeg = 60,
};

class CFormatCaptions {
 public:
  CFormatCaptions() = default;
  virtual ~CFormatCaptions() = default;
  CFormatCaptions(const CFormatCaptions&) = delete;
  CFormatCaptions& operator=(const CFormatCaptions&) = delete;

  // The first of slots, in the given order, whose caption equals caption exactly: in the
  // current language, else in any shipped language; -1 when none does.
  int Match(const std::u16string& caption, std::span<const int> slots) const;
  int Match(const std::u16string& caption, std::initializer_list<int> tried) const {
    return Match(caption, std::span<const int>(tried.begin(), tried.size()));
  }

 protected:
  // The caption of the current language. Called on the thread that matches; thread-safe.
  virtual std::u16string CurrentCaption(int slot) const = 0;
  // The captions of slot in every language that the program offers; thread-safe.
  virtual std::vector<std::u16string> ShippedCaptions(int slot) const = 0;
};

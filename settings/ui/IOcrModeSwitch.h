// The settings window's OCR mode as the destination page sees it: the page reads it and sets it
// from its OCR check box, without knowing the window that owns it.
#pragma once

class IOcrModeSwitch {
 public:
  virtual bool OCRMode() const = 0;
  virtual void SetOCRMode(bool bOCRMode) = 0;

 protected:
  ~IOcrModeSwitch() = default;
};

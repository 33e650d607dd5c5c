// Quillon: the tray program for document-scanner buttons.
#include <QApplication>
#include <QImageReader>
#include <cstdio>

#include "CZvScanApp.h"
#include "platform/ui/DisplayChoice.h"

int main(int argc, char** argv) {
  const bool headlessByChoice = ChooseHeadlessWithoutDisplay();
  QApplication application(argc, argv);
  // A tray program has no last window: closing a prompt must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QImageReader::setAllocationLimit(25600);  // megabytes: pages up to 26,843,545,600 bytes
  if (headlessByChoice) std::fputs("No display named: Quillon runs headless (QT_QPA_PLATFORM=offscreen).\n", stderr);
  CZvScanApp theApp;
  theApp.InitInstance();
  return theApp.ExitInstance();
}

// Quillon: the tray program for document-scanner buttons.
#include <QApplication>
#include <QImageReader>

#include "CZvScanApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // A tray program has no last window: closing a prompt must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  QImageReader::setAllocationLimit(25600);  // megabytes: pages up to 26,843,545,600 bytes
  CZvScanApp theApp;
  theApp.InitInstance();
  return theApp.ExitInstance();
}

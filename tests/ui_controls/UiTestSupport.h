// Shared pieces of the window tests: a main that gives each test program a private runtime
// folder and the offscreen platform, a window that records what is posted to it, and skin
// pictures made on the spot.
#pragma once

#include "MsgWindow.h"

#include <QApplication>
#include <QColor>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <mutex>
#include <string>
#include <vector>

struct PostedMessage {
  unsigned message;
  WParam wParam;
  LParam lParam;
  bool onUiThread;
};

class RecordingWindow : public QWidget, public CMsgWindow {
 public:
  RecordingWindow() : QWidget(nullptr), CMsgWindow(this) {}
  std::vector<PostedMessage> messages;
  std::vector<unsigned> timerTicks;

  int Count(unsigned message, LParam lParam) const;

 protected:
  LResult OnMessage(unsigned msg, WParam w, LParam l) override;
  void OnTimer(unsigned id) override { timerTicks.push_back(id); }
};

// Writes a PNG of one colour (with a frame of `frame` colour when given) and returns its path.
QString MakePng(const QString& folder, const QString& name, QSize size, QColor fill, QColor frame = QColor());

// Texts "slot <n>" for every slot, so a test can tell which slot a caption came from.
void UseSlotNumberTexts();
QString SlotText(int slot);

// Every log line written through the UI log, formatted.
std::vector<std::string> LoggedLines();
void ClearLoggedLines();

// The visible top-level widget of type T, or null.
template <class T>
T* VisibleTopLevel() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* t = qobject_cast<T*>(w); t != nullptr && t->isVisible()) return t;
  }
  return nullptr;
}

int RunUiTest(QObject& test, int argc, char** argv);

#define QUILLON_UI_TEST_MAIN(TestClass) \
  int main(int argc, char** argv) {     \
    TestClass test;                     \
    return RunUiTest(test, argc, argv); \
  }

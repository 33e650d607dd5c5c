// The frame of the progress windows (scanner status, OCR status, OCR text): a fixed window kept
// on top, a small read-only text whose lines fit its 46 pixels in every language, a bar below
// it and a Cancel button. Each window brings its own bar, texts, messages and Cancel.
//
// Threads: UI thread only; other threads post to its handle.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

#include "MsgWindow.h"

class QPlainTextEdit;
class QPushButton;

class CStatusWindow : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 150;

  // WM_UI_NOTIFY (code, value) to the window.
  virtual LResult OnUpdateStatus(WParam code, LParam value) = 0;
  QString StatusText() const;

 protected:
  // Where a bar that shows the percentage sits: under the text, as wide as it.
  static constexpr QRect kBarUnderText{10, kHeight - 94, kWidth - 22, 20};

  CStatusWindow();
  // Makes bar, a child of the window, its progress bar at rect.
  static void PlaceBar(QWidget& bar, const QRect& rect);
  void SetStatusText(const QString& text);
  QPushButton& CancelButton() const { return *m_btnCancel; }

  LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;
  // Gives Cancel its text in the current language.
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* m_edit;
  QPushButton* m_btnCancel;
};

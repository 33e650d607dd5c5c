// A read-only field that shows a text too long for it elided at its end, with the whole text as
// its tooltip. text() stays whole (it is what the page stores); only the drawing is shortened.
//
// Threads: UI thread only.
#pragma once

#include <QLineEdit>

class ElidingLineEdit : public QLineEdit {
  Q_OBJECT
  // The text as it is drawn, for whoever checks what a person reads.
  Q_PROPERTY(QString shownText READ ShownText)

 public:
  explicit ElidingLineEdit(QWidget* parent = nullptr);

  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect TextRect() const;
  void UpdateTip();
};

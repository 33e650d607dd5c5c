// A drop-down list that shows a choice too long for its field elided, with the whole choice as
// its tooltip (a list of paths elides in the middle, so that a path keeps its start and its last
// folder). The choice, its text and what is stored from it stay whole; only the drawing is
// shortened.
//
// Threads: UI thread only.
#pragma once

#include <QComboBox>

class ElidingComboBox : public QComboBox {
  Q_OBJECT
  // The choice as it is drawn, for whoever checks what a person reads.
  Q_PROPERTY(QString shownText READ ShownText)

 public:
  explicit ElidingComboBox(Qt::TextElideMode mode, QWidget* parent = nullptr);

  QString ShownText() const;

 protected:
  void initStyleOption(QStyleOptionComboBox* option) const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString Elided(const QStyleOptionComboBox& option) const;
  void UpdateTip();

  Qt::TextElideMode m_mode;
};

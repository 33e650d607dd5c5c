// The small question box: a picture, a caption, a read-only text and OK / Cancel.
//
// ShowPrompt may be called from any thread: the box is built and shown on the UI thread while
// the caller waits. Prompts take turns: ShowPrompt and ShowPrompt2 share one queue, so a prompt
// asked while another is open opens when that one has been answered.
#pragma once

#include "ModalQueue.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <string>

class QGroupBox;
class QPushButton;
class QTextEdit;

class CPrompt : public QDialog {
  Q_OBJECT

 public:
  explicit CPrompt(QWidget* parent = nullptr);

  // Stores the text and nYesNo, and the caption and picture only when a caption is given;
  // without a text it logs and stores nothing. Returns 0.
  int SetParm(const std::u16string& text, const std::u16string& caption, const std::u16string& picturePath, int nYesNo);

  int m_bYesNo = 0;

  void accept() override;
  void reject() override;
  // Headless: the shown box's question on the terminal as well.
  void AskOnConsole();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_strPicPath;
  QString m_strText;
  QString m_strCaption;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
  QGroupBox* m_group;
  QTextEdit* m_edit;
  QPoint m_ptPicture{30, 40};
  QSize m_szWindow{410, 175};
  QImage m_picture;
};

// The queue that every prompt of the program takes its turn in.
CModalQueue& PromptQueue();

// Asks once: 1 (OK) or 2 (Cancel, Escape).
int ShowPrompt(const std::u16string& text, const std::u16string& caption, const std::u16string& picturePath,
               int nYesNo);

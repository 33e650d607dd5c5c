// The scan prompt: a picture, a large head text, a text, up to three buttons and a check box,
// chosen by flags. One instance serves every prompt of the program through ShowPrompt2.
//
// Threads: ShowPrompt2 may be called from any thread; the prompt is shown on the UI thread
// while the caller waits, and prompts take turns (PromptQueue). Everything else, GetInstance
// included, is UI-thread only. The labels and the check value are borrowed from the caller of
// ShowPrompt2, which is blocked until the answer; they are used only while it still waits.
#pragma once

#include "ConsoleQuestions.h"
#include "UiThread.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

inline constexpr int PROMPT_BTN_OK = 0x01;
inline constexpr int PROMPT_BTN_CANCEL = 0x02;
inline constexpr int PROMPT_BTN_THIRD = 0x04;
inline constexpr int PROMPT_CHECKBOX = 0x08;
inline constexpr int PROMPT_YESNO = 0x10;
inline constexpr int PROMPT_CONTINUE = 0x20;
inline constexpr int PROMPT_ID_THIRD = 6;

using PromptLabels = std::vector<std::u16string>;

class CPrompt2Dlg : public QDialog {
  Q_OBJECT

 public:
  static CPrompt2Dlg* GetInstance();
  // Deletes the shared instance at program end.
  static void DeleteInstance();

  // Stores the text, the head text and caption when given, the picture only with a caption,
  // and the flags; without a text it logs and changes nothing (false).
  bool SetParm(const std::u16string& text, const std::u16string& headText, const std::u16string& caption,
               const std::u16string& picturePath, int flags);
  // Ends the prompt with 1, as its OK button; the event panel calls it when a scanner button
  // confirms a visible prompt.
  void OnBnClickedOk();
  // Shows the prompt with the parameters it holds, application-modal and without blocking;
  // `answer` receives the result when it closes.
  void Open(ModalAnswer answer);

  void done(int result) override;
  void accept() override;
  void reject() override;

  int m_nFlags = 0;
  const PromptLabels* m_pLabels = nullptr;
  int* m_pnCheck = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CPrompt2Dlg();
  void ApplyParm();
  void ApplyButtons();
  std::vector<ConsoleChoice> ConsoleChoices();
  QString Label(std::size_t index) const;
  void StoreCheck();

  QString m_strPicPath;
  QString m_strText;
  QString m_strHeadText;
  QString m_strCaption;
  QPoint m_ptPicture{12, 15};
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
  QPushButton* m_btnThird;
  QLabel* m_head;
  QLabel* m_text;
  QCheckBox* m_check;
  QImage m_picture;
  ModalAnswer m_answer;
};

// Asks on the shared prompt; 1 (IDOK), 2 (IDCANCEL: Cancel, Escape, close box) or 6 (third
// button). `labels` and `check` may be null; with PROMPT_CHECKBOX `check` must be given.
// `exitAnswer`: the answer when the program ends while the prompt is open or waiting.
int ShowPrompt2(const std::u16string& text, const std::u16string& headText, const std::u16string& caption,
                const std::u16string& picturePath, int flags, const PromptLabels* labels, int* check,
                int exitAnswer = IDCANCEL);

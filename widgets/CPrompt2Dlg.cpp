/*
 * One lazily created dialog serves every ShowPrompt2 call: each turn in the shared prompt queue
 * loads text, flags, labels and the check pointer into it, and Open shows it application-modal
 * without blocking. showEvent centres it and applies the stored parameters, choosing which buttons
 * show and their captions. Every ending passes through done, which writes the check value back
 * before the finished signal hands the result to the stored answer.
 */
#include "widgets/CPrompt2Dlg.h"

#include "widgets/CPrompt.h"
#include "ConsoleQuestions.h"
#include "Shell.h"
#include "widgets/UiEnv.h"
#include "WindowMessages.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace {
CPrompt2Dlg* g_instance = nullptr;

QFont HeadFont() {
  QFont font;
  // Font fallback: the first installed family of the list is used.
  font.setFamilies({QStringLiteral("新宋体"), QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC")});
  font.setPointSize(22);
  return font;
}
}  // namespace

CPrompt2Dlg* CPrompt2Dlg::GetInstance() {
  if (g_instance == nullptr) g_instance = new CPrompt2Dlg();
  return g_instance;
}

void CPrompt2Dlg::DeleteInstance() {
  // Reset so a later GetInstance builds a fresh dialog instead of using a deleted one.
  delete g_instance;
  g_instance = nullptr;
}

// Sizes are the dialog template's, converted from dialog units of an 8-point font.
CPrompt2Dlg::CPrompt2Dlg()
    : QDialog(nullptr),
      m_btnOk(new QPushButton(this)),
      m_btnCancel(new QPushButton(this)),
      m_btnThird(new QPushButton(this)),
      m_head(new QLabel(this)),
      m_text(new QLabel(this)),
      m_check(new QCheckBox(this)) {
  m_btnOk->setObjectName("IDOK");
  m_btnCancel->setObjectName("IDCANCEL");
  m_btnThird->setObjectName("1000");
  m_head->setObjectName("1081");
  m_text->setObjectName("1082");
  m_check->setObjectName("1041");
  setFixedSize(546, 205);
  m_btnOk->setGeometry(285, 171, 114, 26);
  m_btnCancel->setGeometry(423, 171, 114, 26);
  m_btnThird->setGeometry(147, 171, 114, 26);
  m_head->setGeometry(78, 13, 459, 34);
  m_text->setGeometry(78, 54, 459, 94);
  m_check->setGeometry(12, 174, 269, 16);
  m_btnOk->setDefault(true);
  // The text is shown as it stands: an ampersand is no mnemonic.
  m_text->setTextFormat(Qt::PlainText);
  m_text->setWordWrap(true);
  m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_head->setTextFormat(Qt::PlainText);
  m_head->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(m_btnOk, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(m_btnThird, &QPushButton::clicked, this, [this] { done(PROMPT_ID_THIRD); });
  connect(this, &QDialog::finished, this, [this](int result) {
    // The answer is taken out before it is called, so it runs at most once per Open and m_answer
    // is empty afterwards.
    if (m_answer) std::exchange(m_answer, {})(result);
  });
}

bool CPrompt2Dlg::SetParm(const std::u16string& text, const std::u16string& headText, const std::u16string& caption,
                          const std::u16string& picturePath, int flags) {
  // ShowPrompt2 opens the prompt anyway, showing what the instance still holds.
  if (text.empty()) {
    if (LogCallback log = UiLog()) log(LOG_WARN, "CPrompt2Dlg %s:%s", "CPrompt2Dlg::SetParm", "提示信息为空！");
    return false;
  }
  m_strText = QString::fromStdU16String(text);
  // Being shared, the instance keeps the last head text, caption and picture when these are empty,
  // so such a prompt repeats the earlier ones.
  if (!headText.empty()) m_strHeadText = QString::fromStdU16String(headText);
  if (!caption.empty()) {
    m_strCaption = QString::fromStdU16String(caption);
    m_strPicPath = QString::fromStdU16String(picturePath);
  }
  m_nFlags = flags;
  return true;
}

void CPrompt2Dlg::Open(ModalAnswer answer) {
  m_answer = std::move(answer);
  m_answer.ShownIn(this);
  // show returns at once; showEvent has already run by the console question below, so button
  // visibility is set when the choices are built.
  setWindowModality(Qt::ApplicationModal);
  show();
  AskOnConsole(this, m_strCaption, m_strHeadText + QLatin1Char('\n') + m_strText, ConsoleChoices());
}

// The visible buttons in the order of their answers: OK, Cancel, the third button.
std::vector<ConsoleChoice> CPrompt2Dlg::ConsoleChoices() {
  std::vector<ConsoleChoice> choices;
  for (QPushButton* button : {m_btnOk, m_btnCancel, m_btnThird}) {
    // Hidden buttons offer no console choice; each choice clicks its button, so console answers
    // take the same path as mouse clicks.
    if (button->isVisible()) choices.push_back({ButtonCaption(button->text()), [button] { button->click(); }});
  }
  return choices;
}

void CPrompt2Dlg::OnBnClickedOk() { done(IDOK); }

void CPrompt2Dlg::accept() { done(IDOK); }

// Escape and the close box end the prompt as Cancel does.
void CPrompt2Dlg::reject() { done(IDCANCEL); }

void CPrompt2Dlg::done(int result) {
  // Runs before QDialog::done, whose finished signal hands the result on and empties m_answer.
  StoreCheck();
  QDialog::done(result);
}

// The caller's value is written only while the caller still waits for this prompt: it is
// borrowed from the caller, which may have been released at program end.
void CPrompt2Dlg::StoreCheck() {
  if (m_pnCheck == nullptr || (m_nFlags & PROMPT_CHECKBOX) == 0 || !m_answer.Awaited()) return;
  *m_pnCheck = m_check->isChecked() ? 1 : 0;
}

void CPrompt2Dlg::showEvent(QShowEvent* event) {
  const QRect desktop = DesktopRect();
  // Centred on the desktop when its rectangle is valid; otherwise the position stays.
  if (desktop.isValid()) move(desktop.center() - QPoint(width() / 2, height() / 2));
  ApplyParm();
  QDialog::showEvent(event);
}

void CPrompt2Dlg::ApplyParm() {
  setWindowTitle(m_strCaption);
  // The stand-in for the head font may be taller than the template's field: the field grows
  // downwards to the font's height so that no descender is cut off.
  const QFont headFont = HeadFont();
  m_head->setFont(headFont);
  // A font 38 pixels high gives a field of 38; any font up to 34 keeps 34.
  m_head->setGeometry(78, 13, 459, std::max(34, QFontMetrics(headFont).height()));
  m_head->setText(m_strHeadText);
  m_text->setText(m_strText);
  m_picture = QImage(m_strPicPath);
  ApplyButtons();
}

// Callers check the label count first; the index is not checked here.
QString CPrompt2Dlg::Label(std::size_t index) const { return QString::fromStdU16String((*m_pLabels)[index]); }

void CPrompt2Dlg::ApplyButtons() {
  // Null labels count as none, so every button caption falls back to a UiText string.
  const std::size_t labels = m_pLabels != nullptr ? m_pLabels->size() : 0;
  const bool yesNo = (m_nFlags & PROMPT_YESNO) != 0;
  m_btnOk->setVisible((m_nFlags & PROMPT_BTN_OK) != 0);
  m_btnCancel->setVisible((m_nFlags & PROMPT_BTN_CANCEL) != 0);
  m_btnThird->setVisible((m_nFlags & PROMPT_BTN_THIRD) != 0);
  m_check->setVisible((m_nFlags & PROMPT_CHECKBOX) != 0);
  // OK caption order: the continue flag, then yes/no, then label 0, then the default.
  if ((m_nFlags & PROMPT_CONTINUE) != 0) {
    m_btnOk->setText(UiText(193));
  } else if (yesNo) {
    m_btnOk->setText(UiText(75));
  } else {
    m_btnOk->setText(labels >= 1 ? Label(0) : UiText(36));
  }
  if (yesNo) {
    m_btnCancel->setText(UiText(76));
  } else {
    m_btnCancel->setText(labels >= 2 ? Label(1) : UiText(35));
  }
  // The third button and the check box share label 2 when three labels exist.
  m_btnThird->setText(labels >= 3 ? Label(2) : UiText(192));
  m_check->setText(labels >= 3 ? Label(2) : QStringLiteral("CheckBox"));
  // Otherwise the box keeps its state from the previous prompt.
  if ((m_nFlags & PROMPT_CHECKBOX) != 0 && m_pnCheck != nullptr) m_check->setChecked(*m_pnCheck != 0);
}

void CPrompt2Dlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  if (m_picture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(m_ptPicture, m_picture);
}

int ShowPrompt2(const std::u16string& text, const std::u16string& headText, const std::u16string& caption,
                const std::u16string& picturePath, int flags, const PromptLabels* labels, int* check, int exitAnswer) {
  return PromptQueue().Run(
      [=](ModalAnswer answer) {
        CPrompt2Dlg* prompt = CPrompt2Dlg::GetInstance();
        prompt->SetParm(text, headText, caption, picturePath, flags);
        prompt->m_pLabels = labels;
        prompt->m_pnCheck = check;
        prompt->Open(std::move(answer));
      },
      exitAnswer);
}

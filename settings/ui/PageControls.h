// Small pieces shared by the settings window, its pages and the settings dialogs: controls
// made and placed by their control id, the wheel rules, and the number rules of their edits.
//
// Threads: UI thread only.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QWheelEvent;
class QWidget;

// Controls carry their control id as object name, so that tests and tools find them by it.
QLabel* MakeLabel(QWidget* parent, int id, const QRect& place = QRect());
QComboBox* MakeList(QWidget* parent, int id, const QRect& place = QRect());
QCheckBox* MakeCheck(QWidget* parent, int id, const QRect& place = QRect());
QRadioButton* MakeRadio(QWidget* parent, int id, const QRect& place = QRect());
QGroupBox* MakeFrame(QWidget* parent, int id, const QRect& place = QRect());
QLineEdit* MakeEdit(QWidget* parent, int id, const QRect& place = QRect());
QSlider* MakeSlider(QWidget* parent, int id, const QRect& place = QRect());
QPushButton* MakeButton(QWidget* parent, int id, const QRect& place = QRect());

// Fills a list with the captions of the slots, in order, and selects item 0.
void FillList(QComboBox* list, std::initializer_list<int> captionSlots);
// Selects item `index`; an index outside the list leaves it without selection.
void SelectItem(QComboBox* list, int index);
// 0 or 1.
int CheckState(const QCheckBox* box);
int CheckState(const QRadioButton* button);

// A label whose caption may be longer than its place shows the caption elided, with the
// whole caption as its tooltip.
void SetElidedText(QLabel* label, const QString& text);

// Gives a label its caption: the label keeps its width when the caption fits it, else widens up
// to `room` (where the next control starts); past that it takes two lines when they fit in
// `tallest` pixels (centred on its row), else the caption is elided, whole in the tooltip.
void SetLabelCaption(QLabel* label, const QString& caption, int room, int tallest = 0);

// A button whose caption does not fit its width gets the caption as its tooltip.
void SetFittedTip(QAbstractButton* button);

// Gives a check box its caption. A caption of several lines that fits the box on one line is
// shown on one; one that does not gets the height its lines need, below its top. The
// box keeps its width when the caption fits it, else widens up to `room` (where the next control
// starts); past that a caption of one line takes two when they fit in `tallest` pixels, else
// each line is elided and the whole caption becomes the tooltip.
void SetBoxCaption(QCheckBox* box, const QString& caption, int room, int tallest = 0);

// Whether the text is made of the characters "-0123456789" alone (the empty text is).
bool IsNumberText(const QString& text);
// An optional minus sign and the digits after it, up to the first other character; 0 when
// there are none. Values beyond the int range stop at its limits.
int LeadingNumber(const QString& text);
// Whether the text is a whole decimal integer, as an exchange of an integer edit requires.
bool IsWholeInteger(const QString& text);

// Delivers a wheel turn like `like` to `target` and, while no one accepts it, to its parents up
// to its window, as the platform does with a real turn (a sent one would stop at `target`).
void DeliverWheel(QWidget* target, const QWheelEvent& like);

// What becomes of a wheel turned over a watched control: dropped, or handed to `target`
// (whose own handling, or its parents', then scrolls what it scrolls).
class WheelGuard : public QObject {
 public:
  explicit WheelGuard(QObject* parent, QWidget* target = nullptr) : QObject(parent), m_target(target) {}
  // Watches every child widget of `widget`.
  void WatchChildren(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_target;
};

/*
 * Makes controls named by their control id, fits captions into labels, check boxes and buttons,
 * parses number text, and redirects wheel turns. To fit a caption, the helpers elide it, widen the
 * control or wrap it onto two lines, measuring with the control's font and current width, so they
 * belong after the control is placed. WheelGuard swallows wheel events on the children that exist
 * when WatchChildren runs and passes each one to DeliverWheel, which offers it to a target and
 * then to the target's parents.
 */
#include "PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QCoreApplication>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "widgets/UiEnv.h"

namespace {

template <typename Control>
Control* Make(QWidget* parent, int id, const QRect& place) {
  auto* control = new Control(parent);
  control->setObjectName(QString::number(id));
  // A null rectangle leaves the control's geometry as Qt sets it, for callers that place it later.
  if (!place.isNull()) control->setGeometry(place);
  return control;
}

}  // namespace

QLabel* MakeLabel(QWidget* parent, int id, const QRect& place) { return Make<QLabel>(parent, id, place); }

QComboBox* MakeList(QWidget* parent, int id, const QRect& place) {
  QComboBox* list = Make<QComboBox>(parent, id, place);
  // StrongFocus takes focus by tab and click but not by the wheel.
  list->setFocusPolicy(Qt::StrongFocus);
  return list;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QRect& place) { return Make<QCheckBox>(parent, id, place); }
QRadioButton* MakeRadio(QWidget* parent, int id, const QRect& place) { return Make<QRadioButton>(parent, id, place); }
QGroupBox* MakeFrame(QWidget* parent, int id, const QRect& place) { return Make<QGroupBox>(parent, id, place); }
QLineEdit* MakeEdit(QWidget* parent, int id, const QRect& place) { return Make<QLineEdit>(parent, id, place); }

QSlider* MakeSlider(QWidget* parent, int id, const QRect& place) {
  QSlider* slider = Make<QSlider>(parent, id, place);
  slider->setOrientation(Qt::Horizontal);
  slider->setFocusPolicy(Qt::StrongFocus);
  return slider;
}

QPushButton* MakeButton(QWidget* parent, int id, const QRect& place) {
  QPushButton* button = Make<QPushButton>(parent, id, place);
  // Enter in the dialog then never presses this button merely because it has focus.
  button->setAutoDefault(false);
  return button;
}

void FillList(QComboBox* list, std::initializer_list<int> captionSlots) {
  list->clear();
  for (int slot : captionSlots) list->addItem(UiText(slot));
  // An empty slot list leaves the list empty with no selection.
  list->setCurrentIndex(0);
}

// Example: a list of 3 items given 5 or -2 shows no selection instead of clamping to an end.
void SelectItem(QComboBox* list, int index) { list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1); }

int CheckState(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }
int CheckState(const QRadioButton* button) { return button->isChecked() ? 1 : 0; }

void SetElidedText(QLabel* label, const QString& text) {
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width());
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

namespace {

// The caption broken at blanks into the fewest lines of at most `width` pixels, or none when a
// word alone is wider.
QStringList WrappedLines(const QFontMetrics& metrics, const QString& caption, int width) {
  QStringList lines;
  // Greedy wrapping: each word joins the last line while that line stays within `width`, otherwise
  // it starts a new line.
  for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (metrics.horizontalAdvance(word) > width) return {};
    const QString longer = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
    if (!lines.isEmpty() && metrics.horizontalAdvance(longer) <= width) {
      lines.last() = longer;
    } else {
      lines << word;
    }
  }
  return lines;
}

// The caption on two lines of `width` when they fit `tallest` pixels, else none.
QStringList TwoLines(const QFontMetrics& metrics, const QString& caption, int width, int tallest) {
  const QStringList lines = WrappedLines(metrics, caption, width);
  // A `tallest` of 0 always fails here, so callers that pass no height never get two lines.
  if (lines.size() != 2 || 2 * metrics.lineSpacing() > tallest) return {};
  return lines;
}

}  // namespace

void SetLabelCaption(QLabel* label, const QString& caption, int room, int tallest) {
  label->setWordWrap(false);
  // Measured as the eliding measures it, which may want a pixel more than the text's advance.
  const QFontMetrics metrics = label->fontMetrics();
  // The caption already fits the label's own width, so the label keeps that width.
  if (metrics.elidedText(caption, Qt::ElideRight, label->width()) == caption) {
    SetElidedText(label, caption);
    return;
  }
  // The label widens only, never narrowing below its placed width.
  label->resize(std::max(label->width(), room), label->height());
  if (metrics.elidedText(caption, Qt::ElideRight, label->width()) != caption) {
    // One pixel less than the label's width allows for the extra pixel the eliding measure may
    // need.
    if (const QStringList lines = TwoLines(metrics, caption, label->width() - 1, tallest); !lines.isEmpty()) {
      // Two lines, centred on the row the one line stood on.
      const int height = std::min(2 * metrics.lineSpacing() + metrics.descent(), tallest);
      // Example: a label 20 high growing to 36 moves up by 8, so both lines stay centred on the
      // old row.
      label->setGeometry(label->x(), label->y() - (height - label->height()) / 2, label->width(), height);
      label->setText(lines.join(QLatin1Char('\n')));
      label->setToolTip(QString());
      return;
    }
  }
  SetElidedText(label, caption);
}

void SetFittedTip(QAbstractButton* button) {
  // A check box or radio button draws its indicator and a gap before the caption.
  const int indicator = qobject_cast<QPushButton*>(button) != nullptr ? 8 : 22;
  const bool bFits = button->fontMetrics().horizontalAdvance(button->text()) + indicator <= button->width();
  button->setToolTip(bFits ? QString() : button->text());
}

namespace {

// The room a check box's indicator and the gap after it take before the caption.
int IndicatorRoom(const QCheckBox* box) {
  return box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
         box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
}

int WidestLine(const QFontMetrics& metrics, const QStringList& lines) {
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

}  // namespace

void SetBoxCaption(QCheckBox* box, const QString& caption, int room, int tallest) {
  const QFontMetrics metrics = box->fontMetrics();
  const int indicator = IndicatorRoom(box);
  QStringList lines = caption.split(QLatin1Char('\n'));
  QStringList bare = lines;
  // Carriage returns count as nothing when measuring, but `lines` keeps them until a line is
  // replaced.
  bare.replaceInStrings(QStringLiteral("\r"), QString());
  const QString oneLine = bare.join(QLatin1Char(' '));
  // A caption of several lines that fits on one line in `room` becomes that one line.
  if (lines.size() > 1 && metrics.horizontalAdvance(oneLine) + indicator <= room) lines = bare = QStringList{oneLine};
  if (lines.size() == 1 && metrics.horizontalAdvance(oneLine) + indicator > room) {
    // A single line too wide for `room` is rewrapped into two lines only when they fit `tallest`.
    if (const QStringList two = TwoLines(metrics, oneLine, room - indicator, tallest); !two.isEmpty()) lines = bare = two;
  }
  const int needed = WidestLine(metrics, bare) + indicator;
  // The box widens up to `room` at most and never narrows.
  if (needed > box->width()) box->resize(std::max(box->width(), std::min(needed, room)), box->height());
  // Lines that still do not fit are elided one by one; only these change the text and bring the
  // tooltip.
  const int textRoom = std::min(box->width(), room) - indicator;
  bool bElided = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (metrics.horizontalAdvance(bare[i]) <= textRoom) continue;
    lines[i] = metrics.elidedText(bare[i], Qt::ElideRight, textRoom);
    bElided = true;
  }
  box->setText(lines.join(QLatin1Char('\n')));
  box->setToolTip(bElided ? QString(caption).remove(QLatin1Char('\r')) : QString());
  // Lines that need more than the box's height get it, below the box's top.
  const int tall = static_cast<int>(lines.size()) * metrics.lineSpacing() + metrics.descent();
  // Only captions of several lines grow the box's height, downward from its top; a `tallest` of 0
  // leaves the height uncapped.
  if (lines.size() > 1 && tall > box->height()) box->resize(box->width(), tallest > 0 ? std::min(tall, tallest) : tall);
}

bool IsNumberText(const QString& text) {
  for (QChar c : text) {
    if (c != u'-' && !c.isDigit()) return false;
    // QChar::isDigit also accepts non-ASCII digits, which this test rejects.
    if (c.unicode() > 0x7F) return false;
  }
  return true;
}

int LeadingNumber(const QString& text) {
  int at = 0;
  const bool negative = at < text.size() && text[at] == u'-';
  if (negative) ++at;
  long long value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at].unicode() - u'0');
    // The value clamps at INT_MAX + 1, so "-99999999999" gives INT_MIN and "99999999999" gives
    // INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

bool IsWholeInteger(const QString& text) {
  bool ok = false;
  // Surrounding blanks are allowed, so " 12 " passes while "1.5", "12a" and the empty text fail.
  text.trimmed().toInt(&ok);
  return ok;
}

void WheelGuard::WatchChildren(QWidget* widget) {
  // findChildren is recursive, but only children present now are watched; any added later are not.
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

void DeliverWheel(QWidget* target, const QWheelEvent& like) {
  for (QWidget* w = target; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
    // Each copy carries the position mapped into that widget, as a real turn would.
    QWheelEvent copy(w->mapFromGlobal(like.globalPosition()), like.globalPosition(), like.pixelDelta(),
                     like.angleDelta(), like.buttons(), like.modifiers(), like.phase(), like.inverted());
    // The copy starts unaccepted, so only a handler that accepts the turn ends the walk.
    copy.setAccepted(false);
    QCoreApplication::sendEvent(w, &copy);
    if (copy.isAccepted()) return;
  }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
  // A turn over the target itself is not handed back to it, which would filter the same event
  // again.
  if (m_target != nullptr && watched != m_target) DeliverWheel(m_target, *static_cast<QWheelEvent*>(event));
  event->accept();
  // The event is always consumed, so a watched control never changes its value by the wheel.
  return true;
}

/*
 * Runs layout and language checks over a live widget tree and reports each finding as one text
 * line. AuditLayout takes the visible, stand-alone controls from Controls. It sends each one to a
 * per-type cut check, then to the elision checks built on ShownText, LanguageTexts and
 * SecondLineFits, then tests each caption from Captions for English left in place, and finally
 * appends the overlap findings for sibling pairs. LanguageTexts holds two key-to-text tables read
 * from ini-style files, indexed by their text after Readable strips the mnemonic marks.
 * CompareWithKnownFaults sets the findings of one row against a tab-separated list file.
 */
#include "LayoutAudit.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <algorithm>

// Each entry pairs a numeric id with a tag and a language-file name. English comes first, and
// LanguageTexts also reads en-us.ini by name.
const LanguageFile kLanguageFiles[10] = {
    {1033, "en", "en-us.ini"}, {2052, "zh", "zh-cn.ini"}, {1028, "zh-tw", "zh-tw.ini"}, {1031, "de", "de-de.ini"},
    {1036, "fr", "fr-fr.ini"}, {1041, "ja", "ja-jp.ini"}, {1042, "ko", "ko-ko.ini"},       {1043, "nl", "nl-nl.ini"},
    {1045, "pl", "pl-pl.ini"}, {1049, "ru", "ru-ru.ini"},
};

namespace {

// Reads key=value lines into a table; a file that cannot be opened yields an empty one.
// QHash::insert replaces, so a key repeated later in the file wins. The key is trimmed but the
// value is not. For example, the line `Title = Save\nAll` followed by CR gives key "Title" and
// value " Save", a real line break, then "All".
QHash<QString, QString> ReadLanguageFile(const QString& path) {
  QHash<QString, QString> texts;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return texts;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    const qsizetype equals = line.indexOf('=');
    // Skips lines with no '=', lines whose '=' is the first character (no key), and section
    // headers.
    if (equals <= 0 || line.startsWith('[')) continue;
    QString text = line.mid(equals + 1);
    // Drops the CR that a CRLF file leaves at the end of each line after the split on LF.
    if (text.endsWith('\r')) text.chop(1);
    text.replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    texts.insert(line.left(equals).trimmed(), text);
  }
  return texts;
}

// A text as it reads on screen: the mnemonic marks of a button are not drawn.
QString Readable(QString text) {
  // A doubled ampersand stands for a literal one, so it is parked on a control character while
  // single marks are removed. For example, "&&Save &As" becomes "\x01Save As" and then "&Save As".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace('\x01', '&');
  return text.trimmed();
}

// A text the window shortened ends in the ellipsis character U+2026.
bool Elided(const QString& text) { return text.endsWith(QChar(0x2026)); }

// What a control draws where it draws its text itself: a control that shortens a long text to
// its field tells so in a property of that name, else it draws the text it holds.
QString DrawnText(const QWidget* control, const QString& held) {
  // The QVariant is invalid when the control has no property of that name, so the held text is
  // used.
  const QVariant drawn = control->property("shownText");
  return drawn.isValid() ? drawn.toString() : held;
}

bool IsControl(const QWidget* widget) {
  // inherits() matches by class name and takes in subclasses. Plain containers and frames are not
  // checked.
  for (const char* kind : {"QLabel", "QAbstractButton", "QComboBox", "QLineEdit", "QAbstractSpinBox", "QSlider",
                           "QAbstractScrollArea", "QProgressBar", "QTabBar", "QGroupBox", "QScrollBar"}) {
    if (widget->inherits(kind)) return true;
  }
  return false;
}

// A part of a compound control (the edit of a list, the viewport of a scroll area) is not a
// control of its own.
bool InsideCompound(const QWidget* widget, const QWidget* window) {
  // The walk stops below `window`, so a window that is itself a scroll area does not make its
  // children compound parts.
  for (const QWidget* up = widget->parentWidget(); up != nullptr && up != window; up = up->parentWidget()) {
    if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
        qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QTabBar*>(up)) {
      return true;
    }
  }
  return false;
}

QList<QWidget*> Controls(QWidget* window) {
  QList<QWidget*> controls;
  // findChildren is recursive. isVisibleTo judges visibility relative to `window`, so a hidden
  // window can still be audited. Child top-level windows are left out.
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isWindow() && widget->isVisibleTo(window) && IsControl(widget) && !InsideCompound(widget, window))
      controls.append(widget);
  }
  return controls;
}

// Whether the text's lines, laid out in `box` as the control lays them out, stay inside it across
// and keep their ink inside `clip` (the control's own rect, which is what cuts them) up and down:
// a line box may reach past where the glyphs do not.
bool TextFits(const QFontMetrics& metrics, const QRect& box, const QRect& clip, const QString& text, int alignment,
              bool wrap) {
  // An empty text always fits.
  if (text.isEmpty()) return true;
  const int flags = alignment | (wrap ? Qt::TextWordWrap : 0);
  // When the text wraps, the height is left practically unbounded, so the laid-out rect shows the
  // full height the wrapped lines need.
  const QRect laid = metrics.boundingRect(QRect(box.x(), box.y(), box.width(), wrap ? 1 << 20 : box.height()), flags, text);
  const QStringList lines = text.split('\n');
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // Without wrapping, each line is measured on its own, because the bounding rect could be cut to
  // the box.
  if ((wrap ? laid.width() : widest) > box.width()) return false;
  // A wrapped text may exceed the clip by one leading, the spacing below its last line.
  if (wrap) return laid.height() <= clip.height() + metrics.leading();
  // The ink of the lines, from the top of the first line's glyphs to the bottom of the last's
  // (a fallback font's line box may be taller than the glyphs it draws).
  const QRect first = metrics.tightBoundingRect(lines.first()), last = metrics.tightBoundingRect(lines.last());
  // tightBoundingRect is relative to the baseline, so top is negative. With two lines, a line
  // spacing of 16, a first top of -11 and a last bottom of 3, the ink is 16 + 3 + 11 + 1 = 31 px,
  // which fits a clip of 31 px or more.
  const int ink = static_cast<int>(lines.size() - 1) * metrics.lineSpacing() + last.bottom() - first.top() + 1;
  return ink <= clip.height();
}

QString LabelFault(const QLabel* label) {
  // Rich text is laid out by a text document rather than by font metrics, so it is not measured
  // here; empty labels are skipped as well.
  if (label->text().isEmpty() || Qt::mightBeRichText(label->text())) return {};
  // margin() is taken off each side of the contents rect. For example, a 200x30 label with margin
  // 4 and no contents margins gives a 192x22 box.
  const QRect box = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  // A label that lists entries a line each shows each on a line of its own.
  if (label->wordWrap() && label->text().contains('\n')) {
    // The first entry wider than the box on its own is reported, because word wrap would break it
    // over two lines.
    for (const QString& line : label->text().split('\n')) {
      if (label->fontMetrics().horizontalAdvance(line.trimmed()) > box.width())
        return QStringLiteral("wraps the entry \"%1\" in %2 px").arg(line.trimmed()).arg(box.width());
    }
  }
  // The height check is made against the whole label rect, not the box, because the label's own
  // edges are what cut the text.
  if (TextFits(label->fontMetrics(), box, label->rect(), label->text(), label->alignment(), label->wordWrap())) return {};
  return QStringLiteral("cut: needs more than %1x%2").arg(box.width()).arg(box.height());
}

// Gives the rect a button draws its caption in. Check boxes and radio buttons take it from the
// style. Push buttons take the style's contents rect and move its left edge past the icon plus 4
// px; a 16 px icon moves it by 20.
QRect ButtonTextBox(const QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (qobject_cast<const QCheckBox*>(button)) return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
  if (qobject_cast<const QRadioButton*>(button))
    return button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
  QRect box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  if (!button->icon().isNull()) box.adjust(button->iconSize().width() + 4, 0, 0, 0);
  return box;
}

QString ButtonFault(const QAbstractButton* button) {
  // The mnemonic marks are stripped so that the measured width is that of the drawn caption.
  const QString text = Readable(button->text());
  // The program's picture buttons draw their captions themselves, over their pictures.
  if (text.isEmpty() || button->inherits("CPngButton")) return {};
  const QRect box = ButtonTextBox(button);
  // Captions are measured as a single centred line, with no wrapping.
  if (TextFits(button->fontMetrics(), box, button->rect(), text, Qt::AlignCenter, false)) return {};
  return QStringLiteral("cut: needs more than %1x%2").arg(box.width()).arg(box.height());
}

QString ListFault(const QComboBox* list) {
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.editable = list->isEditable();
  option.currentText = list->currentText();
  // The edit-field sub-control is where the current choice is drawn, both in editable and
  // non-editable lists.
  const QRect box = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
  // Only the width is compared; the height of the field is not checked.
  if (list->fontMetrics().horizontalAdvance(DrawnText(list, list->currentText())) <= box.width()) return {};
  return QStringLiteral("cut: the choice needs more than %1 px").arg(box.width());
}

// An edit the user cannot type in shows its text as a label does.
QString EditFault(const QLineEdit* edit) {
  // Editable, enabled edits scroll their text, so they are never reported.
  if (!edit->isReadOnly() && edit->isEnabled()) return {};
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QMargins margins = edit->textMargins();
  // Besides the text margins, 2 px more is taken off each side. A 100 px contents rect with text
  // margins of 3 on the left and 0 on the right leaves 100 - 3 - 2 - 2 = 93 px.
  const QRect box = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                        .adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
  if (edit->fontMetrics().horizontalAdvance(DrawnText(edit, edit->text())) <= box.width()) return {};
  return QStringLiteral("cut: the text needs more than %1 px").arg(box.width());
}

QString GroupFault(const QGroupBox* group) {
  if (group->title().isEmpty()) return {};
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  // right() is inclusive, so the reported width is right() + 1. A title whose label ends at x =
  // 219 needs 220 px.
  if (label.right() <= group->rect().right()) return {};
  return QStringLiteral("cut: the title needs %1 px of %2").arg(label.right() + 1).arg(group->width());
}

// Dispatches on type. Sliders, tab bars, scroll areas and other control kinds have no cut check
// and give an empty result.
QString CutFault(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return LabelFault(label);
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return ButtonFault(button);
  if (auto* list = qobject_cast<const QComboBox*>(control)) return ListFault(list);
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return EditFault(edit);
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return GroupFault(group);
  return {};
}

QString ShownText(const QWidget* control) {
  // A label's text is returned raw, without Readable, unlike button and group captions.
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return Readable(button->text());
  if (auto* list = qobject_cast<const QComboBox*>(control)) return DrawnText(list, list->currentText());
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return DrawnText(edit, edit->text());
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return Readable(group->title());
  return {};
}

// Every caption a control offers: its text, each choice of a list, each tab.
QStringList Captions(const QWidget* control) {
  QStringList captions;
  // Every item of a list is checked, not only the current one, and items are taken as held rather
  // than through DrawnText.
  if (auto* list = qobject_cast<const QComboBox*>(control)) {
    for (int i = 0; i < list->count(); ++i) captions << list->itemText(i);
  } else if (auto* tabs = qobject_cast<const QTabBar*>(control)) {
    for (int i = 0; i < tabs->count(); ++i) captions << Readable(tabs->tabText(i));
  } else if (!qobject_cast<const QLineEdit*>(control)) {
    captions << ShownText(control);
  }
  return captions;
}

QRect InWindow(const QWidget* widget, const QWidget* window) {
  // Maps the widget's origin into window coordinates and keeps its size, ignoring any clipping by
  // ancestors.
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where a control draws, in its parent: a label's text, a check box's or radio button's mark and
// caption, else all of it.
QRect Drawn(const QWidget* control) {
  QRect drawn = control->rect();
  if (auto* label = qobject_cast<const QLabel*>(control); label && !label->text().isEmpty()) {
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // Intersected with the label rect so that text reaching past the label does not count as drawn
    // outside it.
    drawn = label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text()) & label->rect();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(control);
             button && (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
    // The click rect covers both the indicator and the caption.
    drawn = button->style()->subElementRect(check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect,
                                            &option, button) & button->rect();
  }
  // Shifted by pos() into the parent's coordinates, so only siblings can be compared.
  return drawn.translated(control->pos());
}

// Siblings may overlap where one is the frame or the background the other sits on.
bool Encloses(const QWidget* outer, const QWidget* inner) {
  // Only group boxes and empty labels count as a backdrop, and only when they hold the other
  // control's whole geometry.
  const bool backdrop = qobject_cast<const QGroupBox*>(outer) != nullptr ||
                        (qobject_cast<const QLabel*>(outer) != nullptr && qobject_cast<const QLabel*>(outer)->text().isEmpty());
  return backdrop && outer->geometry().contains(inner->geometry());
}

// Whether an elided one-line caption would have fitted whole on two lines of its width: the
// room below it reaches down to the next control under it (or the end of its parent).
bool SecondLineFits(const QWidget* control, const QList<QWidget*>& controls) {
  const auto* label = qobject_cast<const QLabel*>(control);
  const auto* box = qobject_cast<const QCheckBox*>(control);
  if ((label == nullptr && box == nullptr) || (label != nullptr && label->wordWrap())) return false;
  // The tooltip stands in for the whole caption. A tooltip with several lines never counts as
  // fitting on two.
  const QString whole = Readable(control->toolTip());
  if (whole.contains('\n')) return false;
  const QRect place = control->geometry();
  // Starts from the bottom of the parent and lowers it to the top of each sibling below that
  // overlaps the control horizontally, skipping backdrops.
  int bottom = control->parentWidget()->height();
  for (const QWidget* other : controls) {
    if (other == control || other->parentWidget() != control->parentWidget()) continue;
    const QRect at = other->geometry();
    if (at.top() > place.top() && at.left() < place.right() && at.right() > place.left() && !Encloses(other, control))
      bottom = std::min(bottom, at.top());
  }
  const QFontMetrics metrics = control->fontMetrics();
  const int textWidth = box != nullptr ? ButtonTextBox(box).width() : label->contentsRect().width();
  // A huge height lets the word wrap use as many lines as the text needs.
  const QRect two = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, whole);
  // The wrapped text must stay within the width, take at most two line spacings, and end above the
  // limit. With a line spacing of 16, the two lines need 32 px; at a top of 40 they end at 72,
  // which fails if the next control starts at 70.
  return two.width() <= textWidth && two.height() <= 2 * metrics.lineSpacing() &&
         place.top() + two.height() <= bottom;
}

QStringList OverlapFaults(const QList<QWidget*>& controls) {
  QStringList faults;
  // Each unordered pair is compared once, so n controls take n(n-1)/2 tests.
  for (qsizetype i = 0; i < controls.size(); ++i) {
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      const QWidget *a = controls[i], *b = controls[j];
      // Drawn rects are in parent coordinates, so only siblings are compared.
      if (a->parentWidget() != b->parentWidget() || !Drawn(a).intersects(Drawn(b))) continue;
      if (Encloses(a, b) || Encloses(b, a)) continue;
      faults << QStringLiteral("overlap: %1 and %2").arg(Describe(controls[i]), Describe(controls[j]));
    }
  }
  return faults;
}

}  // namespace

LanguageTexts::LanguageTexts(const QString& folder, const QString& file)
    : m_english(ReadLanguageFile(folder + "/en-us.ini")), m_own(ReadLanguageFile(folder + "/" + file)) {
  // Several keys may hold the same English text, so each readable text maps to a list of keys.
  for (auto it = m_english.cbegin(); it != m_english.cend(); ++it) m_englishKeys[Readable(it.value())] << it.key();
  // Holds the readable form of every text in the own file, so that a text the two files share is
  // not counted as left in English.
  for (const QString& text : m_own) m_ownTexts.insert(Readable(text));
}

void LanguageTexts::AllowAsIs(const QStringList& texts) {
  // Added texts join the own-file set, so LeftInEnglish and IsWholeText both accept them.
  for (const QString& text : texts) m_ownTexts.insert(Readable(text));
}

bool LanguageTexts::LeftInEnglish(const QString& shown) const {
  const QString text = Readable(shown);
  // A text the own file also contains counts as translated: if key A is "OK" in both files, an
  // "OK" shown on screen is not reported.
  if (text.isEmpty() || m_ownTexts.contains(text)) return false;
  const auto keys = m_englishKeys.constFind(text);
  if (keys == m_englishKeys.cend()) return false;
  // Reported only when some key with this English text has a non-empty own text that reads
  // differently. Keys that the own file lacks or leaves empty do not count.
  return std::any_of(keys->cbegin(), keys->cend(), [&](const QString& key) {
    const auto own = m_own.constFind(key);
    return own != m_own.cend() && !own->isEmpty() && Readable(*own) != text;
  });
}

bool LanguageTexts::IsWholeText(const QString& shown) const {
  const QString text = Readable(shown);
  // Lets a file text that itself ends in an ellipsis avoid being taken for one the window
  // shortened.
  return m_ownTexts.contains(text) || m_englishKeys.contains(text);
}

QString Describe(QWidget* control) {
  // The object name may be empty, which leaves two spaces between class and text.
  return QStringLiteral("%1 %2 \"%3\"").arg(control->metaObject()->className(), control->objectName(), ShownText(control));
}

QStringList AuditLayout(QWidget* window, const LanguageTexts& texts) {
  const QList<QWidget*> controls = Controls(window);
  QStringList faults;
  for (QWidget* control : controls) {
    // Whether there is a tooltip matters only for the elision checks below.
    const bool tip = !control->toolTip().isEmpty();
    // A tooltip does not mend a text cut through a glyph: it is elided or it fits.
    const QString cut = CutFault(control);
    if (!cut.isEmpty()) faults << Describe(control) + ": " + cut;
    const QString shown = ShownText(control);
    // Elision is judged only when nothing is cut, so one control never gets both kinds of finding.
    const bool elided = cut.isEmpty() && Elided(shown) && !texts.IsWholeText(shown);
    if (elided && !tip) faults << Describe(control) + ": elided with no tooltip";
    // Even with a tooltip, a shortened caption is reported when wrapping it onto a second line
    // would have shown it whole.
    if (elided && tip && SecondLineFits(control, controls))
      faults << Describe(control) + ": elided where a second line has room";
    for (const QString& caption : Captions(control)) {
      if (texts.LeftInEnglish(caption)) faults << Describe(control) + ": left in English: \"" + caption + "\"";
    }
  }
  // The per-control findings come first, in the order of Controls, followed by the overlap
  // findings.
  return faults + OverlapFaults(controls);
}

QSet<QWidget*> ClippedControls(QWidget* window) {
  QSet<QWidget*> clipped;
  for (QWidget* control : Controls(window)) {
    const QRect whole = InWindow(control, window);
    // A control counts as clipped when its window rect, cut to the window and to each ancestor's
    // window rect, differs from the whole. For example, a control 30 px high at y = 480 in a 500
    // px window keeps 20 px and is clipped.
    QRect shown = whole & window->rect();
    for (QWidget* up = control->parentWidget(); up != nullptr && up != window; up = up->parentWidget())
      shown &= InWindow(up, window);
    if (shown != whole) clipped.insert(control);
  }
  return clipped;
}

QString CompareWithKnownFaults(const QString& listFile, const QString& row, const QStringList& faults) {
  // An unreadable or missing list file leaves both lists empty, so every fault is reported as new.
  QStringList known, maybe;
  QFile file(listFile);
  if (file.open(QIODevice::ReadOnly)) {
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
      // Only lines for this row count; the tab after the row name keeps a row from matching
      // another whose name begins with it.
      if (!line.startsWith(row + '\t')) continue;
      // A leading '?' puts the fault among those that come and go. Such a fault is never reported
      // as new, and never as mended.
      QString fault = line.mid(row.size() + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
      (fault.startsWith('?') ? maybe : known) << fault.mid(fault.startsWith('?') ? 1 : 0);
    }
  }
  QStringList report;
  for (QString fault : faults) {
    // Carriage returns are removed before comparing, and the line breaks of a fault are escaped so
    // each report stays on one line.
    fault.remove('\r');
    if (!known.contains(fault) && !maybe.contains(fault))
      report << row + "\t" + QString(fault).replace('\n', QStringLiteral("\\n"));
  }
  QStringList seen = faults;
  seen.replaceInStrings(QStringLiteral("\r"), QString());
  // A listed fault that did not come up is reported, so that the list shrinks as layouts are
  // corrected.
  for (const QString& fault : known) {
    if (!seen.contains(fault)) report << "mended, take it off " + listFile + ": " + fault;
  }
  // The result is empty when nothing is new and nothing is mended.
  return report.join('\n');
}

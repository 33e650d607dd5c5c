// The rows of a settings page or dialog: a caption at the left, its field in a column of its
// own, rows of one height following each other at a fixed step. The pages share the columns but
// not every measure (the destination page steps 33 pixels and gives its captions 160, the page
// settings page steps 32 and gives them 100), so each page hands the grid its own. A caption
// longer than its column takes the room up to its field (the measures were made for a smaller
// font than the languages' captions need); past that room it takes a second line where the row
// step leaves room for one, and only then is it elided, with a tooltip.
//
// Threads: UI thread only.
#pragma once

#include <QRect>

class QLabel;
class QString;
class QWidget;

struct GridColumns {
  int labelX;
  int labelWidth;
  int fieldX;
  int fieldWidth;
};

class SettingsGrid {
 public:
  // What a caption that takes the room up to the next control leaves free before it.
  static constexpr int kCaptionGap = 4;

  SettingsGrid(const GridColumns& columns, int rowHeight, int rowStep, int top);

  // The columns of the settings window's pages: captions from x 30, fields at x 228, 340 wide.
  static constexpr GridColumns PageColumns(int labelWidth) { return {30, labelWidth, 228, 340}; }

  int Y() const { return m_y; }
  // The caption's and the field's place on the current row; a width of 0 is the column's.
  QRect Label(int width = 0) const;
  QRect Field(int width = 0) const;
  // A slider's place on the current row: a little wider than the field on both sides, so that
  // the handle's travel, inset in the groove, spans about the field.
  QRect Slider() const;
  // The place of one of three captions (0, 1, 2) that share the field's width, under a slider.
  QRect FieldThird(int index) const;

  // Places a caption and its field on the current row and moves to the next.
  void Row(QWidget* label, QWidget* field);
  // The same, with the caption's text: its label is the column's width, or when the text needs
  // more, all the room up to the field.
  void Row(QLabel* label, const QString& caption, QWidget* field);
  // Places a caption on the current row as Row does.
  void Caption(QLabel* label, const QString& caption) const;
  // Moves to the next row, or `pixels` down when given.
  void Next(int pixels = 0);

 private:
  GridColumns m_columns;
  int m_rowHeight;
  int m_rowStep;
  int m_y;
};

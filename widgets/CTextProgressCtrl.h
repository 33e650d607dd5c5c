// The progress bar of the status dialogs: the filled part and the rest in two colours and the
// percentage in the middle, whose colour changes where it crosses the end of the bar.
//
// It keeps its own range and position. A new position repaints only when the bar's width in
// pixels changes; every paint is drawn off-screen and reaches the screen in one copy.
// A range whose lower end is not below its upper end paints nothing. UI thread only.
#pragma once

#include "WinTypes.h"

#include <QProgressBar>

class CTextProgressCtrl : public QProgressBar {
  Q_OBJECT

 public:
  explicit CTextProgressCtrl(QWidget* parent = nullptr);

  void SetRange(int nLower, int nUpper);
  // Returns the previous position.
  int SetPos(int nPos);
  int OffsetPos(int n);
  int StepIt();
  int SetStep(int nStep);
  int GetPos() const { return m_nPos; }
  void SetShowText(bool bShow);

  void SetBarColor(COLORREF colour) { m_crBar = colour; }
  void SetBkColor(COLORREF colour) { m_crBk = colour; }
  void SetTextColor(COLORREF colour) { m_crText = colour; }
  void SetTextBkColor(COLORREF colour) { m_crTextOverBar = colour; }
  COLORREF GetBarColor() const { return m_crBar; }
  COLORREF GetBkColor() const { return m_crBk; }
  COLORREF GetTextColor() const { return m_crText; }
  COLORREF GetTextBkColor() const { return m_crTextOverBar; }

  int m_nPos = 0;
  int m_nStep = 1;
  int m_nMax = 100;
  int m_nMin = 0;
  int m_bShowText = 1;
  int m_nBarWidth = -1;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  COLORREF m_crBar;
  COLORREF m_crBk;
  COLORREF m_crText;
  COLORREF m_crTextOverBar;
};

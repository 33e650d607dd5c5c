// The skinned push button: one of three PNG images by mouse state, the window text over it,
// and hover, leave and press notices posted to a window chosen by its owner.
//
// Notices are WM_UI_NOTIFY with wParam = the index given to SetImages and lParam PNGBTN_LEAVE,
// PNGBTN_HOVER or PNGBTN_DOWN, always posted through the notify window's handle, so a notice
// for a window that is already destroyed is dropped. UI thread only.
#pragma once

#include "MsgWindow.h"
#include "WinTypes.h"

#include <QBasicTimer>
#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QString>

class CPngButton : public QPushButton {
  Q_OBJECT

 public:
  // Passed as y to SetTextPos: centre the text vertically.
  static constexpr int kCentreVertically = 0xFFFF;

  explicit CPngButton(QWidget* parent = nullptr);
  ~CPngButton() override;

  // Loads the images (an empty or unreadable file gives an empty image; no pressed or fourth
  // file means the normal one again) and, on the first call only, sizes the button to the
  // normal image keeping its top-left corner.
  void SetImages(WndHandle notifyWindow, int index, const QString& normal, const QString& hover,
                 const QString& pressed = QString(), const QString& fourth = QString());
  void SetImageRect(int x, int y, int cx, int cy);
  void SetBkColor(COLORREF colour);
  void SetTextColor(COLORREF colour);
  void SetTextPos(int x, int y);
  int SetTextAlign(int nAlign);
  void FreeImages();

  int m_bTracking = 0;
  int m_bHover = 0;
  QRect m_rcImage;
  int m_nIndex = 0;
  QRect m_rcText;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void Notify(int notice);
  void OnHover();
  int TextHeight() const;
  QRect VerticallyCentredClient() const;

  WndHandle m_notify;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  int m_nSourceWidth = 0;
  QImage m_imgNormal;
  QImage m_imgHover;
  QImage m_imgPressed;
  QImage m_imgFourth;
  QRect m_rcWindow;
  // What earlier fills left on the button: the background is never erased, so a fill stays
  // under the image until the next SetBkColor.
  QImage m_canvas;
  COLORREF m_crBk = 0;
  bool m_bFillPending = false;
  COLORREF m_crText = 0;
  bool m_bTextColorSet = false;
  bool m_bTextPlaced = false;
  QBasicTimer m_hoverTimer;
};

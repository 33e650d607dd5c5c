/*
 * Paints a push button from PNG images chosen by state (pressed over hover over normal), over an
 * optional colour fill and under its text, and posts hover, leave and press notices to an owner
 * window. Mouse movement starts a one-shot timer whose firing marks the hover; leaving stops it
 * and clears both flags. The setters only store state and call update, and paintEvent reads that
 * state on every paint.
 */
#include "widgets/CPngButton.h"

#include "WindowMessages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

namespace {
// The mouse must rest this long on the button before it counts as hovering.
constexpr int kHoverMilliseconds = 1;
}  // namespace

CPngButton::CPngButton(QWidget* parent) : QPushButton(parent) {
  // Without tracking, move events arrive only while a mouse button is held, and hover timing would
  // never start.
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
}

CPngButton::~CPngButton() { FreeImages(); }

void CPngButton::SetImages(WndHandle notifyWindow, int index, const QString& normal, const QString& hover,
                           const QString& pressed, const QString& fourth) {
  FreeImages();
  m_notify = notifyWindow;
  m_nIndex = index;
  m_imgNormal = QImage(normal);
  m_imgHover = QImage(hover);
  m_imgPressed = QImage(pressed.isEmpty() ? normal : pressed);
  m_imgFourth = QImage(fourth.isEmpty() ? normal : fourth);
  // Every state image is drawn from a source rectangle of the normal image's size.
  m_nImageWidth = m_nSourceWidth = m_imgNormal.width();
  m_nImageHeight = m_imgNormal.height();
  // Only a button that has never been given an image rectangle takes the image's size.
  if (m_rcImage.left() == 0 && m_rcImage.right() + 1 == 0 && m_rcImage.top() == m_rcImage.bottom() + 1) {
    m_rcWindow = QRect(pos(), QSize(m_nImageWidth, m_nImageHeight));
    setGeometry(m_rcWindow);
    m_rcImage = QRect(0, 0, m_nImageWidth, m_nImageHeight);
  }
}

void CPngButton::SetImageRect(int x, int y, int cx, int cy) {
  m_rcImage = QRect(x, y, cx, cy);
  update();
}

void CPngButton::SetBkColor(COLORREF colour) {
  m_crBk = colour;
  m_bFillPending = true;
  update();
}

void CPngButton::SetTextColor(COLORREF colour) {
  m_crText = colour;
  m_bTextColorSet = true;
  update();
}

int CPngButton::TextHeight() const {
  const QFontMetrics metrics = fontMetrics();
  // The larger of one line's height and the whole text's bounding box, so text with line breaks
  // counts all its lines.
  return std::max(metrics.height(), metrics.boundingRect(QRect(), Qt::AlignLeft, text()).height());
}

QRect CPngButton::VerticallyCentredClient() const {
  QRect client = rect();
  // The top moves down by half the free height: a 30-pixel button with 14-pixel text gets top 8.
  client.setTop(client.top() + (client.height() - TextHeight()) / 2);
  return client;
}

void CPngButton::SetTextPos(int x, int y) {
  // The sentinel replaces the whole rectangle; any other y changes only its top and keeps the rest
  // of the earlier rectangle.
  if (y == kCentreVertically) {
    m_rcText = VerticallyCentredClient();
  } else {
    m_rcText.setTop(y);
  }
  m_rcText.setLeft(x);
  m_bTextPlaced = true;
  update();
}

int CPngButton::SetTextAlign(int nAlign) {
  m_rcText = VerticallyCentredClient();
  m_bTextPlaced = true;
  if (nAlign == 1) {
    m_rcText.setLeft(0);
  } else if (nAlign == 2) {
    // Right-aligns by measured width: with client right 99 and a 40-pixel text the left edge is
    // 60. Alignment 0 keeps the left at 0 like 1; any other value falls back to centred text in
    // paintEvent.
    m_rcText.setLeft(m_rcText.right() + 1 - fontMetrics().horizontalAdvance(text()));
  } else if (nAlign != 0) {
    m_bTextPlaced = false;
  }
  update();
  return 1;
}

void CPngButton::FreeImages() {
  m_imgNormal = QImage();
  m_imgHover = QImage();
  m_imgPressed = QImage();
  m_imgFourth = QImage();
}

void CPngButton::Notify(int notice) { PostMessage(m_notify, WM_UI_NOTIFY, static_cast<WParam>(m_nIndex), notice); }

void CPngButton::mouseMoveEvent(QMouseEvent* event) {
  // Only the first move after entering starts the timer; m_bTracking stays 1 until leaveEvent.
  if (m_bTracking == 0) {
    m_hoverTimer.start(kHoverMilliseconds, this);
    m_bTracking = 1;
  }
  QPushButton::mouseMoveEvent(event);
}

void CPngButton::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_hoverTimer.timerId()) {
    QPushButton::timerEvent(event);
    return;
  }
  m_hoverTimer.stop();
  OnHover();
}

void CPngButton::OnHover() {
  m_bHover = 1;
  update();
  Notify(PNGBTN_HOVER);
}

void CPngButton::leaveEvent(QEvent* event) {
  m_hoverTimer.stop();
  // A leave notice follows any tracked entry, so leaving before the timer fires gives a leave
  // without a hover.
  if (m_bTracking != 0) {
    m_bTracking = m_bHover = 0;
    Notify(PNGBTN_LEAVE);
    update();
  }
  QPushButton::leaveEvent(event);
}

void CPngButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    update();
    Notify(PNGBTN_DOWN);
  }
  QPushButton::mousePressEvent(event);
}

void CPngButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) update();
  QPushButton::mouseReleaseEvent(event);
}

// A double click presses the button a second time, so it clicks twice, but it is no new press
// notice for the owner.
void CPngButton::mouseDoubleClickEvent(QMouseEvent* event) { QPushButton::mousePressEvent(event); }

void CPngButton::paintEvent(QPaintEvent*) {
  // The canvas takes the button's size at the moment of the fill; later resizes keep it.
  if (m_bFillPending) {
    m_canvas = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_canvas.fill(ToQColor(m_crBk));
    m_bFillPending = false;
  }
  QPainter painter(this);
  if (!m_canvas.isNull()) painter.drawImage(QPoint(0, 0), m_canvas);
  const QImage& image = isDown() ? m_imgPressed : (m_bHover != 0 ? m_imgHover : m_imgNormal);
  if (!image.isNull()) {
    painter.drawImage(m_rcImage, image, QRect(0, 0, m_nSourceWidth, m_nImageHeight));
  }
  painter.setPen(m_bTextColorSet ? ToQColor(m_crText) : palette().color(QPalette::ButtonText));
  if (m_bTextPlaced) {
    painter.drawText(m_rcText, Qt::AlignLeft | Qt::AlignTop, text());
  } else {
    painter.drawText(VerticallyCentredClient(), Qt::AlignHCenter | Qt::AlignTop, text());
  }
}

// The wide variant of the event panel (762 x 192, skin "Event Panel_774x226.png") with only a
// model combo. Created hidden next to the event panel, with the host window as its parent; it
// moves the host along when it moves. UI thread only.
#pragma once

#include <QDialog>
#include <QPixmap>

class QComboBox;
class QPushButton;

class CZvScanTDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 762;
  static constexpr int kHeight = 192;
  // Pixels from the host's corner to the panel's: the skin's frame and shadow.
  static constexpr int kHostOffsetX = 6;
  static constexpr int kHostOffsetY = 25;

  explicit CZvScanTDlg(QWidget* host = nullptr);

  void SelectModel(int index);
  void SetRoundRegion(int cornerWidth, int cornerHeight);

 signals:
  // The user chose model `index` in the combo.
  void ModelSelected(int index);
  // After the first model was chosen the wide panel hid itself: the event panel takes its place.
  void ShowEventPanel(const QRect& geometry);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void InitBackground();
  void OnCbnSelchangeModel(int index);

  QComboBox* m_cbModel;
  QPushButton* m_btnOk;
  QPushButton* m_btnCancel;
  QPixmap m_background;
  bool m_bBackgroundPending = true;
};

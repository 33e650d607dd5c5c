// The 48 x 48 picture window over the event panel: a PNG of the skin-image folder drawn in its
// own size, or an icon drawn stretched to 48 x 48. A borderless tool window without taskbar
// entry; its owner places, shows and hides it. UI thread only.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

class CShowPicDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kSize = 48;

  explicit CShowPicDlg(QWidget* parent = nullptr);

  // Shows skin-image folder + `fileName` from the next paint on.
  void SetPicture(const QString& fileName);
  // Shows `icon`, which the window keeps until the next one.
  void SetPicIcon(const QIcon& icon);

  QString m_strPicPath;
  bool m_bShowPng = true;
  QIcon m_hPicIcon;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintIcon(QPainter& painter) const;
};

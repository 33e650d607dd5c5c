// A page of the settings window (destination, scan settings, page settings). The window owns
// the job record that its pages edit: a page shows the record in its controls each time it is
// shown and writes its controls back into the record each time it is hidden, so switching tabs,
// destinations or buttons never loses an edit and the record is complete before OK saves it.
//
// Threads: UI thread only.
#pragma once

#include <QShowEvent>
#include <QHideEvent>
#include <QWidget>

#include "ButtonCfg.h"

class CSettingPage : public QWidget {
 public:
  CSettingPage(ButtonCfg& record, QWidget* parent) : QWidget(parent), m_cfg(record) {}

  // Record -> controls. Values out of a control's range show as the page's rules say and are
  // never used as an index.
  virtual void LoadFromRecord() = 0;
  // Controls -> record.
  virtual void SaveToRecord() = 0;
  // The scanner went away: every modal dialog the page has open is asked to close (posted, so
  // it may be called from the window's handler while the dialog's own loop runs); a dialog
  // closed so stores nothing.
  virtual void CloseSubDialogs() {}

 protected:
  void showEvent(QShowEvent* event) override {
    LoadFromRecord();
    QWidget::showEvent(event);
  }
  void hideEvent(QHideEvent* event) override {
    SaveToRecord();
    QWidget::hideEvent(event);
  }

  ButtonCfg& m_cfg;
};

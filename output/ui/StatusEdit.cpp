/*
 * Applies the shared status-edit look to one edit; call it once on each new edit.
 */
#include "StatusEdit.h"

#include <QPlainTextEdit>
#include <QTextDocument>

void StyleStatusEdit(QPlainTextEdit& edit) {
  edit.setReadOnly(true);
  QFont small = edit.font();
  small.setPixelSize(10);
  edit.setFont(small);
  edit.document()->setDocumentMargin(1);
  edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

/*
 * Builds the destination page hidden and sized to the scroll view's height, and routes its
 * OCR-mode reads and writes to `mode` by reference, so `mode` must outlive the page.
 */
#include "DestinationPageFactory.h"

#include "CDestinationDlg.h"
#include "CHLDObject.h"
#include "COcrLanguages.h"

CSettingPage* CreateDestinationPage(IOcrModeSwitch& mode, ButtonCfg& record, QWidget* view) {
  auto* page = new CDestinationDlg(record, *CHLDObject::GetInstance(), ProgramOcrLanguages(), view);
  page->setObjectName(QStringLiteral("199"));
  page->hide();
  page->resize(612, 392);
  page->m_getOCRMode = [&mode] { return mode.OCRMode(); };
  page->m_setOCRMode = [&mode](bool bOCRMode) { mode.SetOCRMode(bOCRMode); };
  return page;
}

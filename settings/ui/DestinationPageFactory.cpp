#include "DestinationPageFactory.h"

#include "CDestinationDlg.h"
#include "CHLDObject.h"
#include "COcrLanguages.h"
#include "CSettingDlg.h"

CSettingPage* CreateDestinationPage(CSettingDlg& window, ButtonCfg& record, QWidget* view) {
  auto* page = new CDestinationDlg(record, *CHLDObject::GetInstance(), ProgramOcrLanguages(), view);
  page->setObjectName(QStringLiteral("199"));
  page->hide();
  page->resize(612, 392);
  page->m_getOCRMode = [&window] { return window.m_bOCRMode; };
  page->m_setOCRMode = [&window](bool bOCRMode) { window.SetOCRMode(bOCRMode); };
  return page;
}

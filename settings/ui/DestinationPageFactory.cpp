#include "DestinationPageFactory.h"

#include <QLabel>

#include "CSettingPage.h"

namespace {

// PLACEHOLDER until the destination page exists: it shows one line and edits nothing.
class PlaceholderDestinationPage : public CSettingPage {
 public:
  PlaceholderDestinationPage(ButtonCfg& record, QWidget* view) : CSettingPage(record, view) {
    setObjectName(QStringLiteral("199"));
    hide();
    resize(612, 392);
    auto* note = new QLabel(QStringLiteral("(destination page placeholder)"), this);
    note->setGeometry(30, 30, 400, 24);
  }
  void LoadFromRecord() override {}
  void SaveToRecord() override {}
};

}  // namespace

CSettingPage* CreateDestinationPage(CSettingDlg& /*window*/, ButtonCfg& record, QWidget* view) {
  return new PlaceholderDestinationPage(record, view);
}

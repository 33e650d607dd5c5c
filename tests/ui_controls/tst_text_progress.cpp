#include "UiTestSupport.h"
class Placeholder : public QObject { Q_OBJECT };
QUILLON_UI_TEST_MAIN(Placeholder)
#include "tst_text_progress.moc"

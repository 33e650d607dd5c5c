/*
 * Tests the wrappers around the hardware layer, the OCR engine and the conversion library. Before
 * a load, each wrapper answers a no-proc error. Against fakes that return kCode plus a number for
 * each function and record the call, each wrapper reaches its export with its arguments. Further
 * tests cover output arguments, the log callback, the checks on builder paths, path encoding by
 * engine version, the version log line, and the teardown of the OCR singleton.
 */
#include "platform/core/ProgramLog.h"
#include "output/core/CConvertHelper.h"
#include "CodePageGuard.h"
#include "FakeHardwareLayer.h"
#include "COCRObject.h"
#include "ResultCodes.h"
#include "ZvOCRHelper.h"
#include "ZvScan_HLDHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each expected result therefore pins down which export answered: 1041, for example, comes from
// the OCR Init.
constexpr int kCode = 1000;  // the fake answers kCode + the function's number

// One row for each hardware wrapper: the call to make, the export number whose kCode offset it
// must return, and the text the fake records.
struct WrapperCase {
  const char* name;
  int number;  // 0: the fake lacks this export
  std::function<int(ZvScan_HLDHelper&)> call;
  const char* recorded;  // what the fake saw
};

void DeviceCb(int) {}
int BarCb(int, int, int, int) { return 0; }
int NameCb(char16_t*) { return 0; }
void EndCb(bool) {}
void AutoCb(int) {}

// The buffers and output values are function statics, so the lambdas can use them without captures
// and they outlive every call. Setting param's scan mode to 2 is why the fake records
// "SetImageParam 2 1".
std::vector<WrapperCase> HardwareCases() {
  static char16_t buffer[HLD_PATH_CHARS];
  static int value;
  static double x1, y1, x2, y2;
  static ScanParam param;
  param.nScanMode = 2;
  // In the recorded texts a function argument shows as 1 and a null pointer as 0, as
  // SetBarCallback's "1 0" shows; SendEmail's empty text shows as "[]".
  return {
      {"Init", 1,
       [](auto& h) {
         return h.Init(ScanInitNames{{"M1", "M2"}});
       },
       "Init M1 M2"},
      {"UnInit", 2, [](auto& h) { return h.UnInit(); }, "UnInit"},
      {"AutoScan", 0, [](auto& h) { return h.AutoScan(); }, ""},
      {"InitLog", 4, [](auto& h) { return h.InitLog(); }, "InitLog"},
      {"GetImageParamCfgValue", 7, [](auto& h) { return h.GetImageParamCfgValue("nBigImageMinPixels"); },
       "GetImageParamCfgValue nBigImageMinPixels"},
      {"GetButtonStatus", 8, [](auto& h) { return h.GetButtonStatus(&value); }, "GetButtonStatus"},
      {"SetAutoScanCallBack", 9, [](auto& h) { return h.SetAutoScanCallBack(&AutoCb); }, "SetAutoScanCallBack 1"},
      {"setDeviceChangeCallback", 10, [](auto& h) { return h.setDeviceChangeCallback(&DeviceCb); },
       "setDeviceChangeCallback 1"},
      {"GetSavePowerModeAvailable", 11, [](auto& h) { return h.GetSavePowerModeAvailable(&value); },
       "GetSavePowerModeAvailable"},
      {"GetSavePowerModeTimeRange", 12,
       [](auto& h) {
         int a, b;
         return h.GetSavePowerModeTimeRange(&value, &a, &b);
       },
       "GetSavePowerModeTimeRange"},
      {"SetSavePowerMode", 13, [](auto& h) { return h.SetSavePowerMode(1); }, "SetSavePowerMode 1"},
      {"SetSavePowerModeTime", 14, [](auto& h) { return h.SetSavePowerModeTime(15); }, "SetSavePowerModeTime 15"},
      {"GetScanSourceCount", 15, [](auto& h) { return h.GetScanSourceCount(&value); }, "GetScanSourceCount"},
      {"GetPaperSizeCount", 16, [](auto& h) { return h.GetPaperSizeCount(&value); }, "GetPaperSizeCount"},
      {"GetResolutionCount", 17, [](auto& h) { return h.GetResolutionCount(&value); }, "GetResolutionCount"},
      {"GetFileNameTemplateCount", 18, [](auto& h) { return h.GetFileNameTemplateCount(&value); },
       "GetFileNameTemplateCount"},
      {"GetScanSource", 19, [](auto& h) { return h.GetScanSource(1, buffer); }, "GetScanSource 1"},
      {"GetPaperName", 20, [](auto& h) { return h.GetPaperName(2, buffer); }, "GetPaperName 2"},
      {"SetScanSource", 21, [](auto& h) { return h.SetScanSource(3); }, "SetScanSource 3"},
      {"GetPaperSize", 22, [](auto& h) { return h.GetPaperSize(4, &x1, &y1, &x2, &y2); }, "GetPaperSize 4"},
      {"GetMaxResolution", 23, [](auto& h) { return h.GetMaxResolution(&value); }, "GetMaxResolution"},
      {"GetScannerType", 24, [](auto& h) { return h.GetScannerType(&value); }, "GetScannerType"},
      {"SetBarCallback", 25, [](auto& h) { return h.SetBarCallback(&BarCb, nullptr); }, "SetBarCallback 1 0"},
      {"SetTransferCallback_File", 26, [](auto& h) { return h.SetTransferCallback_File(&NameCb, &NameCb); },
       "SetTransferCallback_File 1 1"},
      {"SetImageParam", 27, [](auto& h) { return h.SetImageParam(&param, 1); }, "SetImageParam 2 1"},
      {"SetEndCallback", 28, [](auto& h) { return h.SetEndCallback(&EndCb); }, "SetEndCallback 1"},
      {"HavePaper", 29, [](auto& h) { return h.HavePaper(); }, "HavePaper"},
      {"Scan", 30, [](auto& h) { return h.Scan(); }, "Scan"},
      {"CancelScan", 31, [](auto& h) { return h.CancelScan(); }, "CancelScan"},
      {"GetCurScannerName", 32, [](auto& h) { return h.GetCurScannerName(buffer); }, "GetCurScannerName"},
      {"BuildFileNameByTemplate", 33,
       [](auto& h) {
         // The serial is a fresh local on every call, so repeated calls all pass 1.
         int serial = 1;
         return h.BuildFileNameByTemplate(u"<Date>", &serial, buffer, 1);
       },
       "BuildFileNameByTemplate <Date> 1"},
      {"GetFileNameTemplate", 34, [](auto& h) { return h.GetFileNameTemplate(5, buffer); }, "GetFileNameTemplate 5"},
      {"AddFileNameTemplate", 35, [](auto& h) { return h.AddFileNameTemplate(u"<Time>"); },
       "AddFileNameTemplate <Time>"},
      {"SendEmail", 36, [](auto& h) { return h.SendEmail(u"", u"/a.jpg;/b.jpg"); }, "SendEmail [] /a.jpg;/b.jpg"},
  };
}

// With nothing loaded, every wrapper returns CFG_ERR_NO_PROC, even those whose export the fake
// has, and the two pointer getters return null.
TEST(HardwareLayerBinding, EveryWrapperAnswersMinus99BeforeALoad) {
  ZvScan_HLDHelper hld;
  for (const WrapperCase& c : HardwareCases()) {
    // The name tags a failure with the wrapper it came from, since one loop covers every row.
    EXPECT_EQ(c.call(hld), CFG_ERR_NO_PROC) << c.name;
  }
  EXPECT_EQ(hld.GetLogCB(), nullptr);
  EXPECT_EQ(hld.GetBuilderCfgValue("PathMLD"), nullptr);
}

TEST(HardwareLayerBinding, EveryWrapperReachesItsExportAndOnlyTheMissingOneFails) {
  FakeHardwareLayer hld;
  for (const WrapperCase& c : HardwareCases()) {
    // Both calls must give the same result and the same recorded text, while AutoScan, whose
    // export the fake lacks, fails both times.
    for (int call = 0; call < 2; ++call) {  // the second call comes from the cache
      if (c.number == 0) {
        EXPECT_EQ(c.call(hld), CFG_ERR_NO_PROC) << c.name;
      } else {
        EXPECT_EQ(c.call(hld), kCode + c.number) << c.name;
        EXPECT_EQ(hld.LastCall(), c.recorded) << c.name;
      }
    }
  }
}

// The fake writes the output arguments: the serial goes from 1 to 2, the name buffer gets "page",
// and GetPaperSize overwrites the starting value of -1.
TEST(HardwareLayerBinding, OutputArgumentsComeBack) {
  FakeHardwareLayer hld;
  int serial = 1;
  char16_t name[HLD_PATH_CHARS] = {};
  hld.BuildFileNameByTemplate(u"<Date>", &serial, name, 0);
  EXPECT_EQ(serial, 2);
  EXPECT_EQ(std::u16string(name), u"page");
  double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  hld.GetPaperSize(0, &x1, &y1, &x2, &y2);
  EXPECT_DOUBLE_EQ(y2, 11.69);
}

// The global g_pfnLog is saved and put back so later tests find it unchanged. While it is null,
// LogLine does nothing; with the fake's callback, the line arrives formatted and prefixed with a
// level number.
TEST(HardwareLayerBinding, LogCallbackAndLogLine) {
  FakeHardwareLayer hld;
  const LogCallback saved = g_pfnLog;
  g_pfnLog = nullptr;
  LogLine(LOG_INFO, "skipped %d", 1);  // no callback: nothing happens
  g_pfnLog = hld.GetLogCB();
  ASSERT_NE(g_pfnLog, nullptr);
  LogLine(LOG_ERROR, "CTest::Step %s=%d", "value", 42);
  EXPECT_EQ(hld.LastLog(), "5 CTest::Step value=42");
  g_pfnLog = saved;
}

// The default comes back when the value is missing, empty, absolute, or has a ".." part with
// either separator. A name that only begins with "..", one with a space and one with a trailing
// slash pass unchanged.
TEST(HardwareLayerBinding, BuilderValuesAreRelativePathsInsideTheProgramFolder) {
  FakeHardwareLayer hld;
  struct Case {
    const char* value;
    const char* expected;
  };
  for (const Case& c : {Case{nullptr, "Brastel"}, Case{"", "Brastel"}, Case{"Cfg Lib", "Cfg Lib"},
                        Case{"lib/cfg/", "lib/cfg/"}, Case{"/etc", "Brastel"}, Case{"..", "Brastel"},
                        Case{"a/../../x", "Brastel"}, Case{"a\\..\\x", "Brastel"}, Case{"..hidden", "..hidden"}}) {
    hld.SetBuilderValue("PathBrastel", c.value);
    // The stream gets "(none)" for the null case, because inserting a null char pointer into a
    // stream is undefined.
    EXPECT_EQ(GetBuilderRelativePath("PathBrastel", "Brastel"), c.expected) << (c.value ? c.value : "(none)");
  }
}

// Reads what the fake engine recorded last, through its FakeLastCall export, which is looked up by
// name in the loaded library.
std::string OcrLastCall(ZvOCRHelper& ocr) { return ocr.GetDllLoader().GetProc<const char* (*)()>("FakeLastCall")(); }

// On an unloaded OCR helper every wrapper returns OCR_ERR_NO_PROC, a different code from the one
// the hardware layer's wrappers use.
TEST(OcrBinding, EveryWrapperAnswersMinus95BeforeALoad) {
  ZvOCRHelper ocr;
  char16_t name[OCR_LANGUAGE_NAME_CHARS];
  int count = 0;
  EXPECT_EQ(ocr.Init(), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.UnInit(), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.GetLanguageCount(&count), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.GetLanguageName(0, name), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.GetRecognizeListCount(), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.CancelProcess(), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.AddFileToRecognizeList(u"/p.jpg"), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.ConvertToFile(u"/o.txt", "English"), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.RegProgressBarCallBack(nullptr), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.SetPreprocessingParameters(1, 1, 0, 1, 0, 1), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.SetPdfParameter(4, 6, 5), OCR_ERR_NO_PROC);
}

bool ProgressCb(int, int, int, int) { return true; }

// After the fake loads, each wrapper returns kCode plus its number: 1041 for Init up to 1049 for
// SetPdfParameter, and 1042 for UnInit. CancelProcess stays OCR_ERR_NO_PROC because the fake lacks
// it. The count and the name come back through the output arguments.
TEST(OcrBinding, WrappersReachTheEngineAndTheMissingOneFails) {
  ZvOCRHelper ocr;
  ASSERT_TRUE(ocr.LoadDll(FAKE_OUTSIDE_PATH));
  EXPECT_TRUE(ocr.GetDllLoader().IsLoaded());
  char16_t name[OCR_LANGUAGE_NAME_CHARS];
  int count = 0;
  EXPECT_EQ(ocr.Init(), kCode + 41);
  EXPECT_EQ(ocr.GetLanguageCount(&count), kCode + 43);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ocr.GetLanguageName(1, name), kCode + 44);
  EXPECT_EQ(std::u16string(name), u"English");
  EXPECT_EQ(ocr.GetRecognizeListCount(), kCode + 46);
  EXPECT_EQ(ocr.RegProgressBarCallBack(&ProgressCb), kCode + 47);
  EXPECT_EQ(ocr.SetPreprocessingParameters(1, 1, 0, 1, 0, 1), kCode + 48);
  // The recorded text joins the integer arguments with no separator: 1, 1, 0, 1, 0, 1 give 110101.
  EXPECT_EQ(OcrLastCall(ocr), "ZvOCRSDK_SetPreprocessingParameters 110101");
  EXPECT_EQ(ocr.SetPdfParameter(4, 6, 5), kCode + 49);
  EXPECT_EQ(OcrLastCall(ocr), "ZvOCRSDK_SetPdfParameter 465");
  EXPECT_EQ(ocr.CancelProcess(), OCR_ERR_NO_PROC);
  EXPECT_EQ(ocr.UnInit(), kCode + 42);
}

// An engine of version 1.2 or later takes UTF-8 paths, an older one or one without a version
// ANSI paths; the language name always passes unchanged.
TEST(OcrBinding, PathEncodingFollowsTheEngineVersion) {
  // The guard fixes the code pages for this test, so the ANSI form of the accented letter is the
  // single byte \xe9, while UTF-8 gives \xc3\xa9.
  CodePageGuard codePages("WINDOWS-1252", "CP437");
  struct Case {
    const char* library;
    bool utf8;
  };
  for (const Case& c :
       {Case{FAKE_OUTSIDE_PATH, true}, Case{FAKE_OUTSIDE_OLD_PATH, false}, Case{FAKE_OUTSIDE_NO_VERSION_PATH, false}}) {
    ZvOCRHelper ocr;
    ASSERT_TRUE(ocr.LoadDll(c.library));
    EXPECT_EQ(ocr.UsesUtf8Path(), c.utf8) << c.library;
    // The literal is split because \xe7 followed by "a" would be read as one longer hex escape.
    ocr.ConvertToFile(u"/tmp/r\u00e9sum\u00e9.txt",
                      "Fran\xe7"
                      "ais");
    const std::string expectedPath = c.utf8 ? "/tmp/r\xc3\xa9sum\xc3\xa9.txt" : "/tmp/r\xe9sum\xe9.txt";
    EXPECT_EQ(OcrLastCall(ocr), "ZvOCRSDK_ConvertToFile " + expectedPath +
                                    " Fran\xe7"
                                    "ais")
        << c.library;
    // A non-ASCII path still reaches AddFileToRecognizeList's export under every engine version.
    EXPECT_EQ(ocr.AddFileToRecognizeList(u"/p\u00e9.jpg"), kCode + 45);
  }
}

// Only the versioned fake logs a version line when it loads. The unversioned one leaves "before"
// as the last line, and its UnInit logs an end line with the result 1042.
TEST(OcrBinding, VersionLineIsLoggedOnlyForAVersionedEngine) {
  FakeHardwareLayer hld;
  const LogCallback saved = g_pfnLog;
  g_pfnLog = hld.GetLogCB();
  // A marker line, so a load that logs nothing can be told apart from one that does.
  LogLine(LOG_TRACE, "before");
  ZvOCRHelper versioned;
  ASSERT_TRUE(versioned.LoadDll(FAKE_OUTSIDE_PATH));
  EXPECT_EQ(hld.LastLog(), "3 ZvOCRSDK_Core.dll V1.2.3.4 m_bUseUtf8Path=1");
  LogLine(LOG_TRACE, "before");
  ZvOCRHelper plain;
  ASSERT_TRUE(plain.LoadDll(FAKE_OUTSIDE_NO_VERSION_PATH));
  EXPECT_EQ(hld.LastLog(), "1 before");
  EXPECT_EQ(plain.UnInit(), kCode + 42);
  EXPECT_EQ(hld.LastLog(), "2 ZvScan:ZvOCRSDK_UnInit end lResult=1042");
  g_pfnLog = saved;
}

// The program's OCR object lives until program end, which shuts the engine down and unloads it;
// the next use finds a new object with nothing loaded.
TEST(OcrObject, ProgramEndShutsTheEngineDownAndUnloadsIt) {
  // DeleteInstance calls UnInit, as its end line shows. GetInstance then builds a new object with
  // nothing loaded, and deleting that one logs nothing, so the "before" marker stays last.
  FakeHardwareLayer hld;
  const LogCallback saved = g_pfnLog;
  g_pfnLog = hld.GetLogCB();
  COCRObject* ocr = COCRObject::GetInstance();
  EXPECT_EQ(COCRObject::GetInstance(), ocr);
  ASSERT_TRUE(ocr->LoadDll(FAKE_OUTSIDE_PATH));
  // Against the fake, Init returns 1041, so this sets m_bInitOK to false; the UnInit line still
  // appears after DeleteInstance.
  ocr->m_bInitOK = ocr->Init() == 0;
  COCRObject::DeleteInstance();
  EXPECT_EQ(hld.LastLog(), "2 ZvScan:ZvOCRSDK_UnInit end lResult=1042");
  COCRObject* next = COCRObject::GetInstance();
  EXPECT_FALSE(next->m_bInitOK);
  EXPECT_FALSE(next->GetDllLoader().IsLoaded());
  EXPECT_EQ(next->GetRecognizeListCount(), OCR_ERR_NO_PROC);
  LogLine(LOG_TRACE, "before");
  COCRObject::DeleteInstance();
  EXPECT_EQ(hld.LastLog(), "1 before");
  g_pfnLog = saved;
}

// The conversion helper is loaded through its loader's Reload. Before that, all three wrappers
// give CFG_ERR_NO_PROC. After it, the two exports the fake has answer 1061 and 1062, while
// ClearConvert still fails.
TEST(ConvertBinding, WrappersBeforeAndAfterALoad) {
  CConvertHelper convert;
  EXPECT_EQ(convert.ClearConvert(1), CFG_ERR_NO_PROC);
  EXPECT_EQ(convert.AddFileToPDFList("/p.jpg"), CFG_ERR_NO_PROC);
  EXPECT_EQ(convert.ConvertToPDF("/o.pdf", 80), CFG_ERR_NO_PROC);
  ASSERT_TRUE(convert.GetDllLoader().Reload(FAKE_OUTSIDE_PATH));
  EXPECT_EQ(convert.ClearConvert(1), CFG_ERR_NO_PROC);  // the fake lacks it
  EXPECT_EQ(convert.AddFileToPDFList("/p.jpg"), kCode + 61);
  EXPECT_EQ(convert.ConvertToPDF("/o.pdf", 80), kCode + 62);
  // The fake records the output path and the number just as they were given.
  EXPECT_EQ(convert.GetDllLoader().GetProc<const char* (*)()>("FakeLastCall")(), std::string("ConvertToPDF /o.pdf 80"));
}

}  // namespace

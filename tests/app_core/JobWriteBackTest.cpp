// The end of a job writes back to its button's file only what the job advanced.
#include "CCfgObject.h"
#include "CHLDObject.h"
#include "CScanJob.h"
#include "ProgramFolder.h"
#include "UserCfgFiles.h"
#include "app/core/ScanJobCallbacks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class JobWriteBack : public testing::Test {
 protected:
  // SetUp skips rather than fails when AddBrastel finds no installed library; a failed load ends
  // SetUp before any case runs.
  void SetUp() override {
    if (!m_prog.AddBrastel()) GTEST_SKIP() << "Brastel.so is not installed in " << QUILLON_DIST_DIR;
    ASSERT_TRUE(CCfgObject::GetInstance()->GetDllLoader().LoadOnce(GetBrastelLibraryPathA()));
    m_path = GetMyCfgFilePathByType(CFG_FILE_BUTTON, 0);  // the user folder with the copied defaults
  }
  // Deletes the singleton that SetUp loaded the library into, so no state carries over to the next
  // test.
  void TearDown() override { CCfgObject::DeleteInstance(); }

  // Writes serial into button 0's file through EditJobFile, for the destination the file currently
  // selects, so only that stored field changes. It sets each case's start of 5 and also stands for
  // an edit made while the job runs.
  void SetStoredSerial(int serial) {
    ButtonCfg record{};
    ASSERT_EQ(CCfgObject::GetInstance()->ReadButtonJob(0, JobLimits{}, &record), 0);
    ASSERT_EQ(CCfgObject::GetInstance()->EditJobFile(m_path, record.m_nScanTo, false,
                                                     [&](ButtonCfg& stored) { stored.nFileNameSN = serial; }),
              0);
  }

  // Reads button 0 back from its file, so the result is what the write-back left there, not the
  // job's copy.
  int StoredSerial() {
    ButtonCfg record{};
    EXPECT_EQ(CCfgObject::GetInstance()->ReadButtonJob(0, JobLimits{}, &record), 0);
    return record.nFileNameSN;
  }

  ProgramFolder m_prog;
  std::string m_path;
  CHLDObject m_hld;
};

TEST_F(JobWriteBack, TheSerialGoesBackOnlyWhenTheJobAdvancedItAndTheFileStillHoldsItsStart) {
  // Marks a case where nothing writes the file between building the job and saving it.
  constexpr int kUntouched = -1;
  const struct {
    const char* name;
    int advancedTo;  // the job's serial at its end; 5 is where it started
    // A serial written to the file while the job runs, or kUntouched.
    int setMeanwhile;
    int expected;
  } cases[] = {
      {"advanced", 8, kUntouched, 8},
      {"not advanced", 5, kUntouched, 5},
      {"advanced, set in the file meanwhile", 8, 50, 50},
      {"not advanced, set in the file meanwhile", 5, 50, 50},
  };
  // The job's value goes back only when the file still holds 5. In the first case 5 becomes 8. In
  // the third the file holds 50, so the job's 8 is dropped and 50 stays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetStoredSerial(5);
    ButtonCfg record{};
    ASSERT_EQ(CCfgObject::GetInstance()->ReadButtonJob(0, JobLimits{}, &record), 0);
    // The job is built from the record read at serial 5, the start that the save compares against.
    CScanJob job(m_hld.m_HardwareLayerPort, m_hld.m_Shell, JobOptions{}, record, 1);
    // Changes only the job's record, not the file, to the serial the job reached.
    job.UpdateRecord([&](ButtonCfg& own) { own.nFileNameSN = c.advancedTo; });
    // Runs after the job is built and before the save, so the file no longer holds the job's
    // start.
    if (c.setMeanwhile != kUntouched) SetStoredSerial(c.setMeanwhile);
    // The save is expected to return 0 in every case, also when it writes nothing back.
    ASSERT_EQ(SaveJobButtonCfg(1, job), 0);
    EXPECT_EQ(StoredSerial(), c.expected);
  }
}

}  // namespace

// A window port that records what the scan core asked of the windows.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ScanUiPort.h"
#include "WindowMessages.h"

// Stands in for the scan core's window port in tests. Each call the core makes is appended to a
// public list or counted, under the one mutex, so a test can read afterwards what was asked for.
// The answers handed back come from public fields that the test sets beforehand: ShowStatusBox and
// AskDeleteAfterPrint both return boxAnswer, AskContinue returns continueAnswer and AskKeepPages
// returns keepAnswer. Tests read the records without taking the lock, so they should read them
// only after the calls being checked have returned.
class FakeScanUi : public ScanUiPort {
 public:
  struct Box {
    std::u16string text;
    bool okCancel;
  };

  void PostStatusDialog(int code, long long value) override { Add(statusPosts, {code, value}); }
  void PostPanel(int event, long long value) override { Add(panelPosts, {event, value}); }
  int ShowStatusBox(const std::u16string& text, bool okCancel) override {
    std::lock_guard<std::mutex> guard(lock);
    boxes.push_back({text, okCancel});
    return boxAnswer;
  }
  void ShowNotice(const std::u16string& text) override {
    std::lock_guard<std::mutex> guard(lock);
    notices.push_back(text);
  }
  void PressStatusCancel() override { Count(cancelPresses); }
  ContinueAnswer AskContinue(int nButton) override {
    std::lock_guard<std::mutex> guard(lock);
    continueButtons.push_back(nButton);
    return continueAnswer;
  }
  void ShowScanFailed() override { Count(scanFailed); }
  int AskDeleteAfterPrint() override { return boxAnswer; }
  bool AskKeepPages() override {
    Count(keepQuestions);
    return keepAnswer;
  }
  void ConfirmContinue() override { Count(continueConfirms); }

  std::mutex lock;
  // These answers are handed back to the core on every call; a test changes one before the call it
  // wants answered differently.
  int boxAnswer = IDOK;
  ContinueAnswer continueAnswer = ContinueAnswer::kFinish;
  std::vector<std::pair<int, long long>> statusPosts;
  std::vector<std::pair<int, long long>> panelPosts;
  std::vector<Box> boxes;
  std::vector<std::u16string> notices;
  std::vector<int> continueButtons;
  int cancelPresses = 0;
  int scanFailed = 0;
  bool keepAnswer = true;
  int keepQuestions = 0;
  int continueConfirms = 0;

 private:
  void Add(std::vector<std::pair<int, long long>>& list, std::pair<int, long long> item) {
    std::lock_guard<std::mutex> guard(lock);
    list.push_back(item);
  }
  void Count(int& counter) {
    std::lock_guard<std::mutex> guard(lock);
    ++counter;
  }
};

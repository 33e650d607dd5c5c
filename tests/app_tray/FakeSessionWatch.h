// The windows' session watcher for tests: it watches nothing and reports what the test tells it.
#pragma once

#include <QPointer>

#include "CSessionWatch.h"

class FakeSessionWatch : public CSessionWatch {
 public:
  using CSessionWatch::CSessionWatch;

  bool Register() override { return registered = true; }
  bool Unregister() override {
    const bool was = registered;
    registered = false;
    return was;
  }
  // As logind's change of the session's state would.
  void Change(bool bActive) { Report(bActive); }

  bool registered = false;
};

// Makes every window's watcher a fake while it lives; Last() is the one made last.
class FakeSessionWatches {
 public:
  FakeSessionWatches() {
    CSessionWatch::SetFactory([this](CSessionWatch::ChangeHandler onChange, QObject* parent) {
      auto* watch = new FakeSessionWatch(std::move(onChange), parent);
      m_last = watch;
      return watch;
    });
  }
  ~FakeSessionWatches() { CSessionWatch::SetFactory({}); }
  FakeSessionWatches(const FakeSessionWatches&) = delete;
  FakeSessionWatches& operator=(const FakeSessionWatches&) = delete;

  FakeSessionWatch* Last() const { return static_cast<FakeSessionWatch*>(m_last.data()); }

 private:
  QPointer<CSessionWatch> m_last;
};

// How long the settings window takes to show, the first time and again after a hide, on a
// program folder of its own with the virtual scanner. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/settings/settings_show_bench
#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

#include "CSettingDlg.h"
#include "SettingsFixture.h"

namespace {

// The default model, replaced by --model=<name> in main before any benchmark runs.
QString g_model = QStringLiteral("DS-360");

// Times only show and one pass of events: building and destroying the window are paused.
void FirstShow(benchmark::State& state) {
  SettingsFixture fixture(g_model);
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<CSettingDlg>();
    state.ResumeTiming();
    window->show();
    // Runs the events that show queued, so that their work falls inside the timing.
    QApplication::processEvents();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

// Times construction as well, so its figure less FirstShow's gives the cost of building the
// window.
void CreateAndFirstShow(benchmark::State& state) {
  SettingsFixture fixture(g_model);
  for (auto _ : state) {
    auto window = std::make_unique<CSettingDlg>();
    window->show();
    QApplication::processEvents();
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

// The window is shown once before the loop so that its first show stays out of the figures; each
// round hides it untimed and times only the show that follows.
void ShowAgain(benchmark::State& state) {
  SettingsFixture fixture(g_model);
  CSettingDlg window;
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    window.hide();
    QApplication::processEvents();
    state.ResumeTiming();
    window.show();
    QApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(CreateAndFirstShow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FirstShow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ShowAgain)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Read after benchmark::Initialize and before the benchmarks run, since each fixture takes
  // g_model.
  for (const QString& arg : QApplication::arguments()) {
    if (arg.startsWith("--model=")) g_model = arg.mid(8);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

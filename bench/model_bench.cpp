/*
 * Google Benchmark timings of the form's event handlers, each called directly in a tight loop on a
 * form built without a parent. One form serves all iterations of a benchmark, so its state carries
 * from one call to the next. DoNotOptimize keeps the value each loop reads from being dropped by
 * the compiler.
 */
#include <benchmark/benchmark.h>

#include "Unit1.h"

namespace {

void BM_FallTick(benchmark::State& state) {
  TForm1 form(nullptr);
  // The width is set before the loop so the timed calls see the same window width every time.
  form.Width = 394;
  for (auto _ : state) {
    form.Timer1Timer(form.Timer1);
    // Keep the bird in the playfield so the run measures the usual case.
    form.Image8->Position.Y = 200;
    benchmark::DoNotOptimize(form.Label2->Text);
  }
}
BENCHMARK(BM_FallTick);

void BM_ScrollTick(benchmark::State& state) {
  TForm1 form(nullptr);
  for (auto _ : state) {
    form.Timer2Timer(form.Timer2);
    benchmark::DoNotOptimize(form.Label1->Text);
  }
}
BENCHMARK(BM_ScrollTick);

void BM_Flap(benchmark::State& state) {
  TForm1 form(nullptr);
  // The handler takes the key and character by reference, so they are declared once outside the
  // loop.
  Word key = vkUp;
  WideChar keyChar = 0;
  for (auto _ : state) {
    form.FormKeyDown(&form, key, keyChar, {});
    benchmark::DoNotOptimize(form.Image8->Position.Y);
  }
}
BENCHMARK(BM_Flap);

void BM_ButtonClick(benchmark::State& state) {
  TForm1 form(nullptr);
  for (auto _ : state) {
    form.Button1Click(form.Button1);
    benchmark::DoNotOptimize(form.Image8->Position.Y);
  }
}
BENCHMARK(BM_ButtonClick);

}  // namespace

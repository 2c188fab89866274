// The Qt shell over the game's form, offscreen: bringing the widgets up to date after a tick, the
// repaint a tick causes, and whole-window repaints at several sizes and device pixel ratios.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <cstdio>
#include <cstdlib>

#include "Unit1.h"
#include "composition.h"
#include "form_window.h"
#include "pictures.h"

namespace {

// Everything the window paints: the union of the paint events' regions, in window coordinates.
class PaintMeter : public QObject {
 public:
  explicit PaintMeter(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintMeter() override { qApp->removeEventFilter(this); }
  PaintMeter(const PaintMeter&) = delete;
  PaintMeter& operator=(const PaintMeter&) = delete;

  void reset() {
    painted_ = QRegion();
    events_ = 0;
  }
  double pixels() const {
    double sum = 0;
    for (const QRect& rect : painted_) sum += double(rect.width()) * rect.height();
    return sum;
  }
  int events() const { return events_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != &window_ && !window_.isAncestorOf(widget))) return false;
    ++events_;
    painted_ +=
        static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(&window_, QPoint()));
    return false;
  }

 private:
  QWidget& window_;
  QRegion painted_;
  int events_ = 0;
};

// The game's form in its window, shown and painted once.
struct Scene {
  Scene() {
    window.show();
    QCoreApplication::processEvents();
    paintPending();
  }

  // What the event loop does when Qt's update request comes: paint what was marked dirty and
  // hand it to the window system.
  void paintPending() {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
  }

  // Both clocks' ticks as the window dispatches them, the bird kept inside the playfield so that
  // its moves are seen.
  void tick() {
    if (form.Image8->Position.Y > 400) form.Image8->Position.Y = 0;
    window.dispatch("Timer1.OnTimer", [this] { form.Timer1Timer(form.Timer1); });
    window.dispatch("Timer2.OnTimer", [this] { form.Timer2Timer(form.Timer2); });
  }

  TForm1 form{nullptr};
  shell::FormWindow window{form};
};

void BM_SyncFromModelAfterFallTick(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    if (scene.form.Image8->Position.Y > 400) scene.form.Image8->Position.Y = 0;
    scene.form.Timer1Timer(scene.form.Timer1);
    scene.window.syncFromModel();
    state.PauseTiming();
    scene.paintPending();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncFromModelAfterFallTick);

void BM_SyncFromModelAfterScrollTick(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.form.Timer2Timer(scene.form.Timer2);
    scene.window.syncFromModel();
    state.PauseTiming();
    scene.paintPending();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncFromModelAfterScrollTick);

// A second of play at the window's first size: both ticks and the repaint they cause. The
// counters show how much of the window that repaint covers (it is 181440 pixels in all).
void BM_TickAndRepaint(benchmark::State& state) {
  Scene scene;
  PaintMeter meter(scene.window);
  double pixels = 0;
  double events = 0;
  for (auto _ : state) {
    meter.reset();
    scene.tick();
    scene.paintPending();
    pixels += meter.pixels();
    events += meter.events();
  }
  state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
  state.counters["paint_events"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TickAndRepaint)->MeasureProcessCPUTime();

// One Up key press, as the window handles it: the flap and the repaint of the bird.
void BM_FlapAndRepaint(benchmark::State& state) {
  Scene scene;
  PaintMeter meter(scene.window);
  double pixels = 0;
  for (auto _ : state) {
    if (scene.form.Image8->Position.Y < 20) scene.form.Image8->Position.Y = 400;
    meter.reset();
    Word key = vkUp;
    WideChar keyChar = 0;
    scene.window.dispatch("Form1.OnKeyDown",
                          [&] { scene.form.FormKeyDown(&scene.form, key, keyChar, {}); });
    scene.paintPending();
    pixels += meter.pixels();
  }
  state.counters["painted_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FlapAndRepaint)->MeasureProcessCPUTime();

// A second of play composed by the frame alone, with no window system: both ticks, the damage
// they make and the composition of it into a frame of the window's first size.
struct ComposedFrame {
  ComposedFrame() {
    layers.sync(1, area, damage);
    layers.compose(surface, damage, kBackground);
  }

  // Returns how many pixels it damaged.
  [[gnu::noinline]] long long tick() {
    if (form.Image8->Position.Y > 400) form.Image8->Position.Y = 0;
    form.Timer1Timer(form.Timer1);
    form.Timer2Timer(form.Timer2);
    damage.clear();
    layers.sync(1, area, damage);
    layers.compose(surface, damage, kBackground);
    return damage.area();
  }

  static constexpr std::uint32_t kBackground = 0xff000000u;
  TForm1 form{nullptr};
  composition::PictureLayers layers{
      form, [](const std::string& name, double scale) -> const composition::Pixels& {
        return shell::pictureNamed(name).pixelsFor(scale);
      }};
  const geometry::Rect area{0, 0, 378, 480};
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{378} * 480);
  const composition::Surface surface{pixels.data(), area.width(), area.height(), area.width()};
  geometry::Damage damage;
};

void BM_ComposeTick(benchmark::State& state) {
  ComposedFrame frame;
  double pixels = 0;
  for (auto _ : state) {
    pixels += static_cast<double>(frame.tick());
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["damaged_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ComposeTick);

void renderArgs(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"w", "h", "dpr"});
  for (const auto& [width, height] : {std::pair{378, 480}, {1920, 1080}, {3840, 2160}}) {
    for (int ratio : {1, 2}) bench->Args({width, height, ratio});
  }
  bench->Unit(benchmark::kMillisecond);
  // Qt spreads large fills and scalings over its thread pool: count those threads' time too.
  bench->MeasureProcessCPUTime();
}

QImage targetFor(QSize size, int ratio) {
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  return image;
}

// Everything at one size, again and again: what an expose costs once the pictures are scaled.
void BM_FullRepaint(benchmark::State& state) {
  Scene scene;
  const QSize size(int(state.range(0)), int(state.range(1)));
  const int ratio = int(state.range(2));
  scene.window.resize(size);
  QCoreApplication::processEvents();
  QImage image = targetFor(size, ratio);
  // The first repaint at a size draws the sky straight on; the second makes the scaled drawing
  // that all later ones copy.
  scene.window.render(&image);
  scene.window.render(&image);
  for (auto _ : state) {
    scene.window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_FullRepaint)->Apply(renderArgs);

// Every repaint at a new size (one unit apart in turn): what a drag of the window's edge costs.
void BM_ResizeAndRepaint(benchmark::State& state) {
  Scene scene;
  const QSize size(int(state.range(0)), int(state.range(1)));
  const int ratio = int(state.range(2));
  QImage image = targetFor(size, ratio);
  bool smaller = false;
  for (auto _ : state) {
    smaller = !smaller;
    scene.window.resize(smaller ? size - QSize(1, 1) : size);
    scene.window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ResizeAndRepaint)->Apply(renderArgs);

}  // namespace

// Offscreen windows cannot pass size hints on; the warning says nothing about what is measured.
void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("propagateSizeHints"))) return;
  std::fputs(qFormatLogMessage(type, context, text).toLocal8Bit().append('\n').constData(), stderr);
}

int main(int argc, char** argv) {
  qInstallMessageHandler(dropSizeHintWarnings);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt gets no arguments of the benchmark's to parse.
  int qtArgc = 1;
  char name[] = "shell_bench";
  char* qtArgv[] = {name, nullptr};
  QApplication application(qtArgc, qtArgv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The application object on Qt: one QApplication for the program's life, one window per form.

#include "../application.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "asset_paths.h"
#include "form_window.h"
#include "picture_pixels.h"
#include "skyhop_identity.h"

namespace {

// The window system settings Qt goes by, for messages: " (DISPLAY=:0, QT_QPA_PLATFORM=xcb)".
std::string windowSystemSettings() {
  std::string settings;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (!qEnvironmentVariableIsSet(name)) continue;
    settings +=
        (settings.empty() ? " (" : ", ") + std::string(name) + "=" + qgetenv(name).toStdString();
  }
  if (!settings.empty()) settings += ")";
  return settings;
}

bool displayAvailable() {
  // Without a platform named, Qt picks a windowed one and aborts when it finds no display.
  return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Display scales the program accepts. Below a quarter the window is under 95 x 120 device pixels
// and the bird under 9 x 7: nothing left to play. Above 8 the window's 480 rows outgrow even an
// 8K screen (4320 rows), and its drawing buffers alone pass 45 MB. Qt itself takes any positive
// number, and with 0, a negative one or 1e9 it crashes or shows nothing forever.
constexpr double kSmallestScale = 0.25;
constexpr double kLargestScale = 8;

std::optional<double> scaleValue(const QByteArray& text) {
  const QByteArray trimmed = text.trimmed();
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool usableScale(double value) { return value >= kSmallestScale && value <= kLargestScale; }

// QT_SCALE_FACTOR is one number; QT_SCREEN_SCALE_FACTORS a list, by ';' or ',', of numbers or
// screen=number entries. Qt multiplies the global factor into each screen's. Empty is unset.
std::string scaleSettingsProblem() {
  double global = 1;
  if (!qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
    const QByteArray text = qgetenv("QT_SCALE_FACTOR");
    const std::optional<double> value = scaleValue(text);
    if (!value || !usableScale(*value)) return "QT_SCALE_FACTOR=" + text.toStdString();
    global = *value;
  }
  if (!qEnvironmentVariableIsEmpty("QT_SCREEN_SCALE_FACTORS")) {
    const QByteArray text = qgetenv("QT_SCREEN_SCALE_FACTORS");
    QByteArray list = text;
    list.replace(',', ';');
    for (const QByteArray& entry : list.split(';')) {
      if (entry.trimmed().isEmpty()) continue;
      const qsizetype equals = entry.lastIndexOf('=');
      const std::optional<double> value = scaleValue(equals < 0 ? entry : entry.mid(equals + 1));
      if (!value || !usableScale(*value) || !usableScale(*value * global)) {
        return "QT_SCREEN_SCALE_FACTORS=" + text.toStdString();
      }
    }
  }
  return {};
}

// Qt meets a display it cannot open with a few warnings and then a fatal message that aborts the
// program. While it connects, its messages are held back: on the fatal one the program says what
// is wrong and fails like any other program; otherwise they are passed on.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::mutex heldMessagesLock;
std::vector<HeldMessage> heldMessages;

// What Qt's held messages say went wrong, as the program's first line and at most a few of Qt's
// own lines that tell why. A platform plugin that is missing or cannot start is not a display
// that cannot be reached, and the remedy differs.
std::vector<std::string> startupFailure(const QString& fatalText) {
  bool missing = false;
  bool connection = false;
  QStringList reasons;
  const auto keep = [&](const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      // Qt's advice to reinstall the application fits no case this program meets.
      if (line.startsWith(QLatin1String("This application failed to start"))) continue;
      if (!reasons.contains(line)) reasons.append(line);
    }
  };
  for (const HeldMessage& message : heldMessages) {
    missing = missing || message.text.contains(QLatin1String("Could not find the Qt platform"));
    connection = connection || message.text.contains(QLatin1String("connect to display")) ||
                 message.text.contains(QLatin1String("wl_display"));
    if (message.category.startsWith("qt.qpa")) keep(message.text);
  }
  keep(fatalText);

  const std::string settings = windowSystemSettings();
  std::vector<std::string> lines;
  if (!missing && connection) {
    lines.push_back("skyhop: cannot connect to the window system" + settings);
    return lines;
  }
  lines.push_back(missing
                      ? "skyhop: the window system's Qt platform plugin is not installed" + settings
                      : "skyhop: the window system's Qt platform plugin failed to start" +
                            settings + "; QT_DEBUG_PLUGINS=1 shows why");
  constexpr qsizetype kMostQtLines = 3;
  for (qsizetype i = 0; i < std::min(reasons.size(), kMostQtLines); ++i) {
    lines.push_back("skyhop: Qt: " + reasons[i].toStdString());
  }
  return lines;
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::lock_guard lock(heldMessagesLock);
  if (type == QtFatalMsg) {
    for (const std::string& line : startupFailure(text)) std::fprintf(stderr, "%s\n", line.c_str());
    std::_Exit(EXIT_FAILURE);
  }
  heldMessages.push_back({type, QByteArray(context.category), text});
}

// Qt's platform plugins meet a lost connection to the window system (the X server killed, the
// window killed through XKillClient, the compositor gone) with a warning and then end the
// program from inside the event loop: X with exit(), with the windows on the stack still alive,
// Wayland with _exit(). Nothing static owns a Qt object, the warning becomes the program's one
// line, and the exit hook below ends the program before anything else could tear Qt down behind
// the windows.
// Qt can report the broken connection twice, from two threads at once (under Wayland it did, in
// 7 of 20 runs): the first report is said, and another waits until it has been, since either may
// end the program as soon as its warning returns.
QtMessageHandler passedOnHandler = nullptr;
std::atomic<bool> inEventLoop = false;
std::mutex wentAwayLock;
bool saidWindowSystemWentAway = false;

void sayWindowSystemWentAway(const QString& qtWords) {
  const std::lock_guard lock(wentAwayLock);
  if (saidWindowSystemWentAway) return;
  std::fprintf(stderr, "skyhop: the window system went away%s%s%s\n",
               windowSystemSettings().c_str(), qtWords.isEmpty() ? "" : ": ", qPrintable(qtWords));
  saidWindowSystemWentAway = true;
}

void passOnSessionMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (inEventLoop && text.contains(QLatin1String("connection broke"))) {
    sayWindowSystemWentAway(text);
    return;
  }
  passedOnHandler(type, context, text);
}

void leaveWhenWindowSystemWentAway() {
  if (!inEventLoop) return;
  sayWindowSystemWentAway({});
  std::_Exit(EXIT_FAILURE);
}

// Every size, for the window manager to choose from; from the pixels made ready at build time,
// which saves decoding five PNG files (some 10 million instructions) before the first frame.
QIcon applicationIcon() {
  QIcon icon;
  const QStringList files = skyhop::assets::iconPaths();
  for (std::size_t i = 0; i < skyhop::assets::kIconSizes.size(); ++i) {
    const QImage pixels = skyhop::assets::readyMadePixels(
        skyhop::assets::iconPixelsPath(skyhop::assets::kIconSizes[i]));
    if (pixels.isNull()) {
      icon.addFile(files.at(static_cast<qsizetype>(i)));
    } else {
      icon.addPixmap(QPixmap::fromImage(pixels, Qt::NoFormatConversion));  // shares them
    }
  }
  return icon;
}

// SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C) close the game's windows as the window
// manager's close button does. A signal handler may do next to nothing, so it only writes the
// signal's number into a pipe that the event loop watches.
int signalPipeInput = -1;
constexpr int kClosingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void forwardSignal(int number) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(signalPipeInput, &byte, 1);
  errno = savedErrno;
}

class ClosingSignals {
 public:
  ClosingSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::perror("skyhop: cannot watch for signals");
      return;
    }
    output_ = ends[0];
    signalPipeInput = ends[1];
    notifier_.emplace(output_, QSocketNotifier::Read);
    QObject::connect(&*notifier_, &QSocketNotifier::activated, [this] { closeWindows(); });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kClosingSignals) sigaction(number, &action, nullptr);
  }

  ~ClosingSignals() {
    if (output_ < 0) return;
    for (const int number : kClosingSignals) std::signal(number, SIG_DFL);
    notifier_.reset();
    ::close(signalPipeInput);
    signalPipeInput = -1;
    ::close(output_);
  }

  ClosingSignals(const ClosingSignals&) = delete;
  ClosingSignals& operator=(const ClosingSignals&) = delete;

 private:
  void closeWindows() {
    unsigned char bytes[16];
    while (::read(output_, bytes, sizeof bytes) > 0) {
    }
    QApplication::closeAllWindows();
    // Whatever was not a window closes with the event loop.
    QCoreApplication::exit(0);
  }

  int output_ = -1;
  std::optional<QSocketNotifier> notifier_;
};

// Qt's raster engine hands the rows of a large drawing to its global thread pool, which starts
// a thread per core on first need and lets each go after 30 s idle, so that a later drawing
// starts it again. A thread started while memory is short cannot be had (Qt then waits for ever
// for the work it handed over) or aborts the program as glib builds the thread's event loop.
// One helper, made at the first drawing and kept, is all a window of this size can use.
void keepToTheThreadsTheGameNeeds() {
  // glibc gives every thread that allocates an arena of its own, each reserving 64 MB of address
  // space that a limited session then lacks for drawing; the game's four threads share one.
  mallopt(M_ARENA_MAX, 1);
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
}

}  // namespace

// Never destroyed: Run() frees the forms and then the Qt session, in that order, and a static
// destructor run by exit() must find nothing of Qt's to tear down.
TApplication* Application = new TApplication;

struct TApplication::Session {
  // The program hands Qt no command line of its own to parse.
  int argc = 1;
  char name[7] = "skyhop";
  char* argv[2] = {name, nullptr};
  QApplication qt{argc, argv};
  ClosingSignals closingSignals;
};

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (session_) return;
  // Diagnostics nobody reads (a closed pipe on standard error) are no reason to end the game.
  std::signal(SIGPIPE, SIG_IGN);
  if (const std::string problem = scaleSettingsProblem(); !problem.empty()) {
    std::fprintf(stderr, "skyhop: %s is not a display scale to use (from %g to %g)\n",
                 problem.c_str(), kSmallestScale, kLargestScale);
    std::exit(EXIT_FAILURE);
  }
  if (!displayAvailable()) {
    std::fputs(
        "skyhop: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
        stderr);
    std::exit(EXIT_FAILURE);
  }
  keepToTheThreadsTheGameNeeds();
  const QtMessageHandler passOn = qInstallMessageHandler(holdStartupMessage);
  session_ = std::make_unique<Session>();
  qInstallMessageHandler(passOn);
  {
    const std::lock_guard lock(heldMessagesLock);
    for (const HeldMessage& message : heldMessages) {
      const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
      passOn(message.type, context, message.text);
    }
    heldMessages.clear();
  }
  // A second session (after Run()) finds this handler installed already.
  if (const QtMessageHandler previous = qInstallMessageHandler(passOnSessionMessage);
      previous != passOnSessionMessage) {
    passedOnHandler = previous;
  }
  QApplication::setApplicationName(QString::fromUtf8(skyhop::Name));
  QApplication::setApplicationVersion(QString::fromUtf8(skyhop::Version));
  // Wayland compositors find the window's icon through the desktop entry of this name.
  QGuiApplication::setDesktopFileName(QString::fromUtf8(skyhop::DesktopId));
  QApplication::setWindowIcon(applicationIcon());
  // Without a font that has the digits, the counters would show empty boxes and nobody would
  // know why.
  if (!QFontMetrics(QApplication::font()).inFont(QLatin1Char('0'))) {
    std::fputs("skyhop: no font with digits is installed: the counters cannot be shown\n", stderr);
  }
}

void TApplication::Run() {
  Initialize();
  bool failed = false;
  if (mainForm_ != nullptr) {
    try {
      shell::FormWindow window(*mainForm_);
      window.startTimers();
      window.show();
      // Registered after everything static the window uses was made, so that it runs first.
      static const bool hooked = std::atexit(leaveWhenWindowSystemWentAway) == 0;
      inEventLoop = hooked;
      QApplication::exec();
      inEventLoop = false;
    } catch (const std::exception& error) {
      // Only building the window can throw here (a picture the program should carry is missing);
      // handlers report their own failures and never get this far.
      std::fprintf(stderr, "skyhop: cannot start: %s\n", error.what());
      failed = true;
    }
  }
  DestroyComponents();
  mainForm_ = nullptr;
  session_.reset();
  if (failed) std::exit(EXIT_FAILURE);
}

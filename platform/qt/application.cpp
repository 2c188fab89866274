// The application object on Qt: one QApplication for the program's life, one window per form.

#include "../application.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "asset_paths.h"
#include "form_window.h"
#include "picture_pixels.h"

namespace {

TApplication theApplication;

bool displayAvailable() {
  // Without a platform named, Qt picks a windowed one and aborts when it finds no display.
  return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Qt meets a display it cannot open with a few warnings and then a fatal message that aborts the
// program. While it connects, its messages are held back: on the fatal one the program says in
// one line what is wrong and fails like any other program; otherwise they are passed on.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::mutex heldMessagesLock;
std::vector<HeldMessage> heldMessages;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::string settings;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      if (!qEnvironmentVariableIsSet(name)) continue;
      settings +=
          (settings.empty() ? " (" : ", ") + std::string(name) + "=" + qgetenv(name).toStdString();
    }
    if (!settings.empty()) settings += ")";
    std::fprintf(stderr, "skyhop: cannot connect to the window system%s\n", settings.c_str());
    std::_Exit(EXIT_FAILURE);
  }
  const std::lock_guard lock(heldMessagesLock);
  heldMessages.push_back({type, QByteArray(context.category), text});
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

}  // namespace

TApplication* Application = &theApplication;

struct TApplication::Session {
  // The program hands Qt no command line of its own to parse.
  int argc = 1;
  char name[7] = "skyhop";
  char* argv[2] = {name, nullptr};
  QApplication qt{argc, argv};
};

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (session_) return;
  if (!displayAvailable()) {
    std::fputs(
        "skyhop: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
        stderr);
    std::exit(EXIT_FAILURE);
  }
  const QtMessageHandler passOn = qInstallMessageHandler(holdStartupMessage);
  session_ = std::make_unique<Session>();
  qInstallMessageHandler(passOn);
  const std::lock_guard lock(heldMessagesLock);
  for (const HeldMessage& message : heldMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    passOn(message.type, context, message.text);
  }
  heldMessages.clear();
  QApplication::setApplicationName(QStringLiteral("skyhop"));
  QApplication::setApplicationVersion(QStringLiteral(SKYHOP_VERSION));
  // Wayland compositors find the window's icon through the desktop entry of this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(SKYHOP_DESKTOP_ID));
  QApplication::setWindowIcon(applicationIcon());
}

void TApplication::Run() {
  Initialize();
  if (mainForm_ != nullptr) {
    try {
      shell::FormWindow window(*mainForm_);
      window.startTimers();
      window.show();
      QApplication::exec();
    } catch (const std::exception& error) {
      // Only building the window can throw here (a picture the program should carry is missing);
      // handlers report their own failures and never get this far.
      std::fprintf(stderr, "skyhop: cannot start: %s\n", error.what());
      DestroyComponents();
      session_.reset();
      std::exit(EXIT_FAILURE);
    }
  }
  DestroyComponents();
  mainForm_ = nullptr;
  session_.reset();
}

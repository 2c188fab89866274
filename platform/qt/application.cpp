// The application object on Qt: one QApplication for the program's life, one window per form.

#include "../application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "form_window.h"

namespace {

TApplication theApplication;

bool displayAvailable() {
  // Without a platform named, Qt picks a windowed one and aborts when it finds no display.
  return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

QIcon applicationIcon() {
  QIcon icon;
  const QDir icons(QStringLiteral(":/icons"));
  for (const QString& file : icons.entryList({QStringLiteral("icon-*.png")})) {
    icon.addFile(icons.filePath(file));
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
  session_ = std::make_unique<Session>();
  QApplication::setApplicationName(QStringLiteral("skyhop"));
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

// The main of the suites that show real widgets: a QApplication on the offscreen platform unless
// told otherwise, the game's generator seeded the same on every run, and no widget left over.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "rtl.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  RandSeed(71);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // A widget left over is one that a window failed to own; the leak checker would not see it,
  // as Qt still lists it.
  const QWidgetList leftOver = QApplication::allWidgets();
  for (const QWidget* widget : leftOver) {
    std::fprintf(stderr, "left over: %s %s\n", widget->metaObject()->className(),
                 qPrintable(widget->objectName()));
  }
  return leftOver.isEmpty() ? result : 1;
}

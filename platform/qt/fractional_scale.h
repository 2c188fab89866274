#pragma once

#include <QObject>
#include <QRect>

class QImage;
class QPaintEvent;
class QWidget;

namespace shell {

// Makes a window's scene come out right at display scales Qt 6.4's widgets get wrong.
//
// Below 1, Qt's painter never scales by less than 1 while the clip it is handed is scaled: each
// widget draws at the wrong place and size, and most of the scene never shows (a plain widget
// filling its rectangle shows the same). There the window draws the whole scene itself: its
// widgets render at ratio 1 into an image of the window's logical size, which is shrunk smoothly
// onto the window's device pixels; the widgets' own paint events onto the window are dropped.
//
// At fractions above 1, Qt rounds each widget's device position and size apart, and those can
// fall a pixel short of the window's rounded device size: the last device row or column belongs
// to no widget. There the window paints that row and column from the scene's last logical row
// and column before its widgets paint over what they do cover.
//
// In both cases no widget claims to cover its rectangle (Qt::WA_OpaquePaintEvent is cleared):
// Qt would otherwise leave the window's part beneath it unpainted.
class FractionalScale : public QObject {
 public:
  explicit FractionalScale(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QWidget* widget);
  bool needsHelp(qreal ratio) const;
  void stopClaimingOpaque(QWidget* widget);
  void paintWindow(QPaintEvent* event);
  QImage scene(const QRect& area);

  QWidget* window_;
  bool rendering_ = false;
};

}  // namespace shell

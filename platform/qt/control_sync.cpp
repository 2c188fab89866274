#include "control_sync.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "../controls.h"

namespace shell {

namespace {

// Widgets only take ints, and anything beyond this is out of sight on any screen anyway.
constexpr float kFarAway = 1.0e6f;

int toPosition(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::lround(std::clamp(value, -kFarAway, kFarAway)));
}

int toExtent(float value) {
  if (!(value > 0)) return 0;
  return static_cast<int>(std::lround(std::min(value, kFarAway)));
}

}  // namespace

QRect geometryOf(const TControl& control) {
  QRect geometry(toPosition(control.Position.X), toPosition(control.Position.Y),
                 toExtent(control.Width), toExtent(control.Height));
  // Pictures have no widget of their own (the window composes them): a control inside one stands
  // in the nearest widget above it, offset by the pictures between.
  for (const auto* parent = dynamic_cast<const TImage*>(control.Parent()); parent != nullptr;
       parent = dynamic_cast<const TImage*>(parent->Parent())) {
    geometry.translate(toPosition(parent->Position.X), toPosition(parent->Position.Y));
  }
  return geometry;
}

void syncControl(QWidget& widget, const TControl& control, std::string& shownHint) {
  const QRect geometry = geometryOf(control);
  if (widget.geometry() != geometry) widget.setGeometry(geometry);
  if (control.Hint == shownHint) return;
  shownHint = control.Hint;
  const QString hint = QString::fromStdString(control.Hint);
  if (widget.toolTip() != hint) {
    widget.setToolTip(hint);
    if (!hint.isEmpty()) widget.setAccessibleName(hint);
  }
}

}  // namespace shell

#include "control_sync.h"

#include <QWidget>

#include "../controls.h"
#include "../geometry.h"

namespace shell {

QRect geometryOf(const TControl& control) {
  // Pictures have no widget of their own (the window composes them): a control inside one stands
  // in the nearest widget above it, offset by the pictures between. Widgets are in logical
  // units: the edges are those the pictures have at a scale of 1.
  TPosition at = control.Position;
  for (const auto* parent = dynamic_cast<const TImage*>(control.Parent()); parent != nullptr;
       parent = dynamic_cast<const TImage*>(parent->Parent())) {
    at.X += parent->Position.X;
    at.Y += parent->Position.Y;
  }
  const geometry::Rect rect = geometry::deviceRect(at.X, at.Y, control.Width, control.Height, 1);
  return {rect.left, rect.top, rect.width(), rect.height()};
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

#pragma once

#include <QRect>
#include <string>

class QWidget;
class TControl;

namespace shell {

// Where a control's widget stands inside its parent's widget, in logical units (a control inside a
// picture stands in the widget the picture is composed in). Positions far
// outside any screen are held at a distance (a bird sinking for hours); a negative extent (a
// pipe squeezed by a tiny playfield) is drawn as nothing.
QRect geometryOf(const TControl& control);

// Moves and sizes the widget as its control says, and shows its Hint as the tooltip and, where
// it has one, as the name a screen reader gives it; every view's sync() starts with this.
// shownHint is the view's own record of the hint it shows, so that an unchanged one costs a
// comparison and nothing more.
void syncControl(QWidget& widget, const TControl& control, std::string& shownHint);

}  // namespace shell

/*
 * Compares the real window with the form model. expectedGeometry truncates a control's place and
 * size to whole numbers and adds each ancestor's offset. widgetsAwayFromModel walks the form's
 * components in order and checks three things for each control: whole units in the model, the
 * shown rectangle against that expectation, and a label's text. It returns a message for the first
 * mismatch.
 */
#include "shown_window.h"

#include <QLabel>
#include <algorithm>
#include <cmath>

namespace skyhop::test {

std::string describe(const QRect& rect) {
  return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
         std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

QRect expectedGeometry(const TControl& control) {
  // Truncates toward zero, so 12.7 becomes 12 and -0.5 becomes 0; a negative width or height is
  // then clamped to 0.
  const auto whole = [](float value) { return static_cast<int>(value); };
  QRect geometry(whole(control.Position.X), whole(control.Position.Y),
                 std::max(0, whole(control.Width)), std::max(0, whole(control.Height)));
  // The walk stops at the first parent that is not a TControl, so that parent's position adds
  // nothing.
  for (const auto* parent = dynamic_cast<const TControl*>(control.Parent()); parent != nullptr;
       parent = dynamic_cast<const TControl*>(parent->Parent())) {
    geometry.translate(whole(parent->Position.X), whole(parent->Position.Y));
  }
  return geometry;
}

namespace {

bool wholeUnits(const TControl& control) {
  for (float value : {control.Position.X, control.Position.Y, control.Width, control.Height}) {
    // Exact comparison: 3.0 passes and 3.5 fails. NaN also fails, since NaN never equals anything.
    if (value != std::floor(value)) return false;
  }
  return true;
}

}  // namespace

std::string widgetsAwayFromModel(const TForm& form, const shell::FormWindow& window) {
  for (const auto& component : form.Components()) {
    const auto* control = dynamic_cast<const TControl*>(component.get());
    // Components without a place, such as timers, have nothing to compare.
    if (control == nullptr) continue;
    if (!wholeUnits(*control)) return control->Name + " is not at whole units in the model";
    const QWidget* view = window.viewOf(*control);
    const QRect expected = expectedGeometry(*control);
    const QRect shown = window.shownRect(*control);
    // Two empty rectangles match whatever their corners, so 10,10 0x0 against 0,0 0x0 passes.
    if (shown != expected && !(shown.isEmpty() && expected.isEmpty())) {
      return control->Name + " shown at " + describe(shown) + ", model " + describe(expected);
    }
    // Only labels have text to check. A label control whose widget is not a QLabel fails outright.
    if (const auto* label = dynamic_cast<const TLabel*>(control)) {
      const auto* shown = qobject_cast<const QLabel*>(view);
      if (shown == nullptr) return control->Name + " is not shown as a label";
      if (shown->text().toStdString() != label->Text) {
        return control->Name + " shows '" + shown->text().toStdString() + "', model '" +
               label->Text + "'";
      }
    }
  }
  return {};
}

}  // namespace skyhop::test

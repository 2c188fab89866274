#pragma once
// The table of shell behaviours (shell_behaviours.json) as C++ rows, and what the suites that run
// it share in reading a row. The rows themselves come from the header the build writes from the
// JSON file; the structs below declare their fields in the file's order.

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "shell_behaviours_rows.h"

namespace behaviours {

// A key pressed on the game's form: with the focus on the form or on its button, with these
// modifiers held, and auto-repeated this many times after the first key-down before its release;
// the bird must rise by this many flaps.
struct KeyRow {
  std::string name, focus, key;
  std::vector<std::string> modifiers;
  int repeats;
  int flaps;
};

// One step on the controls form: Tab, ShiftTab, or Click on the target at a point of it (in
// the form's client coordinates); then the control named holds the focus ("": no control does).
struct FocusStep {
  std::string action, target;
  std::array<int, 2> at;
  std::string focused;
};
struct FocusRow {
  std::string name;
  std::vector<FocusStep> steps;
};

// Events on the failing form (Click: its button; Tick: one interval of its clock; a letter: that
// key pressed), then the texts its three labels show and the lines reported, in order.
struct FailureRow {
  std::string name;
  std::vector<std::string> events, shown, reports;
};

// A control of the game's form, its hint (tooltip and accessible name), and its role.
struct NameRow {
  std::string control, hint, role;
};

// The up-arrow on a button of the controls form: a polygon in units of a square of this side
// (logical pixels) centred on the button, filled with this colour at this alpha.
struct ArrowRow {
  std::string name, control;
  double side;
  std::vector<std::array<double, 2>> polygon;
  int red, green, blue, alpha;
};

inline const std::vector<KeyRow> keyRows = BEHAVIOURS_KEYS;
inline const std::vector<FocusRow> focusRows = BEHAVIOURS_FOCUS;
inline const std::vector<FailureRow> failureRows = BEHAVIOURS_FAILURES;
inline const std::vector<NameRow> nameRows = BEHAVIOURS_NAMES;
inline const std::vector<ArrowRow> arrowRows = BEHAVIOURS_ARROW;

// Rows print as their names (GoogleTest's test names and failure messages).
inline std::ostream& operator<<(std::ostream& out, const KeyRow& row) { return out << row.name; }
inline std::ostream& operator<<(std::ostream& out, const FocusRow& row) { return out << row.name; }
inline std::ostream& operator<<(std::ostream& out, const FailureRow& row) {
  return out << row.name;
}
inline std::ostream& operator<<(std::ostream& out, const NameRow& row) {
  return out << row.control;
}
inline std::ostream& operator<<(std::ostream& out, const ArrowRow& row) { return out << row.name; }

inline bool holds(const KeyRow& row, const std::string& modifier) {
  return std::find(row.modifiers.begin(), row.modifiers.end(), modifier) != row.modifiers.end();
}

// Where a pixel's centre lies against the arrow: well inside it, well outside, or within
// `margin` pixels of its outline, where antialiasing and each shell's rounding may differ.
enum class ArrowPart { Inside, Outside, Edge };
inline ArrowPart arrowPartAt(const ArrowRow& arrow, double x, double y, double margin = 1.5) {
  // x and y in pixels from the square's centre; the polygon in units of its side.
  bool inside = false;
  double nearest = 1e9;
  const std::size_t count = arrow.polygon.size();
  for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
    const double ax = arrow.polygon[j][0] * arrow.side, ay = arrow.polygon[j][1] * arrow.side;
    const double bx = arrow.polygon[i][0] * arrow.side, by = arrow.polygon[i][1] * arrow.side;
    if ((by > y) != (ay > y) && x < ax + (y - ay) * (bx - ax) / (by - ay)) inside = !inside;
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  if (nearest < margin) return ArrowPart::Edge;
  return inside ? ArrowPart::Inside : ArrowPart::Outside;
}

// A channel of the arrow's colour laid at its alpha over a background channel.
inline double arrowOver(int channel, int alpha, int background) {
  return (channel * alpha + background * (255.0 - alpha)) / 255.0;
}

}  // namespace behaviours

#pragma once

#include <QLabel>

#include "../controls.h"

namespace shell {

// Shows a TLabel's text. Like every label, it never takes the focus.
class LabelView : public QLabel {
 public:
  explicit LabelView(QWidget* parent);

  // Brings the view up to date with its label: geometry and text.
  void sync(const TLabel& label);
};

}  // namespace shell

#pragma once

#include <QLabel>
#include <string>

#include "../controls.h"

namespace shell {

// Shows a TLabel's text. Like every label, it never takes the focus.
class LabelView : public QLabel {
 public:
  explicit LabelView(QWidget* parent);

  // Brings the view up to date with its label: geometry and text.
  void sync(const TLabel& label);

 private:
  // The label's text and hint when last shown, not to convert them again.
  std::string shownText_;
  std::string shownHint_;
};

}  // namespace shell

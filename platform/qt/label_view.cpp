#include "label_view.h"

#include "control_sync.h"

namespace shell {

LabelView::LabelView(QWidget* parent) : QLabel(parent) { setFocusPolicy(Qt::NoFocus); }

void LabelView::sync(const TLabel& label) {
  syncControl(*this, label, shownHint_);
  if (label.Text == shownText_) return;
  shownText_ = label.Text;
  const QString shown = QString::fromStdString(label.Text);
  if (text() != shown) {
    setText(shown);
    // A hinted label's accessible name is its hint, so a screen reader finds its number here.
    if (!label.Hint.empty()) setAccessibleDescription(shown);
  }
}

}  // namespace shell

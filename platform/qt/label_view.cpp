#include "label_view.h"

#include "control_geometry.h"

namespace shell {

LabelView::LabelView(QWidget* parent) : QLabel(parent) { setFocusPolicy(Qt::NoFocus); }

void LabelView::sync(const TLabel& label) {
  syncGeometry(*this, label);
  const QString shown = QString::fromStdString(label.Text);
  if (text() != shown) setText(shown);
  // (A hint, shown as tooltip and read out, would be synced here the same way.)
}

}  // namespace shell

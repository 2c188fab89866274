#include "controls.h"

#include <algorithm>

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
  // Later components may refer to earlier ones (a child to its parent), so free them latest first.
  while (!components_.empty()) components_.pop_back();
}

void TControl::SetParent(TContainer& AParent) {
  parent_ = &AParent;
  AParent.children_.push_back(this);
}

void TContainer::Realign() {
  // The edge-aligned children take their strips from the remaining area in creation order; the
  // client-aligned ones then fill what is left.
  float left = 0;
  const float top = 0;
  const float right = AreaWidth();
  float bottom = AreaHeight();
  for (TControl* child : children_) {
    switch (child->Align) {
      case TAlignLayout::Bottom:
        child->Position = {left, bottom - child->Height};
        child->Width = std::max(0.0f, right - left);
        bottom -= child->Height;
        break;
      case TAlignLayout::Left:
        child->Position = {left, top};
        child->Height = std::max(0.0f, bottom - top);
        left += child->Width;
        break;
      case TAlignLayout::None:
      case TAlignLayout::Client:
        break;
    }
  }
  for (TControl* child : children_) {
    if (child->Align == TAlignLayout::Client) {
      child->Position = {left, top};
      child->Width = std::max(0.0f, right - left);
      child->Height = std::max(0.0f, bottom - top);
    }
  }
  for (TControl* child : children_) child->Realign();
}

void TForm::SetClientSize(int AWidth, int AHeight) {
  ClientWidth = AWidth;
  ClientHeight = AHeight;
  Realign();
}

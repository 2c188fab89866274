#pragma once
// The control model: components owned by their owner, visual controls with positions and sizes
// in logical units, laid out by alignment inside their parent, and the form that holds them.
// Nothing here knows about a window system; each shell (Qt, Win32, the browser) shows the model
// and feeds it events.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "keys.h"

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent =
    std::function<void(TObject* Sender, Word& Key, WideChar& KeyChar, TShiftState Shift)>;

// Owns the components created through it and frees them, latest first, when it is freed.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner) : owner_(AOwner) {}
  ~TComponent() override;

  std::string Name;

  TComponent* Owner() const { return owner_; }
  std::span<const std::unique_ptr<TComponent>> Components() const { return components_; }

  // Creates a component owned by this one.
  template <class T>
  T* CreateComponent() {
    auto component = std::make_unique<T>(this);
    T* created = component.get();
    components_.push_back(std::move(component));
    return created;
  }
  template <class T>
  T* CreateComponent(std::string AName) {
    T* created = CreateComponent<T>();
    TComponent* named = created;
    named->Name = std::move(AName);
    return created;
  }

 protected:
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

struct TPosition {
  float X = 0;
  float Y = 0;
};

// Bottom takes a strip along the bottom, Left one along the left, Client what the others leave.
enum class TAlignLayout { None, Bottom, Left, Client };

class TControl;

// Something controls can sit in: a form's client area or another control. Its children are kept
// in creation order, which is also the drawing order (later ones on top).
class TContainer : public TComponent {
 public:
  using TComponent::TComponent;

  std::span<TControl* const> Children() const { return children_; }

  // Lays the aligned children out inside this container's area, then their own children.
  void Realign();

 protected:
  virtual float AreaWidth() const = 0;
  virtual float AreaHeight() const = 0;

 private:
  friend class TControl;
  std::vector<TControl*> children_;
};

class TControl : public TContainer {
 public:
  using TContainer::TContainer;

  TPosition Position;
  float Width = 0;
  float Height = 0;
  TAlignLayout Align = TAlignLayout::None;
  int TabOrder = -1;
  // What the control is for, in a few words: shown as its tooltip, and the name screen readers
  // announce it by.
  std::string Hint;

  TContainer* Parent() const { return parent_; }
  // Puts the control last among the new parent's children. A control is given its parent once,
  // right after its creation.
  void SetParent(TContainer& AParent);

 protected:
  float AreaWidth() const override { return Width; }
  float AreaHeight() const override { return Height; }

 private:
  TContainer* parent_ = nullptr;
};

// Fit keeps the picture's proportions and centres it; Stretch fills the rectangle exactly.
enum class TImageWrapMode { Fit, Stretch };

class TImage : public TControl {
 public:
  using TControl::TControl;

  // The name of the picture shown, as the shell finds it among the embedded pictures.
  std::string Bitmap;
  TImageWrapMode WrapMode = TImageWrapMode::Fit;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;

  std::string Text;
};

class TButton : public TControl {
 public:
  using TControl::TControl;

  std::string Text;
  std::string StyleLookup;
  TNotifyEvent OnClick;
};

class TTimer : public TComponent {
 public:
  using TComponent::TComponent;

  unsigned Interval = 1000;
  bool Enabled = true;
  TNotifyEvent OnTimer;
};

// A top-level window. Its client area is what its children are laid out in; its outer Width also
// counts the window frame and is kept current by the window system.
class TForm : public TContainer {
 public:
  using TContainer::TContainer;

  std::string Caption;
  int ClientWidth = 0;
  int ClientHeight = 0;
  int Width = 0;
  TKeyEvent OnKeyDown;

  // Takes a new client size from the window system and realigns the children.
  void SetClientSize(int AWidth, int AHeight);

 protected:
  float AreaWidth() const override { return static_cast<float>(ClientWidth); }
  float AreaHeight() const override { return static_cast<float>(ClientHeight); }
};

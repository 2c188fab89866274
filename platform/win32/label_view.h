#pragma once
// Win32: the view of a TLabel, a child window of the form's that shows its part of the frame.

#include <windows.h>

#include <memory>
#include <string>

#include "../controls.h"
#include "accessible.h"
#include "control_sync.h"

namespace shell {

// Shows a TLabel's text, drawn by the form into its frame in the system's message font. It has a
// child window of its own, never focused (nothing gives it the keyboard, and a click on it gives
// it nowhere), so that the label has a tooltip and a place among the window's accessible objects:
// its name is its Hint, and its value the text it shows.
class LabelView {
 public:
  LabelView(HWND form, ViewHost& host);
  ~LabelView();
  LabelView(const LabelView&) = delete;
  LabelView& operator=(const LabelView&) = delete;

  // Brings the view up to date with its label: place, text and hint.
  void sync(const TLabel& label, const SyncContext& context);

  // Draws the text into the form's frame, where part meets it.
  void drawText(HDC frame, HFONT font, const RECT& part) const;

  HWND handle() const { return window_; }
  const RECT& rect() const { return rect_; }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onPaint();

  ViewHost& host_;
  HWND window_ = nullptr;
  RECT rect_ = {};
  std::wstring text_;
  std::string hint_;
  bool synced_ = false;
  std::shared_ptr<AccessibleFacts> facts_ = std::make_shared<AccessibleFacts>();
};

}  // namespace shell

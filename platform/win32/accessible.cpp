#include "accessible.h"

#include <oleacc.h>

#include <atomic>

#include "dpi.h"

namespace shell {

namespace {

// COM, the standard accessible objects and BSTRs are a screen reader's business: their DLLs
// (oleacc, oleaut32, and ole32 where the input methods have not loaded it already) are loaded
// when the first reader asks, not by every start. Looked up by their declared types; null when
// missing.
template <typename Function>
Function* onDemand(Function* /*declared*/, const wchar_t* dll, const char* name) {
  // A function pointer of another type, as GetProcAddress's always is.
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(dpi::systemFunction(dll, name)));
}

// COM on the UI thread, which hands the accessible objects to readers in other processes; started
// once, by the first reader's question (a thread where someone started it already serves as
// well). Should it fail, readers in this process still read; those in others get no objects.
void startCom() {
  static const bool started = [] {
    const auto initialize = onDemand(&::CoInitializeEx, L"ole32.dll", "CoInitializeEx");
    return initialize != nullptr && SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));
  }();
  static_cast<void>(started);
}

bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT giveString(const std::wstring& text, BSTR* result) {
  if (result == nullptr) return E_POINTER;
  static const auto allocate = onDemand(&::SysAllocStringLen, L"oleaut32.dll", "SysAllocStringLen");
  *result = allocate != nullptr ? allocate(text.data(), static_cast<UINT>(text.size())) : nullptr;
  return *result != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Windows' standard client object for the window, with the facts laid over it.
class AccessibleControl final : public IAccessible {
 public:
  AccessibleControl(IAccessible* standard, std::weak_ptr<const AccessibleFacts> facts)
      : standard_(standard), facts_(std::move(facts)) {
    standard_->AddRef();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* wrong) override {
    return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, wrong);
  }

  // IAccessible: the facts for the object itself, the standard answers for everything else.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!isSelf(child)) return standard_->get_accName(child, name);
    const auto facts = facts_.lock();
    if (!facts) return disconnected(name);
    return giveString(facts->name, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!isSelf(child)) return standard_->get_accValue(child, value);
    const auto facts = facts_.lock();
    if (!facts) return disconnected(value);
    if (!facts->hasValue) return standard_->get_accValue(child, value);
    return giveString(facts->value, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!isSelf(child)) return standard_->get_accRole(child, role);
    const auto facts = facts_.lock();
    if (!facts) return RPC_E_DISCONNECTED;
    if (facts->role == 0) return standard_->get_accRole(child, role);
    if (role == nullptr) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = facts->role;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override {
    return standard_->get_accChild(child, dispatch);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~AccessibleControl() { standard_->Release(); }

  static HRESULT disconnected(BSTR* text) {
    if (text != nullptr) *text = nullptr;
    return RPC_E_DISCONNECTED;
  }

  IAccessible* standard_;
  std::weak_ptr<const AccessibleFacts> facts_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

LRESULT answerGetObject(HWND window, WPARAM wParam, LPARAM lParam,
                        const std::shared_ptr<const AccessibleFacts>& facts) {
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
  startCom();
  static const auto createStandard =
      onDemand(&::CreateStdAccessibleObject, L"oleacc.dll", "CreateStdAccessibleObject");
  static const auto handOn = onDemand(&::LresultFromObject, L"oleacc.dll", "LresultFromObject");
  if (createStandard == nullptr || handOn == nullptr) return 0;
  // __uuidof, not IID_IAccessible: oleacc's import library offers that name as a function thunk
  // of the DLL's export, which a static link takes for the GUID's bytes.
  IAccessible* standard = nullptr;
  if (FAILED(createStandard(window, OBJID_CLIENT, __uuidof(IAccessible),
                            reinterpret_cast<void**>(&standard)))) {
    return 0;
  }
  auto* control = new AccessibleControl(standard, facts);
  standard->Release();
  const LRESULT answer = handOn(__uuidof(IAccessible), wParam, control);
  control->Release();  // LresultFromObject keeps what it hands on
  return answer > 0 ? answer : 0;
}

void announceChange(HWND window, DWORD event) {
  NotifyWinEvent(event, window, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace shell

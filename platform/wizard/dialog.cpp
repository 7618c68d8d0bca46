// Dialogs bound to their objects through DWLP_USER.

#include "platform/wizard/dialog.h"

#include <cstddef>
#include <cstdint>

#include "platform/wizard/module.h"

namespace wizard {

namespace {

// A template's words, read little-endian as they are stored.
class CTemplateWords {
 public:
  // An odd trailing byte is dropped: 27 bytes give 13 words. The bytes are not copied, so they
  // must outlive this object.
  CTemplateWords(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_count(size / 2) {}
  size_t Count() const { return m_count; }
  // Does no range check, so callers compare the index with Count() first. Bytes 0x34, 0x12 give
  // 0x1234.
  uint16_t operator[](size_t at) const { return uint16_t(m_bytes[2 * at] | (m_bytes[2 * at + 1] << 8)); }
  // Steps at over a name-or-ordinal field (0; 0xFFFF and an ordinal; or a
  // text ended by 0). False when the field runs past the template.
  bool SkipNameOrOrdinal(size_t& at) const {
    if (at >= m_count) return false;
    if ((*this)[at] == 0xFFFF) {
      // An ordinal field takes exactly two words, so at may end equal to m_count but not beyond
      // it. With 10 words, a marker at 8 leaves at 10 and passes; a marker at 9 gives 11 and
      // fails.
      at += 2;
      return at <= m_count;
    }
    while (at < m_count && (*this)[at] != 0) ++at;
    // The increment steps past the terminating 0, so at is left on the next field. If the loop ran
    // out of words without finding a 0, the comparison fails.
    return at++ < m_count;
  }

 private:
  const uint8_t* m_bytes;
  size_t m_count;
};

// Words before the menu field: DLGTEMPLATEEX (version 1, 0xFFFF, help id,
// extended style, style, item count, x, y, cx, cy) and DLGTEMPLATE (style,
// extended style, item count, x, y, cx, cy).
constexpr size_t kExtendedHeaderWords = 13;
// Style and extended style take two words each, the other five fields one each: 2 + 2 + 5 = 9. The
// extended header adds the version and 0xFFFF words and a two-word help id, which makes 13.
constexpr size_t kPlainHeaderWords = 9;

}  // namespace

bool LoadDialogCaption(HINSTANCE instance, UINT id, std::wstring& caption) {
  // Cleared before any lookup, so each failing return leaves the caller with an empty caption.
  caption.clear();
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  const CTemplateWords words(static_cast<const uint8_t*>(data), SizeofResource(instance, found));
  // In a plain template these two words are the low and high halves of the style, so the pair 1,
  // 0xFFFF tells the formats apart. The count is tested first because operator[] does not check.
  const bool extended = words.Count() >= 2 && words[0] == 1 && words[1] == 0xFFFF;
  size_t at = extended ? kExtendedHeaderWords : kPlainHeaderWords;
  // The menu and window class fields stand between the header and the caption, hence two skips. A
  // header longer than the template is refused before any field is read.
  if (at > words.Count() || !words.SkipNameOrOrdinal(at) || !words.SkipNameOrOrdinal(at)) return false;
  const size_t start = at;
  while (at < words.Count() && words[at] != 0) ++at;
  // A text that reaches the end of the template without its 0 counts as damaged. Nothing has been
  // copied yet, so caption is still empty.
  if (at >= words.Count()) return false;
  for (size_t i = start; i < at; ++i) caption.push_back(wchar_t(words[i]));
  // A template whose caption field is just a 0 gets this far, but reports false like a missing
  // one.
  return !caption.empty();
}

INT_PTR AnswerDialogMessage(HWND dialog, UINT message, bool handled, LRESULT result) {
  switch (message) {
    case WM_INITDIALOG:
      return handled ? INT_PTR(result) : TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return handled ? INT_PTR(result) : FALSE;
    default:
      if (!handled) return FALSE;
      // Stored just before returning, because other messages handled by the same dialog in between
      // could overwrite the field. TRUE then tells the system to take the answer from there.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

CDialogImpl::~CDialogImpl() {
  if (IsWindow()) {
    HWND window = m_hWnd;
    // The binding is cut before the window is destroyed. The derived part of the object is already
    // gone here, so RouteMessage must find null for the messages of destruction. As a result
    // OnFinalMessage does not run on this path.
    SetWindowLongPtrW(window, DWLP_USER, 0);
    m_hWnd = nullptr;
    ::DestroyWindow(window);
  }
}

INT_PTR CDialogImpl::DoModal(HWND parent, LPARAM initParam) {
  if (m_hWnd) return -1;
  // Kept in the object because the dialog's single creation parameter carries the object pointer;
  // DialogProc puts this value back into lParam at WM_INITDIALOG.
  m_initParam = initParam;
  return DialogBoxParamW(GetModule().GetResourceInstance(), MAKEINTRESOURCEW(m_templateId), parent, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND CDialogImpl::Create(HWND parent, LPARAM initParam) {
  if (m_hWnd) return nullptr;
  m_initParam = initParam;
  return CreateDialogParamW(GetModule().GetResourceInstance(), MAKEINTRESOURCEW(m_templateId), parent,
                            DialogProc, reinterpret_cast<LPARAM>(this));
}

bool CDialogBase::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

bool CDialogBase::ProcessUnhandledMessage(UINT, WPARAM, LPARAM, LRESULT&) {
  return false;
}

void CDialogBase::OnFinalMessage(HWND) {}

INT_PTR CDialogBase::RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, CDialogBase* bind) {
  CDialogBase* object = nullptr;
  if (message == WM_INITDIALOG) {
    object = bind;
    if (!object) return FALSE;
    // Binding comes before the handlers run, so messages sent to the dialog while it handles
    // WM_INITDIALOG already find the object.
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(object));
    object->m_hWnd = window;
  } else {
    object = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, or after the binding was cut
    // have no object and get the default treatment.
    if (!object) return FALSE;
  }
  LRESULT result = 0;
  bool handled = object->ProcessWindowMessage(window, message, wParam, lParam, result);
  if (!handled) handled = object->ProcessUnhandledMessage(message, wParam, lParam, result);
  if (message == WM_NCDESTROY) {
    // The handlers have already seen WM_NCDESTROY. The object is unbound before OnFinalMessage, so
    // the override finds m_hWnd null and gets the old handle as its argument. The object is not
    // touched after that call.
    SetWindowLongPtrW(window, DWLP_USER, 0);
    object->m_hWnd = nullptr;
    object->OnFinalMessage(window);
    return FALSE;
  }
  return AnswerDialogMessage(window, message, handled, result);
}

INT_PTR CALLBACK CDialogImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialogImpl* object = nullptr;
  if (message == WM_INITDIALOG) {
    // lParam is the object; its own parameter goes on in its place.
    object = reinterpret_cast<CDialogImpl*>(lParam);
    if (object) lParam = object->m_initParam;
  }
  return RouteMessage(window, message, wParam, lParam, object);
}

}  // namespace wizard

// The setup's resources, texts and message boxes.

#include "setup/win32/setup_resources.h"

#include <cstring>

#include "foundation/sys/codepage.h"
#include "foundation/sys/win32/wide.h"
#include "foundation/win32/ui_hooks.h"
#include "platform/wizard/module.h"
#include "setup/file_ids.h"
#include "setup/setup_state.h"

namespace {

// Reads the setup's embedded files and strings, translates texts and shows them in windows and
// message boxes. FindFileResource gives a pointer straight into the loaded module;
// LoadFileResource and ExtractFileResource copy from it before handing anything on.
// LoadSetupString and TranslateSetupText share the one localizer that GetSetupLocalizer creates on
// first use.
constexpr wchar_t kFileResourceType[] = L"FILE";

// The bytes of FILE resource id inside the resource instance; false when
// it is missing.
bool FindFileResource(uint32_t id, const uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  // MAKEINTRESOURCEW keeps only the low 16 bits, so without this check 0x10001 would find resource
  // 1.
  if (id > 0xFFFF) return false;
  HINSTANCE instance = wizard::GetModule().GetResourceInstance();
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), kFileResourceType);
  if (!resource) return false;
  HGLOBAL loaded = LoadResource(instance, resource);
  const DWORD length = SizeofResource(instance, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // Missing bytes are a failure only when the resource has a length; an empty one is found, with
  // size 0.
  if (!bytes && length) return false;
  *data = static_cast<const uint8_t*>(bytes);
  *size = length;
  return true;
}

}  // namespace

CQorLocalizerWTL& GetSetupLocalizer() {
  static CQorLocalizerWTL localizer;
  return localizer;
}

bool LoadFileResource(uint32_t id, std::vector<uint8_t>& bytes, bool keepMark) {
  bytes.clear();
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!FindFileResource(id, &data, &size)) return false;
  // Only a real mark is dropped: a text without one keeps its first
  // character.
  if (!keepMark && !IsAnsiTextFile(id) && size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // The bytes FF FE 41 00 become 41 00; the size check before this keeps the subtraction from
    // wrapping.
    data += 2;
    size -= 2;
  }
  bytes.assign(data, data + size);
  return true;
}

bool HasFileResource(uint32_t id) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  return FindFileResource(id, &data, &size);
}

bool ExtractFileResource(uint32_t id, const std::wstring& path, PackageFixUp fixUp) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!FindFileResource(id, &data, &size)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // Resource memory is mapped read-only, so fixUp edits this copy in place and cannot change its
  // size.
  std::vector<uint8_t> copy(data, data + size);
  if (fixUp) fixUp(copy.data(), copy.size());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = copy.empty() || (WriteFile(file, copy.data(), DWORD(copy.size()), &written, nullptr) &&
                                      written == copy.size());
  // A short write without an error of its own is a full disk.
  DWORD error = whole ? ERROR_SUCCESS : (GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_DISK_FULL);
  // The file was opened without sharing, so it must be closed before DeleteFileW below can remove
  // it.
  const bool closed = CloseHandle(file) != FALSE;
  if (whole && closed) return true;
  // Reached with ERROR_SUCCESS only when the write was whole and closing failed, so the reason is
  // that of CloseHandle.
  if (error == ERROR_SUCCESS) error = GetLastError();
  DeleteFileW(path.c_str());
  // Set last, because DeleteFileW may replace the thread's last error and the caller should find
  // the reason of the failed write.
  SetLastError(error);
  return false;
}

std::wstring GetSetupTempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // A length above MAX_PATH is the size the buffer would have needed, not a path. The fallback
  // also ends in a backslash, so callers can append a name directly.
  if (length == 0 || length > MAX_PATH) return L".\\";
  const DWORD attributes = GetFileAttributesW(buffer);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return L".\\";
  return std::wstring(buffer, length);
}

std::u16string LoadSetupString(UINT id) {
  const std::u16string english = Utf16(wizard::GetModule().LoadString(id));
  // An id without a string stays empty and is not passed to the localizer.
  if (english.empty()) return english;
  return TranslateSetupText(english.c_str());
}

const char16_t* TranslateSetupText(const char16_t* text) {
  return GetSetupLocalizer().TranslateText(text);
}

void SetTextFromFileResource(uint32_t id, HWND window) {
  std::vector<uint8_t> bytes;
  if (!LoadFileResource(id, bytes, false)) return;
  std::u16string text;
  if (IsAnsiTextFile(id)) {
    text = JyxAnsiToUtf16(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else {
    // An odd last byte is dropped: 7 bytes give 3 characters.
    text.resize(bytes.size() / 2);
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
  }
  // A NUL inside the text ends it, as the window would.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  SetWindowTextW(window, W(text.c_str()));
}

int ShowSetupMessage(HWND owner, const std::u16string& text, UINT flags) {
  return ShowMessageBox(owner, CString(text.c_str()), CString(GetSetupState().config.ProductName.c_str()), flags);
}

std::u16string Utf16(const std::wstring& text) {
  // The cast relies on wchar_t having 16 bits, as on Windows. Passing the size keeps any NUL
  // inside the text.
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

#pragma once
// Reading the setup's own resources: FILE resources into memory or out to
// a file, string-table texts through the localizer, texts from FILE
// resources into windows, and the setup's message boxes. Every resource
// comes from the wizard module's resource instance.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/win32/localizer.h"

// The setup's localizer, a plain global of its own (not the desktop
// programs' singleton, and not the one LoadLocalizedString uses): empty until
// start-up loads a language; read-only afterwards, so any thread may
// translate.
CQorLocalizerWTL& GetSetupLocalizer();

// FILE resource id into bytes (replaced). Unless keepMark is set or the id
// is one of the 8-bit texts (112, 113), a leading UTF-16 byte-order mark
// (FF FE) is dropped. False, with bytes empty, when the resource is missing
// or its id does not fit 16 bits.
bool LoadFileResource(uint32_t id, std::vector<uint8_t>& bytes, bool keepMark);

// Whether the build carries FILE resource id.
bool HasFileResource(uint32_t id);

// Applied to a package's bytes before they are written (or null).
using PackageFixUp = void (*)(uint8_t* bytes, size_t size);

// Writes FILE resource id to path (created or truncated, not shared while
// written), fixUp applied to the copy first when given. False when the
// resource is missing or the file cannot be written whole; a file that was
// begun is then deleted again, so no partial file is left, and the
// thread's last error is the system's reason (ERROR_RESOURCE_NAME_NOT_FOUND
// for a missing resource).
bool ExtractFileResource(uint32_t id, const std::wstring& path, PackageFixUp fixUp);

// The user's temporary folder as GetTempPathW gives it (with a final
// backslash), or ".\" when that folder does not exist.
std::wstring GetSetupTempFolder();

// The string-table text of id, translated by the setup's localizer; empty
// for a missing id.
std::u16string LoadSetupString(UINT id);
// text translated by the setup's localizer (TranslateText: the
// translation, else the text after a BEL, else the text). Points into the
// localizer's data or into text.
const char16_t* TranslateSetupText(const char16_t* text);

// Sets window's text from FILE resource id: the 8-bit texts (112, 113) in
// the ANSI code page, every other one as UTF-16 (its mark dropped, an odd
// last byte ignored). Nothing when the resource is missing.
void SetTextFromFileResource(uint32_t id, HWND window);

// A message box with the product name as its caption; its result.
int ShowSetupMessage(HWND owner, const std::u16string& text, UINT flags);

// A wide text of the window framework as ours (the same units, copied).
std::u16string Utf16(const std::wstring& text);

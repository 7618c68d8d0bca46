#pragma once
// The registry-editor file (".reg", "Windows Registry Editor Version 5.00",
// UTF-16LE with a byte-order mark): the text of one value, and the export of
// a key with its subtree.
//
// A .reg file is read line by line and imported as it stands, so nothing
// taken from the archive may start a line of its own: string data holding
// CR or LF is written as hex(1) bytes, and a key whose name or a value
// whose name holds CR or LF cannot be written at all; it is left out (with
// its subtree) and the export reports a failure. Values of a key whose path
// is empty would stand under no key header; they are left out the same way.

#include <cstdint>

#include "archive/stream.h"
#include "content/registry/reg_tree.h"
#include "foundation/string.h"

class CUnpacker;

// The temporary name of a .reg export in the folder of its target.
inline constexpr const char16_t* kRegExportTempName = u"temp_0B7D2E94C1A64F58A3E6D19F72C8B540.reg";

// A backslash before every backslash and double quote; empty when memory
// runs out.
CString EscapeRegString(const CString& text);

// One value as a .reg line without its CR LF: "@=" or "\"<escaped
// name>\"=", then the data: a quoted string for type 1 of even size whose
// only zero unit (if any) is the last and that holds no CR or LF;
// "dword:%08x" for type 4 of 4 bytes; else hex bytes with the prefix
// "hex:" (type 3) or "hex(<type>):", 25 bytes per continuation line. data is
// read only within size. Empty when memory runs out (a value line is never
// empty otherwise).
CString FormatRegValue(uint32_t type, const uint8_t* data, uint32_t size, const CString& name);

// True when a key or value name can be written into a .reg file.
bool IsRegWritableName(const CString& name);

// Writes the characters of text (no terminating zero) as UTF-16LE through
// WriteFiltered. True when all were written.
bool WriteStreamText(CJyxStream* stream, const CString& text);
// The same for length units at text.
bool WriteStreamText(CJyxStream* stream, const char16_t* text, size_t length);

// Writes the key and, depth first, every key below it: the header
// "[<full path>]" of each key with a non-empty path and its values, one per
// line, each block after an empty line. The unpacker's cancel event is
// looked at before every key. False on a failed write, a set cancel event,
// memory running out for the key's path (each stops the walk), or when a key or value had to be left out (the walk
// goes on without it).
bool WriteRegKey(CUnpacker& unpacker, CJyxStream* stream, const CRegTree::CNode& key);
// The same; *stopped says whether a failed write, the cancel event or memory ended
// the walk early (false when only keys or values were left out).
bool WriteRegKey(CUnpacker& unpacker, CJyxStream* stream, const CRegTree::CNode& key, bool* stopped);

// Writes the byte-order mark, the header line and the key of keyPath (found
// with FindPath on the root) with its subtree to fileName, through a
// temporary file beside it (kRegExportTempName) that replaces fileName once
// the walk has gone to its end. True only when the file could be created,
// the key exists, everything was written and the file closed and moved into
// place. A missing key (the header alone) or left-out keys still give the
// file, with false. A failed write or close, a cancel or a failed move
// leave no file of the export and an existing fileName untouched.
bool ExportRegFile(CUnpacker& unpacker, const CRegTree& tree, const CString& keyPath, const char16_t* fileName);

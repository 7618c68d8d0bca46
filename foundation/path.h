#pragma once
// Helpers on backslash-separated path texts. Every comparison of path text
// ignores case (JyxStrNICmp). A null path counts as empty. A CString may be
// passed for any const char16_t* argument.
//
// Drive roots: "C:\" keeps its backslash. RemoveBackslash leaves it as it is,
// and SplitPath of "C:\file" gives the folder "C:\", so that a folder from
// these helpers always names the folder itself ("C:" alone would mean the
// current folder of drive C).

#include "foundation/string.h"

// True when path lies in folder: path starts with folder and either the two
// are equal (only when allowEqual is set), or folder ends with a backslash,
// or path has a backslash right after the folder part. A path whose part
// below the folder holds a ".." component is not under it ("\a\..\b" does not
// lie in "\a"). False for a null or empty folder and for a shorter path.
bool IsPathUnder(const char16_t* path, const char16_t* folder, bool allowEqual);

// The path with a backslash appended unless it already ends with one; an
// empty path gives a lone backslash.
CString AddBackslash(const char16_t* path);

// The path without its final backslash, only when it is longer than one
// character and is not a drive root: "\" and "C:\" stay as they are.
CString RemoveBackslash(const char16_t* path);

// Splits at the last backslash: folder = RemoveBackslash of the part up to
// and including it ("\file" gives "\", "C:\file" gives "C:\"), name = the
// part after it. Without a backslash folder is empty and name the whole path.
void SplitPath(const char16_t* path, CString& folder, CString& name);

// path relative to base: a final backslash of base is ignored; L is the base
// length after that. When path begins with those L characters: equal length
// gives an empty result, a backslash at position L gives the rest from that
// backslash on ("C:\a\b" against "C:\a" gives "\b"), anything else gives the
// path unchanged. So do a path that does not begin with base, a shorter path
// and an empty base.
CString MakeRelativePath(const char16_t* path, const char16_t* base);

// Moves path from below oldBase to below newBase. When path lies in oldBase
// (IsPathUnder with equal paths allowed, so a ".." below the base refuses it
// too), out = newBase joined with the relative rest by exactly one backslash,
// or newBase itself for path equal to oldBase, and the result is true.
// Otherwise out is empty and the result is false: a path outside the base is
// never glued onto the new one.
bool RebasePath(const char16_t* path, const char16_t* oldBase, const char16_t* newBase, CString& out);

// The number of backslash-separated parts: 0 for an empty path; one leading
// backslash is skipped and a final backslash adds no part ("\a\b" and "a\b\"
// give 2, "\" gives 0, "a\\b" gives 3: an empty part between two
// backslashes counts).
int CountPathComponents(const char16_t* path);

// The first part of path: out is emptied; one leading backslash is skipped;
// false when nothing is left, else out = the text up to the next backslash or
// the end (empty for "\\a") and true.
bool GetFirstPathComponent(const char16_t* path, CString& out);

// Splits off the extension: when the last dot comes after the last
// backslash, extension = the text from that dot on (dot included) and name =
// the text before it; otherwise extension is empty and name the whole path.
void SplitFileExtension(const char16_t* path, CString& name, CString& extension);

// Generic readers and writers of DWORD and string values under the machine or
// the user root. Each call opens its key, does one read or write and closes
// it again: nothing is cached and no handle outlives a call. Keys a writer
// creates get the class string "NXClass".
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"
#include "platform/core/registry.h"

// Reads up to 4 bytes of the value (any type) into *out; false when the key or
// value is missing.
bool RegReadDword(HKEY root, const char *keyPath, const char *valueName, DWORD *out);
// As RegReadDword; on failure *out = def and the result is false.
bool RegReadDwordDefault(HKEY root, const char *keyPath, const char *valueName, DWORD *out, DWORD def);
// Creates or opens the key and stores a REG_DWORD.
bool RegWriteDword(HKEY root, const char *keyPath, const char *valueName, DWORD value);
// *out = def first when def is given; then the value's text (up to its first
// NUL, whatever its length); false when the key or value is missing.
bool RegReadString(HKEY root, const char *keyPath, const char *valueName, CString *out, const char *def);
// Creates or opens the key and stores a REG_SZ of the text without its NUL.
bool RegWriteString(HKEY root, const char *keyPath, const char *valueName, const char *text);
// A write of the person's own settings (HKEY_CURRENT_USER) that failed in
// this process (a read-only or full folder) is told when the person ends the
// program: in a box, or on standard error when a signal ended it. Once.
void RegTellUnwrittenUserSettings();

bool RegReadDwordHKLM(const char *keyPath, const char *valueName, DWORD *out);
bool RegReadDwordHKCU(const char *keyPath, const char *valueName, DWORD *out);
bool RegReadDwordDefaultHKLM(const char *keyPath, const char *valueName, DWORD *out, DWORD def);
bool RegReadDwordDefaultHKCU(const char *keyPath, const char *valueName, DWORD *out, DWORD def);
bool RegWriteDwordHKLM(const char *keyPath, const char *valueName, DWORD value);
bool RegWriteDwordHKCU(const char *keyPath, const char *valueName, DWORD value);
bool RegReadStringHKLM(const char *keyPath, const char *valueName, CString *out, const char *def);
bool RegReadStringHKCU(const char *keyPath, const char *valueName, CString *out, const char *def);
bool RegWriteStringHKLM(const char *keyPath, const char *valueName, const char *text);
bool RegWriteStringHKCU(const char *keyPath, const char *valueName, const char *text);

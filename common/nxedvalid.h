// Field checks of the editor's resource and interface dialogs, used inside a
// DoDataExchange while saving: a failed check shows its message (warning
// icon), puts the focus on the field and fails the exchange.
#pragma once

#include "platform/core/basetypes.h"

class CNxDataExchange;
class CString;
struct nx_regexp;

// The resource pattern unescaped, its wildcards made a regular expression,
// compiled; null when it does not compile. Release with free().
nx_regexp *CompileUrlPattern(const char *pattern);
void DDV_UrlPattern(CNxDataExchange *nx, const char *pattern, UINT messageId, int control);
// Fails when the text holds a letter A to Z.
void DDV_NoUpperCase(CNxDataExchange *nx, const char *text, UINT messageId, int control);
// A text with a backslash must be confirmed (Yes/No); No fails the exchange.
void DDV_ConfirmBackslash(CNxDataExchange *nx, const char *text, UINT questionId);
// Asks (Yes/No) whether to keep a mask whose one-bits are not all before
// its zero-bits: false when the person wants to change it.
bool CheckNetmask(const char *mask);
// When the network address has bits the mask leaves out, offers the address on the mask's boundary (Yes/No): true
// with `suggested` set when the user takes it; false with `suggested` empty
// when there was nothing to offer; false with it set when the user said No.
bool OfferNetworkAddressOnMask(const char *address, const char *mask, CString *suggested);

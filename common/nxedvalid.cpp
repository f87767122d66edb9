/*
 * Most of these checks run while a dialog saves: a bad value moves to its control, shows a message
 * and fails the exchange, which ends the caller's save. The address and mask checks take no
 * exchange; they ask the person and return the answer for the caller to act on.
 */
#include "common/nxedvalid.h"

#include <cstdlib>
#include <cstring>

#include "common/isitem.h"
#include "common/nxx.h"
#include "nxu/regexp.h"
#include "nxu/wild.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"

namespace {

bool saving(CNxDataExchange *nx) { return nx && nx->dx && nx->dx->m_bSaveAndValidate; }

// Fail does not return, so callers need no return after this; the control must be prepared before
// it.
[[noreturn]] void failAt(CNxDataExchange *nx, UINT messageId, int control) {
  nx->dx->PrepareEditCtrl(control);
  AfxMessageBox(messageId, MB_OK | MB_ICONEXCLAMATION);
  nx->dx->Fail();
}

}  // namespace

// The pattern is unescaped, turned from wild cards into a regular expression and compiled. Each
// intermediate string is freed here, and null from any step gives null; the caller must free the
// result.
nx_regexp *CompileUrlPattern(const char *pattern) {
  char *unescaped = unescape_pattern(pattern, 0);
  if (!unescaped)
    return nullptr;
  char *expression = wildcard_to_regexp(unescaped);
  free(unescaped);
  if (!expression)
    return nullptr;
  nx_regexp *compiled = nx_regcomp(expression);
  free(expression);
  return compiled;
}

void DDV_UrlPattern(CNxDataExchange *nx, const char *pattern, UINT messageId, int control) {
  if (!saving(nx))
    return;
  // Compiled just to learn whether it is valid, then thrown away.
  nx_regexp *compiled = CompileUrlPattern(pattern);
  if (compiled) {
    free(compiled);
    return;
  }
  failAt(nx, messageId, control);
}

void DDV_NoUpperCase(CNxDataExchange *nx, const char *text, UINT messageId, int control) {
  if (!saving(nx) || !text)
    return;
  // Tests the letters A to Z alone; accented capitals pass.
  for (const char *p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z')
      failAt(nx, messageId, control);
}

void DDV_ConfirmBackslash(CNxDataExchange *nx, const char *text, UINT questionId) {
  if (!saving(nx) || !text || !strchr(text, '\\'))
    return;
  if (AfxMessageBox(questionId, MB_YESNO | MB_ICONQUESTION) == IDNO)
    nx->dx->Fail();
}

// True means the person accepted the suggestion. The text in suggested remains after a No as well,
// so callers must go by the result.
bool OfferNetworkAddressOnMask(const char *address, const char *mask, CString *suggested) {
  suggested->Empty();
  int parts[4] = {}, bits[4] = {};
  if (!address || !mask || !ParseIPv4(address, parts) || !ParseIPv4(mask, bits))
    return false;
  bool outside = false;
  for (int i = 0; i < 4; ++i)
    outside = outside || (parts[i] & ~bits[i]) != 0;
  if (!outside)
    return false;
  suggested->Format("%d.%d.%d.%d", parts[0] & bits[0], parts[1] & bits[1], parts[2] & bits[2], parts[3] & bits[3]);
  CString question;
  AfxLoadString(135, question);
  question += "\"" + *suggested + "\"\n\nDo you want to accept the suggested IP address?";
  return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CheckNetmask(const char *mask) {
  int parts[4];
  // A missing or unparsable mask passes without a question.
  if (!mask || !ParseIPv4(mask, parts))
    return true;
  uint32_t bits = (uint32_t(parts[0]) << 24) | (uint32_t(parts[1]) << 16) | (uint32_t(parts[2]) << 8) |
                  uint32_t(parts[3]);
  // Contiguous ones from the top: the inverted mask plus one is a power of two (or zero).
  uint32_t inverted = ~bits;
  // Such a mask may be meant, so it can be kept; but the person gets a way
  // back to the field instead of having it stored unasked.
  if ((inverted & (inverted + 1)) != 0)
    return AfxMessageBox("Warning: Net Mask is invalid\n\nDo you want to keep it?", MB_YESNO | MB_ICONEXCLAMATION) ==
           IDYES;
  return true;
}

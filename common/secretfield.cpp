/*
 * Carries secrets between dialog fields, NxSecret objects and attribute sets. Both reading
 * functions go through a stack buffer that they wipe before returning, on failure as well as on
 * success.
 */
#include "common/secretfield.h"

#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "platform/qt/secretfield.h"
#include "platform/qt/window.h"

int NxTakeSecretFromField(CWnd *dialog, int id, NxSecret &out)
{
  CWnd *field = dialog ? dialog->GetDlgItem(id) : nullptr;
  char text[NxSecret::kMax + 1];
  int length = field ? NxTakeSecretField(field, text, sizeof text) : -1;
  if (length < 0) {
    // Empties out, so that an older secret cannot pass for the field's value.
    out.Clear();
    nxwipe(text, sizeof text);
    return 0;
  }
  int kept = out.Set(text, size_t(length));
  nxwipe(text, sizeof text);
  return kept;
}

bool NxSecretFieldIsEmpty(CWnd *dialog, int id)
{
  CWnd *field = dialog ? dialog->GetDlgItem(id) : nullptr;
  // A missing dialog or field counts as empty.
  return !field || NxSecretFieldLength(field) <= 0;
}

int NxReadSecretFromField(CWnd *dialog, int id, NxSecret &out)
{
  CWnd *field = dialog ? dialog->GetDlgItem(id) : nullptr;
  char text[NxSecret::kMax + 1];
  int length = field ? NxReadSecretField(field, text, sizeof text) : -1;
  int kept = length < 0 ? 0 : out.Set(text, size_t(length));
  if (length < 0)
    out.Clear();
  nxwipe(text, sizeof text);
  return kept;
}

void NxShowSecretInField(CWnd *dialog, int id, const char *text)
{
  if (CWnd *field = dialog ? dialog->GetDlgItem(id) : nullptr)
    NxSetSecretField(field, text);
}

void NxSetSecretAttr(NxSet *set, const char *key, const char *text, size_t length)
{
  // A null argument leaves the set unchanged; an empty text is not null and goes on to be set.
  if (!set || !key || !text)
    return;
  set->Set(NxAtom(key), new NxSet(NxAtom::Secret(text, length)));
}

#include "common/secretfield.h"

#include "nxcrypto/nxwipe.h"
#include "platform/qt/secretfield.h"
#include "platform/qt/window.h"

int NxTakeSecretFromField(CWnd *dialog, int id, NxSecret &out)
{
  CWnd *field = dialog ? dialog->GetDlgItem(id) : nullptr;
  char text[NxSecret::kMax + 1];
  int length = field ? NxTakeSecretField(field, text, sizeof text) : -1;
  if (length < 0) {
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
  return !field || NxSecretFieldLength(field) <= 0;
}

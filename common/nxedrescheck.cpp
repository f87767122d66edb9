#include "common/nxedrescheck.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"

void CheckFtpMethodSelected(NxSet *set, CDataExchange *dx)
{
  if (!dx || !dx->m_bSaveAndValidate)
    return;
  const char *methods = set ? GetAttrString(set, NxAtom("method_val")) : "";
  if (*methods && std::strcmp(methods, "0") != 0)
    return;
  AfxMessageBox(186, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

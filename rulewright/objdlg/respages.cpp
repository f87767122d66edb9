/*
 * Shared steps of the resource pages. A page's DoDataExchange hands its CNxDataExchange to the
 * Exchange helpers, which tie controls to attributes of the set being edited; the same call loads
 * or saves, depending on m_bSaveAndValidate. Menus and the server list come from the object store,
 * and a missing store is passed on as null. A failed check goes through FailAt, which does not
 * return, so nothing after it in the page's exchange runs.
 */
#include "objdlg/respages.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwresres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"

IMPLEMENT_DYNAMIC(CResPage, CNxPropertyPage)

CResPage::CResPage(UINT templateId) : CNxPropertyPage(templateId), m_policy(RW_RESOURCE_PERMISSION, 0) {}

bool CResPage::TakeOkMark(CDataExchange *dx)
{
  if (!dx->m_bSaveAndValidate || !okPressed)
    return false;
  okPressed = 0;
  return true;
}

void CResPage::ApplyPolicy()
{
  m_policy.dialog = this;
  m_policy.Apply();
}

void CResPage::EnableControls(const int *ids, int count, bool enable)
{
  for (int i = 0; i < count; ++i)
    if (CWnd *control = GetDlgItem(ids[i]))
      control->EnableWindow(enable);
}

void CResPage::ExchangeIdentity(CNxDataExchange &x, int name, int comment, int color)
{
  x.DDX_ObjectName(name, 1, nullptr, 0);
  x.DDX_Comments(comment);
  x.DDX_Color(color, m_colorCombo);
}

void CResPage::ExchangeTrack(CNxDataExchange &x, int firstRadio, const char *menu)
{
  static const char *const kTracks[] = {"", "Exception Log", "Exception Alert"};
  x.DDX_RadioChoice(firstRadio, "except_track", kTracks, 3, RwResourceMenu(menu), -1);
}

// Reads av_setting from the set and not from the radios, so a caller must exchange those radios
// first; otherwise the check judges the previous choice.
void CResPage::ExchangeCvpServer(CNxDataExchange &x, int combo, NxSet *settings)
{
  DDX_Control(x.dx, combo, m_cvpCombo);
  CNxObjectStore *store = GetObjectStore();
  x.DDX_ObjectChoice(combo, "av_server", store ? store->GetCategory(NXCAT_SERVERS) : nullptr, nullptr,
                     "type = 'cvp'", NXX_REFERENCE, 0, nullptr, 0);
  if (!x.dx->m_bSaveAndValidate || x.GetItemObject(combo, -1))
    return;
  if (strcasecmp(GetAttrString(settings, NxAtom("av_setting")), "none") != 0)
    FailAt(x.dx, combo, IDS_NO_CVP_SERVER, false);
}

void CResPage::FollowCvpNone(int combo, int noneRadio)
{
  if (CWnd *box = GetDlgItem(combo))
    box->EnableWindow(IsDlgButtonChecked(noneRadio) ? FALSE : TRUE);
}

// The control is prepared before Fail because Fail leaves by an exception, and the focus then goes
// to the control prepared last.
void CResPage::FailAt(CDataExchange *dx, int control, UINT messageId, bool edit)
{
  if (edit)
    dx->PrepareEditCtrl(control);
  else
    dx->PrepareCtrl(control);
  AfxMessageBox(messageId, MB_OK | MB_ICONWARNING);
  dx->Fail();
}

NxSet *RwResourceMenu(const char *name)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup ? setup->Find(NxAtom(name)) : nullptr;
}

bool RwListHas(NxSet *set, const char *listKey, const char *name)
{
  NxSet *list = set ? set->Find(NxAtom(listKey)) : nullptr;
  return list && nxobj_list_find_nocase(list, name);
}

// Counting stops at the first "}": "{a, b}" gives 2, "{a}" gives 1, plain "a" gives 0 and "{a, b"
// gives -1.
int RwBraceItemCount(const char *text)
{
  if (!text)
    return 0;
  while (*text == ' ' || *text == '\t')
    ++text;
  if (*text != '{')
    return 0;
  int count = 0;
  for (const char *p = text + 1; *p; ++p) {
    if (*p == ',')
      ++count;
    else if (*p == '}')
      return count + 1;
  }
  return -1;
}

#include "common/nxwriteperm.h"

#include <algorithm>

#include "common/storeaccess.h"
#include "platform/qt/windowholds.h"

IMPLEMENT_DYNAMIC(CWritePermissionPolicy, CObject)

CWritePermissionPolicy::CWritePermissionPolicy(unsigned required_, int inverted_)
    : required(required_), inverted(inverted_)
{
}

CWritePermissionPolicy::~CWritePermissionPolicy() = default;

namespace {

// Whether w holds one of the listed controls (a group box holds the
// controls laid out in it): disabling it would disable them too.
bool HoldsListed(const CWritePermissionPolicy *policy, HWND w)
{
  for (HWND listed : policy->controls)
    if (NxWindowHolds(w, listed))
      return true;
  return false;
}

BOOL ApplyToWindow(HWND w, LPARAM lParam)
{
  auto *policy = reinterpret_cast<CWritePermissionPolicy *>(lParam);
  bool listed = std::find(policy->controls.begin(), policy->controls.end(), w) != policy->controls.end();
  CWnd *wnd = CWnd::FromHandle(w);
  if (!wnd)
    return TRUE;
  if (listed == (policy->inverted != 0) && !(policy->inverted == 0 && HoldsListed(policy, w)))
    wnd->EnableWindow(FALSE);
  auto relabel = policy->relabels.find(w);
  if (relabel != policy->relabels.end()) {
    CString text;
    if (text.LoadString(relabel->second))
      wnd->SetWindowText(text);
  }
  return TRUE;
}

}  // namespace

void CWritePermissionPolicy::Apply()
{
  unsigned granted = NxGetStoreAccess().permissions();
  if ((granted & required) == required)
    return;
  if (dialog && dialog->m_hWnd)
    EnumChildWindows(dialog->m_hWnd, ApplyToWindow, LPARAM(this));
}

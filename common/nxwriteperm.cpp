#include "common/nxwriteperm.h"

#include <algorithm>

#include "common/storeaccess.h"

IMPLEMENT_DYNAMIC(CWritePermissionPolicy, CObject)

CWritePermissionPolicy::CWritePermissionPolicy(unsigned required_, int inverted_)
    : required(required_), inverted(inverted_)
{
}

CWritePermissionPolicy::~CWritePermissionPolicy() = default;

namespace {

BOOL ApplyToWindow(HWND w, LPARAM lParam)
{
  auto *policy = reinterpret_cast<CWritePermissionPolicy *>(lParam);
  bool listed = std::find(policy->controls.begin(), policy->controls.end(), w) != policy->controls.end();
  CWnd *wnd = CWnd::FromHandle(w);
  if (!wnd)
    return TRUE;
  if (listed == (policy->inverted != 0))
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

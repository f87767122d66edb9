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

bool IsParentOf(HWND w, HWND child)
{
  CWnd *wnd = child ? CWnd::FromHandle(child) : nullptr;
  for (CWnd *up = wnd ? wnd->GetParent() : nullptr; up; up = up->GetParent())
    if (up->m_hWnd == w)
      return true;
  return false;
}

// Whether w draws one of the listed controls inside it without being its
// parent (a group box holds the controls laid out in it): disabling w would
// disable them too. A parent that is disabled (a pane) takes its controls
// with it, as the person sees them.
bool HoldsListed(const CWritePermissionPolicy *policy, HWND w)
{
  for (HWND listed : policy->controls)
    if (NxWindowHolds(w, listed) && !IsParentOf(w, listed))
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

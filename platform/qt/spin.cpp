// The animation control and the up-down control.
#include "platform/qt/ctlinternal.h"

// Open and Play report failure whatever they are given, while Stop and Close report success.
BOOL CAnimateCtrl::Open(const char *) { return FALSE; }
BOOL CAnimateCtrl::Play(UINT, UINT, UINT) { return FALSE; }
BOOL CAnimateCtrl::Stop() { return TRUE; }
BOOL CAnimateCtrl::Close() { return TRUE; }

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
  // Each bound is cut to 16 bits, the upper one in the low word.
  SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(upper), WORD(lower))));
}

void CSpinButtonCtrl::GetRange(int &lower, int &upper) const
{
  lower = m_hWnd ? m_hWnd->spinLow : 0;
  upper = m_hWnd ? m_hWnd->spinHigh : 0;
}

int CSpinButtonCtrl::SetPos(int pos)
{
  int old = GetPos();
  // The bounds may be reversed, so they are sorted first, as std::clamp requires.
  if (m_hWnd)
    m_hWnd->spinPos = std::clamp(pos, std::min(m_hWnd->spinLow, m_hWnd->spinHigh), std::max(m_hWnd->spinLow, m_hWnd->spinHigh));
  return old;
}

int CSpinButtonCtrl::GetPos() const { return m_hWnd ? m_hWnd->spinPos : 0; }

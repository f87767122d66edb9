// The animation control: no clip decoder is built in.
#include "platform/qt/ctlinternal.h"

BOOL CAnimateCtrl::Open(const char *) { return FALSE; }
BOOL CAnimateCtrl::Play(UINT, UINT, UINT) { return FALSE; }
BOOL CAnimateCtrl::Stop() { return TRUE; }
BOOL CAnimateCtrl::Close() { return TRUE; }

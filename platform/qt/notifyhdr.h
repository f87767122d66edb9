// The header every WM_NOTIFY carries, shared by the controls that send
// notifications and the message maps that take them (ON_NOTIFY).
#pragma once

#include "platform/core/basetypes.h"

struct NxWindowRec;
typedef NxWindowRec *HWND;

enum : UINT { WM_NOTIFY = 0x004E };

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR *LPNMHDR;

// The WM_NOTIFY channel: common controls tell their parent what happened with
// a WM_NOTIFY message whose lParam points to a header (NMHDR), often the
// start of a larger structure of the notification's own.
#pragma once

#include "platform/core/basetypes.h"

struct NxWindowRec;

enum : UINT { WM_NOTIFY = 0x004E };

struct NMHDR {
  NxWindowRec *hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR *LPNMHDR;

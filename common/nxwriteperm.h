// The write permission a dialog needs. A user who lacks it may open every
// dialog but must not change anything: the policy names the permission bits
// the dialog needs and, when the user lacks any of them, disables the
// dialog's controls (all but the listed ones, or only the listed ones when
// inverted) and gives some controls another text ("&Edit..." becomes "&View").
// The owner (a dialog, page or sheet) fills the public members directly.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/qt/window.h"

class CWritePermissionPolicy : public CObject {
  DECLARE_DYNAMIC(CWritePermissionPolicy)
public:
  CWritePermissionPolicy(unsigned required, int inverted);
  ~CWritePermissionPolicy() override;

  // Disables and relabels when the store's permission bits lack any required
  // bit; never enables anything, so it may run after every reload.
  void Apply();

  unsigned required;
  // 0: the listed controls stay enabled; non-zero: only they are disabled.
  int inverted;
  std::vector<HWND> controls;
  // Control -> string id of the text it shows without the permission.
  std::unordered_map<HWND, WORD> relabels;
  CWnd *dialog = nullptr;
};

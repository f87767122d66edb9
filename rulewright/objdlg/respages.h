// What the pages of the URI, SMTP and FTP resource sheets share: the write
// permission they require, the OK mark, the exception-track menus of the
// setup set and the content-vectoring (CVP) server group.
#pragma once

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxDataExchange;
class CNxObjectCategory;

// Editing resources needs this permission bit.
constexpr unsigned RW_RESOURCE_PERMISSION = 0x40000;

class CResPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CResPage)
public:
  explicit CResPage(UINT templateId);

protected:
  // True once when OK was pressed on this page; the mark is cleared, so a
  // failed OK does not leave it behind for a later page switch.
  bool TakeOkMark(CDataExchange *dx);
  void ApplyPolicy();
  void EnableControls(const int *ids, int count, bool enable);
  // Name (a letter first, unique in the store), comment and colour.
  void ExchangeIdentity(CNxDataExchange &x, int name, int comment, int color);
  // The exception track as the entry of the setup set's menu of that name.
  void ExchangeTrack(CNxDataExchange &x, int firstRadio, const char *menu);
  // The CVP server combo over the store's CVP servers (a reference), and,
  // when saving, a server required unless `av_setting` of the set is "none".
  void ExchangeCvpServer(CNxDataExchange &x, int combo, NxSet *settings);
  // The combo follows the None radio: disabled while it is checked.
  void FollowCvpNone(int combo, int noneRadio);
  // Shows the message (warning icon), focuses the control and fails.
  [[noreturn]] void FailAt(CDataExchange *dx, int control, UINT messageId, bool edit = true);

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;
  CNxObjCombobox m_cvpCombo;
};

// The setup set's list of that name, or null.
NxSet *RwResourceMenu(const char *name);
// Whether the list attribute has an element of that name (case ignored).
bool RwListHas(NxSet *set, const char *listKey, const char *name);
// The item count of a pattern that may be a brace list "{a, b}": 0 when it
// does not start with "{" (after blanks), -1 when the closing "}" is
// missing, else the number of "," and the closing "}" up to it.
int RwBraceItemCount(const char *text);

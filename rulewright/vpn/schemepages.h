// The pages of the encryption schemes an Encrypt action offers (NXZ, IKE,
// manual IPsec, SKIP), each the one page of its scheme object's sheet. Each
// names the peer gateway the rule's traffic may be encrypted with.
#pragma once

#include <string>
#include <vector>

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class NxSet;

// The NXZ methods a combo offers: one row per method the encryption-method
// set lists, in order (its display text the method string of its position,
// or the entry's own text past the third), then "Any".
struct NxzMethodRow {
  std::string value;
  std::string text;
};
std::vector<NxzMethodRow> RwNxzMethodTable();
// Loads the combo from the attribute (the first row when no row's value
// matches, letter case ignored) or saves the value of the row whose text the
// combo shows (the shown text when none has it).
void RwExchangeNxzMethod(CDataExchange *dx, CWnd *page, int combo, NxSet *set, const char *attr,
                         const std::vector<NxzMethodRow> &rows);

class CEncNXZObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CEncNXZObjDlgGeneral)
public:
  CEncNXZObjDlgGeneral();
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;

private:
  CNxObjCombobox m_gateway;
};

class CEncISAKMPObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CEncISAKMPObjDlgGeneral)
public:
  CEncISAKMPObjDlgGeneral();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnTransformClicked();
  void OnEncryptionChanged();

  CWritePermissionPolicy m_policy;

private:
  void EnableByTransform();
  CNxObjCombobox m_gateway;
  DECLARE_MESSAGE_MAP()
};

class CEncManualIPsecObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CEncManualIPsecObjDlgGeneral)
public:
  CEncManualIPsecObjDlgGeneral();
  void DoDataExchange(CDataExchange *dx) override;

  // Objects-database write, as its sister pages (the sheet's OK needs it too).
  CWritePermissionPolicy m_policy;

private:
  CNxObjCombobox m_gateway;
  CNxObjCombobox m_spi;
};

class CEncSKIPObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CEncSKIPObjDlgGeneral)
public:
  CEncSKIPObjDlgGeneral();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOptionClicked();

  CWritePermissionPolicy m_policy;

private:
  void EnableByOptions();
  CNxObjCombobox m_gateway;
  DECLARE_MESSAGE_MAP()
};

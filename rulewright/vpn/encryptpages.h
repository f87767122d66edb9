// The pages of the Encrypt and Client Encrypt actions. The Encrypt page lists
// one scheme object per scheme the installation offers; every scheme object
// shares the page's set (the sheet's copy of the action), so a scheme sheet
// confirmed with OK writes into that copy, and only the Encrypt sheet's OK
// hands the copy to the action.
#pragma once

#include <vector>

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;
class NxSet;
struct EncryptionSchemeRow;

class CEncryptionPropDlg : public CNxPropertyPage {
  DECLARE_DYNAMIC(CEncryptionPropDlg)
public:
  CEncryptionPropDlg();
  // Frees scheme objects that neither OK nor Cancel took.
  ~CEncryptionPropDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Before the sheet opens (the page bound to the copy): one scheme object
  // per offered scheme the method set still defines, sharing the page's set.
  void CreateSchemeObjects();
  // After OK: from every scheme object whose set is not target itself, the
  // attributes whose text differs from or is missing in target; then the
  // objects go.
  void ApplySchemeSettings(NxSet *target);
  // After Cancel.
  void DeleteSchemeObjects();
  // Checks the selected scheme and hides the protocol diagnostics for IKE.
  void UpdateDiagnosticsVisibility();
  void OnEditScheme();

  int GetSchemeCount() const { return int(m_schemes.size()); }
  CNxObject *GetScheme(int i) const { return m_schemes[size_t(i)]; }

  CWritePermissionPolicy m_policy;

private:
  void FillList();
  CNxObject *SelectedObject();
  // The first row of the table whose class the object is of, or null.
  static const EncryptionSchemeRow *RowOf(CNxObject *object, const EncryptionSchemeRow *rows, int count);

  CNxObjSelectListbox m_list;
  std::vector<CNxObject *> m_schemes;
  int m_filled = 0;
  DECLARE_MESSAGE_MAP()
};

class CUserEncryptObjDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserEncryptObjDlgGeneral)
public:
  CUserEncryptObjDlgGeneral();
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
};

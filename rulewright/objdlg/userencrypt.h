// The Encryption page of the user and template sheet: the client encryption
// methods (NXZ and IKE) that the server offers, checked when the user's
// `userc` set uses them, and the track of a successful authentication.
#pragma once

#include <memory>
#include <vector>

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;
class CNxEncryptClientObj;

class CUserObjDlgEncryption : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjDlgEncryption)
public:
  CUserObjDlgEncryption();
  ~CUserObjDlgEncryption() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // A method's check changed: its attributes go into `userc` or out of it.
  LRESULT OnCheckClicked(WPARAM wParam, LPARAM lParam);
  // Opens the current method's properties when it is checked.
  void OnEdit();

  // The user (or template) edited; its set is the sheet's copy.
  CNxObject *m_user = nullptr;
  CNxObjSelectListbox m_list;
  CWritePermissionPolicy m_policy;

private:
  // One per method the server offers; each shares the user's `userc` set.
  std::vector<std::unique_ptr<CNxEncryptClientObj>> m_methods;
  DECLARE_MESSAGE_MAP()
};

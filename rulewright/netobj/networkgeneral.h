// The General page of a network's sheet: name, address and net mask, comment,
// colour, location and broadcast. Saving checks that the address lies on the
// mask's boundary and offers the address that does.
#pragma once

#include "common/nxcolor.h"
#include "common/nxwriteperm.h"
#include "netobj/hostgeneral.h"

class CNxObjectCategory;
class CPropertyPage;

class CNetworkNetObjDlgGeneralTab : public CNetObjGeneralPage {
  DECLARE_DYNAMIC(CNetworkNetObjDlgGeneralTab)
public:
  explicit CNetworkNetObjDlgGeneralTab(CNxObjectCategory *category);
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  // Asks the server (or this machine) for the network of the page's name:
  // the answer "address/mask" fills both fields.
  void OnGetAddress();

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;

private:
  // The save's own checks: the mask's shape, then the address against it.
  void CheckAddressAgainstMask(CDataExchange *dx);

  CNxObjectCategory *m_category;
  DECLARE_MESSAGE_MAP()
};

// The page the network editor shows first (the editor owns and deletes it).
CPropertyPage *RwNewNetworkGeneralPage(CNxObjectCategory *category);

// The pages of a manual IPsec key (an SPI key object): the SPI page of its
// "Manual IPSEC" sheet, which edits the SPI, the IPsec options and the keys
// (derived by the server from a seed, or typed in as hex), and the plain
// General page that the program can make by its class name.
//
// The keys (`seed`, `cryptkey`, `authkey`) are secrets: they live in the
// key's set and in this page's edits only, and go nowhere else (no message,
// no list, no log).
#pragma once

#include "common/nxcolor.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxEncManualIPSECOptionsDlg : public CNxPropertyPage {
  DECLARE_DYNAMIC(CNxEncManualIPSECOptionsDlg)
public:
  CNxEncManualIPSECOptionsDlg();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Enables the controls by the options and the key mode.
  void UpdateControls();
  void OnEspClicked();
  void OnAhClicked();
  void OnKeyModeClicked();
  void OnCryptAlgChanged();
  void OnAuthAlgChanged();
  void OnGenerate();

private:
  bool Checked(int id) const;
  // A non-empty SPI text gets its "0x" (an upper-case "0X" is made lower case).
  void PrefixSpi();

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_color;
  DECLARE_MESSAGE_MAP()
};

class CNxEncManualIPSECGeneralDlg : public CNxPropertyPage {
  DECLARE_DYNCREATE(CNxEncManualIPSECGeneralDlg)
public:
  CNxEncManualIPSECGeneralDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

private:
  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_color;
};

// Prefixes an SPI text as the page does: "0x" in front unless it has it;
// "0X" becomes "0x". The empty text stays empty.
CString RwPrefixSpiText(const char *text);

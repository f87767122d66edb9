// The keys manager of the Manage menu: the object manager over the store's
// keys category (manual IPsec keys), whose New offers an SPI key.
#pragma once

#include "rules/addobjdlg.h"

class CKeysManagerDlg : public CGuardedObjDialog {
public:
  CKeysManagerDlg(CWnd *owner, CNxObjectCategory *keys, CNxObjectCategory *queries, CWnd *parent);
  // New > Spi: a new SPI key through its sheet, stored on OK (servers of
  // release 3 on; older ones are told the feature is missing).
  void OnNewSpi();

protected:
  DECLARE_MESSAGE_MAP()
};

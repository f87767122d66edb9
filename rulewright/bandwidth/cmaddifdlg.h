// Add Interface in the compression form: the interfaces offered are those
// under active compression in a direction (the bandwidth form offers those
// under bandwidth control); the labels still show the bandwidth rates.
#pragma once

#include "bandwidth/addifdlg.h"

class CCMAddInterfaceDlg : public CAddInterfaceDlg {
public:
  using CAddInterfaceDlg::CAddInterfaceDlg;

  int AddObjectInterfaces(CNxObject *gateway) override { return AddModuleInterfaces(gateway); }
  // The rows of one gateway (module): its name, then each interface with an
  // active direction and its In and Out rows that the cell does not hold
  // yet; an interface without a uid gets one. How many interfaces were listed.
  int AddModuleInterfaces(CNxObject *module);
};

// Makes the compression grid's Install On column open this form.
void RwInstallCompressionAddInterface();

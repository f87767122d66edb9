/*
 * Reuses the bandwidth dialog's row builder with the "slc" prefix, and registers a factory through
 * which the base class can supply this form.
 */
#include "bandwidth/cmaddifdlg.h"

int CCMAddInterfaceDlg::AddModuleInterfaces(CNxObject *module) { return AddInterfacesActiveBy(module, "slc"); }

void RwInstallCompressionAddInterface() {
  CAddInterfaceDlg::SetCompressionForm([](CRuleCell *cell, const char *filter, int offerAll,
                                          CWnd *parent) -> CAddInterfaceDlg * {
    return new CCMAddInterfaceDlg(cell, filter, offerAll, parent);
  });
}

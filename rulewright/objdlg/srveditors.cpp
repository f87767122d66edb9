/*
 * Opens the property sheet of a protocol service over a copy of its set and puts the copy into the
 * service only after OK. Each small editor function builds its page on the stack and hands it to
 * RwEditService, which makes the copy, runs the sheet and compares the result. The page therefore
 * outlives the modal run. Registration ties the functions to the runtime classes of the services.
 */
#include "objdlg/srveditors.h"

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/nxsrvobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "objdlg/srvpages.h"
#include "objdlg/res/rwsrvres.h"
#include "rules/editcopy.h"

namespace {

// The category the page is made for: the service's own, else the store's
// table of its kind (an object being edited is out of its category).
CNxObjectCategory *PageCategory(CNxObject *object, int table)
{
  if (object->GetCategory())
    return object->GetCategory();
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(table) : nullptr;
}

int EditTcp(CNxObject *object, int, int)
{
  CTcpSrvGeneralPage page(PageCategory(object, NXCAT_SERVOBJ), object);
  return RwEditService(object, IDS_TCP_SERVICE_PROPERTIES, page);
}

int EditUdp(CNxObject *object, int, int)
{
  CUdpSrvGeneralPage page(PageCategory(object, NXCAT_SERVOBJ));
  return RwEditService(object, IDS_UDP_SERVICE_PROPERTIES, page);
}

int EditRpc(CNxObject *object, int, int)
{
  CRpcSrvGeneralPage page(PageCategory(object, NXCAT_SERVOBJ));
  return RwEditService(object, IDS_RPC_SERVICE_PROPERTIES, page);
}

int EditPortsRange(CNxObject *object, int, int)
{
  CPortsRangeSrvGeneralPage page(PageCategory(object, NXCAT_SERVOBJ_ADTR));
  return RwEditService(object, IDS_PORT_RANGE_PROPERTIES, page);
}

int EditCompoundTcp(CNxObject *object, int, int)
{
  CCompoundServiceGeneralTab page(PageCategory(object, NXCAT_SERVOBJ), object);
  return RwEditService(object, IDS_COMPOUND_TCP_PROPERTIES, page);
}

int EditIcmp(CNxObject *object, int, int)
{
  // Shares its page class with EditOther and differs only in the caption; the page itself
  // recognises ICMP by the type in the set.
  COtherSrvGeneralPage page(PageCategory(object, NXCAT_SERVOBJ));
  return RwEditService(object, IDS_ICMP_SERVICE_PROPERTIES, page);
}

int EditOther(CNxObject *object, int, int)
{
  COtherSrvGeneralPage page(PageCategory(object, NXCAT_SERVOBJ));
  return RwEditService(object, IDS_OTHER_SERVICE_PROPERTIES, page);
}

// These records last for the whole run, so the addresses given to NxRegisterObjectEditor stay
// valid.
const NxObjectEditor kTcpEditor = {EditTcp, nullptr};
const NxObjectEditor kUdpEditor = {EditUdp, nullptr};
const NxObjectEditor kRpcEditor = {EditRpc, nullptr};
const NxObjectEditor kPortsRangeEditor = {EditPortsRange, nullptr};
const NxObjectEditor kCompoundTcpEditor = {EditCompoundTcp, nullptr};
const NxObjectEditor kIcmpEditor = {EditIcmp, nullptr};
const NxObjectEditor kOtherEditor = {EditOther, nullptr};

}  // namespace

int RwEditService(CNxObject *object, UINT captionId, CNxPropertyPage &page)
{
  if (!object || !object->GetSet())
    return 2;
  NxSet *copy = RwCopyObjectSet(object);
  RwAddServiceResources();
  CNxPropertySheet sheet(captionId, nullptr, 0, RW_SERVICE_PERMISSION);
  sheet.set = copy;
  // The page needs the copy before the sheet runs, because without a set its data exchange binds
  // nothing.
  page.set = copy;
  page.keepsStored = RwEditsStoredObject(object);
  sheet.AddPage(&page);
  // On a false result the copy is already dropped, so nothing after this point may use it.
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  // Compare before assigning: afterwards the object holds the copy itself and no difference could
  // be found. Changing just the port from 80 to 8080 gives 1, yet the new port is still assigned.
  int differs = object->DiffersFrom(copy);
  object->AssignSet(copy);
  return differs ? 0 : 1;
}

void RwRegisterServiceEditors()
{
  RwAddServiceResources();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxTCPsrvObj), &kTcpEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUDPsrvObj), &kUdpEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxRPCsrvObj), &kRpcEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxPortsRangeSrvObj), &kPortsRangeEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxCompTCPsrvObj), &kCompoundTcpEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxICMPsrvObj), &kIcmpEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxOtherSrvObj), &kOtherEditor);
}

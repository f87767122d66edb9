/*
 * Lets the user pair a service with a resource of the type that the service's protocol calls for.
 * The compound object holds the current choice: the selection handlers write to it at once, and
 * the fill functions read it back to rebuild the lists. Services therefore come first, and
 * changing one clears the resource. Since the compound changes while the dialog is open,
 * RwEditServiceWithResource remembers the original pair and puts it back unless the dialog ends
 * with OK.
 */
#include "objdlg/srvwithres.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxresobj.h"
#include "common/nxsrvobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwsrvwithres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editobject.h"

namespace {

constexpr unsigned kReadWrite = 0x40000;

// Protocol type of a service -> the resource type a security server checks in it.
struct ResourceRow {
  const char *protocol;
  const char *resource;
};
// Row 0 has a special role: it is the only protocol offered for traffic control, and both
// ResourceTypeFor and OffersService refer to it by index. Keep the URI row first.
const ResourceRow kRows[] = {{"URI spec", "uri"}, {"SMTP spec", "smtp"}, {"FTP spec", "ftp"}};

// A missing service or set gives an empty text, so callers can test the first character.
const char *ProtocolOf(CNxObject *service)
{
  return service && service->GetSet() ? GetRefName(service->GetSet(), "res_type") : "";
}

// Stored policies write the type in either case ("URI", "uri"), and the
// store picks classes ignoring it: so does the offer.
bool SameType(const char *a, const char *b) { return a && b && !strcasecmp(a, b); }

const NxObjectEditor kEditor = {RwEditServiceWithResource, nullptr};

}  // namespace

BEGIN_MESSAGE_MAP(CServiceWithResourceDlg, CDialog)
  ON_LBN_SELCHANGE(IDC_SWR_SERVICES, OnSelectService)
  ON_CBN_SELCHANGE(IDC_SWR_RESOURCES, OnSelectResource)
  ON_BN_CLICKED(IDC_SWR_EDIT_SERVICE, OnEditService)
  ON_BN_CLICKED(IDC_SWR_EDIT_RESOURCE, OnEditResource)
END_MESSAGE_MAP()

CServiceWithResourceDlg::CServiceWithResourceDlg(CNxCompoundSrvObj *compound, int trafficControl, CWnd *parent)
    : CDialog(IDD_SERVICE_WITH_RESOURCE, parent), m_compound(compound), m_trafficControl(trafficControl ? 1 : 0),
      m_policy(kReadWrite, 1)
{
  // Done in the constructor so that the resources are there before DoModal creates the window.
  RwAddServiceWithResourceResources();
}

void CServiceWithResourceDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SWR_SERVICES, m_services);
  DDX_Control(dx, IDC_SWR_RESOURCES, m_resources);
}

BOOL CServiceWithResourceDlg::OnInitDialog()
{
  // Without the right to write nothing is disabled: the pair is the rule's,
  // and the objects open read-only, so the buttons say View.
  m_policy.dialog = this;
  // The new labels are keyed by window handle, so they can be entered only once the buttons exist,
  // and must be in place before Apply uses them.
  for (int id : {IDC_SWR_EDIT_SERVICE, IDC_SWR_EDIT_RESOURCE})
    if (CWnd *button = GetDlgItem(id))
      m_policy.relabels[button->m_hWnd] = WORD(IDS_SWR_VIEW);
  // The base call attaches the two list members to their controls through DoDataExchange; filling
  // them earlier would have no window to work on.
  BOOL result = CDialog::OnInitDialog();
  m_policy.Apply();
  FillServices();
  FillResources();
  m_changed = 0;
  return result;
}

// A service with "URI spec" gives "uri", or "etm-uri" under traffic control. "SMTP spec" gives
// "smtp", but null under traffic control. The pointer comparison is enough because row refers to
// an element of kRows itself.
const char *CServiceWithResourceDlg::ResourceTypeFor(CNxObject *service) const
{
  const char *protocol = ProtocolOf(service);
  for (const ResourceRow &row : kRows)
    if (SameType(protocol, row.protocol))
      return m_trafficControl ? (row.resource == kRows[0].resource ? "etm-uri" : nullptr) : row.resource;
  return nullptr;
}

// Outside traffic control any non-empty protocol type is enough, even one without a row in kRows.
// Such a service can be chosen, but ResourceTypeFor returns null for it and its resource list
// stays empty.
bool CServiceWithResourceDlg::OffersService(CNxObject *service) const
{
  const char *protocol = ProtocolOf(service);
  if (!protocol || !*protocol)
    return false;
  return !m_trafficControl || SameType(protocol, kRows[0].protocol);
}

// Rebuilds the list from the store and selects the compound's service, not the row selected
// before. Without a store only the current service can appear.
void CServiceWithResourceDlg::FillServices()
{
  m_services.ResetContent();
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *services = store ? store->GetCategory(NXCAT_SERVOBJ) : nullptr;
  CNxObject *current = m_compound ? m_compound->GetService() : nullptr;
  bool listedCurrent = false;
  for (POSITION pos = services ? services->GetStartPosition() : nullptr; pos;) {
    CNxObject *service = nullptr;
    services->GetNextObject(pos, service);
    if (!service || !OffersService(service))
      continue;
    m_services.AddObject(service);
    listedCurrent = listedCurrent || service == current;
  }
  // The service being edited is out of its category for that time.
  if (current && !listedCurrent && OffersService(current))
    m_services.AddObject(current);
  m_services.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  int index = current ? m_services.FindObject(current) : -1;
  m_services.SetCurSel(index);
  if (CWnd *edit = GetDlgItem(IDC_SWR_EDIT_SERVICE))
    edit->EnableWindow(current ? TRUE : FALSE);
}

// Rebuilds the resource list for the compound's service and may also change the compound, when its
// resource no longer fits. Call it after every change of the service or of an object shown here.
void CServiceWithResourceDlg::FillResources()
{
  m_resources.ResetContent();
  m_resources.SetCurSel(-1);
  CNxObject *service = m_compound ? m_compound->GetService() : nullptr;
  CNxObject *current = m_compound ? m_compound->GetResource() : nullptr;
  for (int id : {IDC_SWR_RESOURCES, IDC_SWR_RESOURCE_GROUP})
    if (CWnd *control = GetDlgItem(id))
      control->EnableWindow(service ? TRUE : FALSE);
  // A null type leaves the category null too, so the loop below is skipped and the list stays
  // empty.
  const char *type = service ? ResourceTypeFor(service) : nullptr;
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *resources = store && type ? store->GetCategory(NXCAT_RESOURCES) : nullptr;
  bool listedCurrent = false;
  auto offered = [&](CNxObject *resource) {
    const char *own = resource->GetSet() ? GetAttrString(resource->GetSet(), "type") : "";
    if (SameType(own, type))
      return true;
    CString member;
    // A group is judged by the type of its members. For "ftp", a group whose members are FTP
    // resources is offered and one of SMTP resources is not.
    return SameType(own, "group") && GetResourceType(resource, member) && SameType(member, type);
  };
  for (POSITION pos = resources ? resources->GetStartPosition() : nullptr; pos;) {
    CNxObject *resource = nullptr;
    resources->GetNextObject(pos, resource);
    if (!resource || !offered(resource))
      continue;
    int index = m_resources.AddString(resource->GetName());
    // The row comes from AddString, as sorting may place the name anywhere. The handlers later
    // read the object back from this pointer.
    m_resources.SetItemDataPtr(index, resource);
    listedCurrent = listedCurrent || resource == current;
  }
  // The current resource may be missing from its category, as the service can be. It is added only
  // if it passes the same test as the others.
  if (current && type && !listedCurrent && offered(current)) {
    int index = m_resources.AddString(current->GetName());
    m_resources.SetItemDataPtr(index, current);
  }
  m_resources.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  m_resources.FitDroppedWidth();
  int chosen = current ? m_resources.FindObject(current) : -1;
  // A resource the service no longer takes (its protocol changed in the
  // inner editor) is no choice any more: the pair would not hold.
  if (current && chosen < 0) {
    // The compound cannot be null here, because current was taken from it. Clearing the resource
    // makes OnOK ask for a new one.
    m_compound->SetResource(nullptr);
    current = nullptr;
  }
  m_resources.SetCurSel(chosen);
  if (CWnd *edit = GetDlgItem(IDC_SWR_EDIT_RESOURCE))
    edit->EnableWindow(current ? TRUE : FALSE);
  m_resources.Invalidate(TRUE);
  m_resources.UpdateWindow();
}

void CServiceWithResourceDlg::OnSelectService()
{
  int index = m_services.GetCurSel();
  CNxObject *service = index >= 0 ? static_cast<CNxObject *>(m_services.GetItemDataPtr(index)) : nullptr;
  if (!m_compound || !service)
    return;
  m_compound->SetService(service);
  if (CWnd *edit = GetDlgItem(IDC_SWR_EDIT_SERVICE))
    edit->EnableWindow(TRUE);
  // The old resource goes even when the new service takes the same type. It must be cleared before
  // FillResources, which would otherwise select it again.
  m_compound->SetResource(nullptr);
  FillResources();
}

// With no row selected the compound's resource becomes null, so the dialog and the pair stay in
// step.
void CServiceWithResourceDlg::OnSelectResource()
{
  int index = m_resources.GetCurSel();
  CNxObject *resource = index >= 0 ? static_cast<CNxObject *>(m_resources.GetItemDataPtr(index)) : nullptr;
  if (m_compound)
    m_compound->SetResource(resource);
  if (CWnd *edit = GetDlgItem(IDC_SWR_EDIT_RESOURCE))
    edit->EnableWindow(index >= 0 ? TRUE : FALSE);
}

int CServiceWithResourceDlg::EditListed(CNxObject *object)
{
  // A negative result means that no editor ran. 0 records a changed name or colour and returns 1;
  // 2, a cancelled edit, also returns 1 but leaves m_changed alone.
  int result = object ? RwEditInnerObject(object, this, RW_INNER_MARK_STORE) : -1;
  if (result < 0)
    return 0;
  if (result == 0)
    m_changed = 1;
  return 1;
}

void CServiceWithResourceDlg::OnEditService()
{
  int index = m_services.GetCurSel();
  CNxObject *service = index >= 0 ? static_cast<CNxObject *>(m_services.GetItemDataPtr(index)) : nullptr;
  if (!service || !EditListed(service))
    return;
  // A service whose protocol type went to None takes no resource any more.
  if (m_compound && m_compound->GetService() == service && !*ProtocolOf(service))
    m_compound->SetService(nullptr);
  // The edit may have changed the name, colour or protocol type, so both lists are rebuilt. If the
  // service was just removed, FillResources finds no type and drops the resource as well.
  FillServices();
  FillResources();
}

void CServiceWithResourceDlg::OnEditResource()
{
  int index = m_resources.GetCurSel();
  CNxObject *resource = index >= 0 ? static_cast<CNxObject *>(m_resources.GetItemDataPtr(index)) : nullptr;
  if (!resource || !EditListed(resource))
    return;
  // Editing a resource does not affect which services are offered, so the service list is left
  // alone.
  FillResources();
}

// Each refusal returns without closing the dialog. The comparison with the owner comes last
// because it needs both sides of the pair. Nothing is copied on success: the compound already
// holds the choice.
void CServiceWithResourceDlg::OnOK()
{
  if (!m_compound || !m_compound->GetService()) {
    AfxMessageBox(IDS_SWR_SERVICE_MISSING, MB_OK | MB_ICONWARNING);
    return;
  }
  if (!m_compound->GetResource()) {
    AfxMessageBox(IDS_SWR_RESOURCE_MISSING, MB_OK | MB_ICONWARNING);
    return;
  }
  if (m_compound->OwnerHoldsEqual()) {
    AfxMessageBox(IDS_SWR_ALREADY_USED, MB_OK | MB_ICONWARNING);
    return;
  }
  EndDialog(IDOK);
}

int RwEditServiceWithResource(CNxObject *object, int, int)
{
  CNxCompoundSrvObj *compound = DYNAMIC_DOWNCAST(CNxCompoundSrvObj, object);
  if (!compound)
    return 2;
  int trafficControl = compound->IsTrafficControl();
  // An existing resource decides the mode by its class and overrides the compound's own flag, so
  // that the resource it already has can be listed.
  if (CNxObject *resource = compound->GetResource())
    trafficControl = resource->IsKindOf(RUNTIME_CLASS(CNxETMUriResObj)) ? 1 : 0;
  // Taken before the dialog opens, since its handlers overwrite both sides of the compound
  // directly.
  CNxObject *service = compound->GetService();
  CNxObject *resource = compound->GetResource();
  CServiceWithResourceDlg dialog(compound, trafficControl, nullptr);
  if (dialog.DoModal() == IDOK)
    return 0;
  compound->SetService(service);
  compound->SetResource(resource);
  // Restoring the pair does not undo inner edits, so a changed name or colour is still reported
  // after Cancel. The test uses the original pair: if either side was null, the result is 2
  // whatever was edited.
  return dialog.HasChanged() && service && resource ? 0 : 2;
}

void RwRegisterServiceWithResourceEditor()
{
  RwAddServiceWithResourceResources();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxCompoundSrvObj), &kEditor);
}

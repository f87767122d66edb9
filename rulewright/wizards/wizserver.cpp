/*
 * Pages that tie a server to its host, or a resource to its CVP server, through a reference in the
 * working set. The first page stores "true" or "false" in _exists_host or _exists_cvp and, for
 * "false", runs the referenced object's own wizard from OnWizardNext. The next page reads that
 * attribute to show or hide its combo box, and a hidden combo box is left out of saving so that
 * the reference made by the nested wizard survives. The RADIUS page adds its own host check and a
 * secret, and the FTP page adds the methods.
 */
#include "wizards/wizserver.h"

#include <cstring>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxedrescheck.h"
#include "common/nxsrvrobj.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "wizards/res/rwwizres.h"
#include "wizards/wizactions.h"

namespace {

// The order follows the radio buttons: the first, "exists", stores "true" and the second stores
// "false". ShowIfAttr on the following page reads the result.
const char *const kTrueFalse[] = {"true", "false"};
const char kHostQuery[] = "type = 'host' | type = 'gateway'";

CNxObjectCategory *Category(int index)
{
  // Null when there is no object store, so callers must accept a null category. Referenced then
  // finds nothing, and the RADIUS check has nothing to compare.
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

// The object that attr of set refers to, in category; null when none.
CNxObject *Referenced(NxSet *set, const char *attr, CNxObjectCategory *category)
{
  // A missing set, a missing category and an empty reference all end in null, so callers need one
  // test only.
  const char *ref = set && category ? GetRefName(set, NxAtom(attr)) : nullptr;
  return ref && *ref ? category->Lookup(ref) : nullptr;
}

// Whether the page shows a control.
bool Shown(CWnd *page, int id)
{
  CWnd *control = page->GetDlgItem(id);
  return control && control->IsWindowVisible();
}

}  // namespace

LRESULT RwDefineReferencedObjectFirst(CNxWizardPage *page, const char *attr, int radio,
                                      CNxObjectCategory *category, int hostMode)
{
  // The radio is read from the control itself, so the answer is the one on screen at this moment.
  if (page->IsDlgButtonChecked(radio) == BST_CHECKED)
    return 0;
  CNxObject *object = Referenced(page->m_working, attr, category);
  // The nested wizard edits an object that already exists under the reference. Without one there
  // is nothing to run, and the page stays.
  if (!object)
    return -1;
  CString next;
  AfxLoadString(61738, next);
  // A result of 2 is the cancel code. It returns before the reference is touched, so the outer
  // wizard keeps what it had.
  if (RwRunObjectWizard(object, next, nullptr, nullptr, nullptr, 1, 1) == 2)
    return -1;
  // Defined: no step comes back to its wizard.
  RemoveWizardPageTexts(object->GetSet());
  // The nested wizard may have renamed the object, and references go by name. Writing the
  // reference again keeps it from pointing to the old name.
  page->m_working->Set(NxAtom(attr), MakeRefToObject(object));
  // Although the object is now defined, -1 keeps the page up so that the added Finish button can
  // be used. Other modes return 0 and go on to the next page.
  if (hostMode == 1) {
    page->ApplyButtons(page->GetWizardButtons() | PSWIZB_FINISH);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWizGenServerTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizServerHostTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizRadiusServerTab, CWizServerHostTab)
IMPLEMENT_DYNAMIC(CWizCvpServerTab, CWizServerHostTab)
IMPLEMENT_DYNAMIC(CWizUfpServerTab, CWizServerHostTab)
IMPLEMENT_DYNAMIC(CWizGenAntiVirusTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizAVTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizFtpAVTab, CWizAVTab)
IMPLEMENT_DYNAMIC(CWizSmtpAVTab, CWizAVTab)

BEGIN_MESSAGE_MAP(CWizGenServerTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_EXISTS, OnExists)
  ON_BN_CLICKED(IDC_WIZ_NOT_EXISTS, OnNotExists)
END_MESSAGE_MAP()

CWizGenServerTab::CWizGenServerTab(int hostMode)
    : CNxWizardPage(IDD_WIZ_SERVER_GEN, "PICTURE_MACHWIZ"), m_hostMode(hostMode)
{
}

void CWizGenServerTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_SERVER_GEN_EXP, "server_gen_exp");
  Explain(x, IDC_WIZ_EXISTS_TEXT, "server_host_exists");
  Explain(x, IDC_WIZ_NOT_EXISTS_TEXT, "server_no_host");
  x.DDX_RadioChoice(IDC_WIZ_EXISTS, "_exists_host", kTrueFalse, 2, nullptr, 0);
}

LRESULT CWizGenServerTab::OnWizardNext()
{
  // The base class goes first, and a non-zero answer from it is passed on unchanged, so no nested
  // wizard starts from a page that may not be left.
  LRESULT usual = CNxWizardPage::OnWizardNext();
  if (usual != 0)
    return usual;
  return RwDefineReferencedObjectFirst(this, "server", IDC_WIZ_EXISTS, Category(NXCAT_NETOBJ), m_hostMode);
}

void CWizGenServerTab::OfferFinishIfHostDefined(int finish)
{
  if (m_hostMode != 1)
    return;
  // Finish is added only for a host that exists and no longer carries NXOBJ_WIZARD. With finish 0
  // the page's own button set is applied with nothing added.
  CNxObject *host = Referenced(m_working, "server", Category(NXCAT_NETOBJ));
  if (host && !(host->GetFlags() & NXOBJ_WIZARD))
    ApplyButtons(GetWizardButtons() | (finish ? PSWIZB_FINISH : 0));
}

void CWizGenServerTab::OnExists() { OfferFinishIfHostDefined(0); }
void CWizGenServerTab::OnNotExists() { OfferFinishIfHostDefined(1); }

// ---------------------------------------------------------------------------

CWizServerHostTab::CWizServerHostTab(UINT templateId, int comboId, int letterRule)
    : CNxWizardPage(templateId, "PICTURE_MACHWIZ"), m_comboId(comboId), m_letterRule(letterRule)
{
}

BOOL CWizServerHostTab::OnInitDialog()
{
  // The combo box is attached before the base call, because the first loading exchange fills it.
  // The item height is set once that is done.
  m_hosts.SubclassDlgItem(UINT(m_comboId), this);
  BOOL result = CNxWizardPage::OnInitDialog();
  m_hosts.SetItemHeightFromObjects(20);
  return result;
}

// The base page accepts whatever was chosen, null included. A subclass with a rule of its own
// overrides this and refuses through dx->Fail().
void CWizServerHostTab::CheckHost(CDataExchange *, CNxObject *) {}

void CWizServerHostTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, m_letterRule, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_HOST_CHOOSE_EXP, "general_hostchoose_exp");
  x.ShowIfAttr(IDC_WIZ_HOST_CHOOSE_EXP, "_exists_host");
  // Visibility is set before the Shown test below, which decides by it whether saving touches the
  // reference.
  x.ShowIfAttr(m_comboId, "_exists_host");
  // A host defined in this run is hidden here: its reference stands as the
  // nested wizard left it.
  if (dx->m_bSaveAndValidate && !Shown(this, m_comboId))
    return;
  CNxObjectCategory *hosts = Category(NXCAT_NETOBJ);
  // The RADIUS page leaves out NXX_REQUIRED because its CheckHost reports a missing host with its
  // own message. The other pages have no such check and need the flag.
  DWORD flags = DWORD(NXX_REFERENCE) | (m_comboId == IDC_WIZ_RADIUS_HOST ? 0u : DWORD(NXX_REQUIRED));
  x.DDX_ObjectChoice(m_comboId, "server", hosts, nullptr, kHostQuery, flags, 0, nullptr, IDC_WIZ_HOST_CHOOSE_EXP);
  if (dx->m_bSaveAndValidate)
    CheckHost(dx, x.GetItemObject(m_comboId, -1));
}

CWizRadiusServerTab::CWizRadiusServerTab() : CWizServerHostTab(IDD_WIZ_RADIUS, IDC_WIZ_RADIUS_HOST, 1) {}

void CWizRadiusServerTab::DoDataExchange(CDataExchange *dx)
{
  // The base exchange may return early for a hidden host combo box, but only from itself. The
  // secret below is therefore still exchanged when the host was defined in this run.
  CWizServerHostTab::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  // The template's own words about its server, above the secret.
  Explain(x, IDC_WIZ_RADIUS_EXP, "general_gen_exp");
  x.DDX_Text(IDC_WIZ_RADIUS_SECRET, "new shared secret", NXX_HIDDEN | NXX_REQUIRED | NXX_SECRET,
             IDC_WIZ_RADIUS_SECRET_LABEL);
}

void CWizRadiusServerTab::CheckHost(CDataExchange *dx, CNxObject *host)
{
  // Prepared once at the top, so both refusals below point to the host combo box.
  dx->PrepareCtrl(m_comboId);
  // Fail() must not return here, since host is dereferenced in the loop below.
  if (!host) {
    AfxMessageBox(158, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  // One RADIUS server per host.
  CNxObjectCategory *servers = Category(NXCAT_SERVERS);
  // With no store or no servers the start position is null and the host is accepted at once.
  // GetNextObject moves pos on before the tests, so continue cannot repeat an entry.
  for (POSITION pos = servers ? servers->GetStartPosition() : nullptr; pos;) {
    CNxObject *server = nullptr;
    servers->GetNextObject(pos, server);
    if (!server || !server->IsKindOf(RUNTIME_CLASS(CNxRadiusObj)))
      continue;
    const char *ref = GetRefName(server->GetSet(), NxAtom("server"));
    // The comparison is by exact name, case included. If server "r1" refers to host "h1", choosing
    // "h1" here shows the message with "r1" at its end and refuses the page.
    if (ref && strcmp(ref, host->GetName()) == 0) {
      CString text;
      AfxLoadString(164, text);
      AfxMessageBox(text + server->GetName(), MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
}

CWizCvpServerTab::CWizCvpServerTab() : CWizServerHostTab(IDD_WIZ_CVP, IDC_WIZ_SERVER_HOST, 0) {}

CWizUfpServerTab::CWizUfpServerTab() : CWizServerHostTab(IDD_WIZ_UFP, IDC_WIZ_SERVER_HOST, 0) {}

BOOL CWizUfpServerTab::OnInitDialog()
{
  // The button is disabled after the base call, so nothing done during initialisation can come
  // after it.
  BOOL result = CWizServerHostTab::OnInitDialog();
  // The dictionary is read by the server's own dialog, not here.
  if (CWnd *get = GetDlgItem(IDC_WIZ_UFP_DICTIONARY))
    get->EnableWindow(FALSE);
  return result;
}

// ---------------------------------------------------------------------------

CWizGenAntiVirusTab::CWizGenAntiVirusTab() : CNxWizardPage(IDD_WIZ_AV_GEN, "PICTURE_MACHWIZ") {}

void CWizGenAntiVirusTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  // The name is never editable on this page, unlike on the server's first page, where it depends
  // on the home page.
  ExchangeName(x, 1, 0);
  Explain(x, IDC_WIZ_AV_GEN_EXP, "av_gen_exp");
  Explain(x, IDC_WIZ_EXISTS_TEXT, "av_cvps_exists");
  Explain(x, IDC_WIZ_NOT_EXISTS_TEXT, "av_no_cvps");
  x.DDX_RadioChoice(IDC_WIZ_EXISTS, "_exists_cvp", kTrueFalse, 2, nullptr, 0);
}

LRESULT CWizGenAntiVirusTab::OnWizardNext()
{
  LRESULT usual = CNxWizardPage::OnWizardNext();
  if (usual != 0)
    return usual;
  // Here the reference is to an entry in the servers category. Host mode 0 means that a completed
  // nested wizard moves on, with no Finish offered on this page.
  return RwDefineReferencedObjectFirst(this, "av_server", IDC_WIZ_EXISTS, Category(NXCAT_SERVERS), 0);
}

// One class serves both resources: ftp picks the dialog template here and, as m_ftp, the texts and
// the extra controls in DoDataExchange.
CWizAVTab::CWizAVTab(int ftp) : CNxWizardPage(ftp ? IDD_WIZ_AV_FTP : IDD_WIZ_AV_SMTP, "PICTURE_MACHWIZ"), m_ftp(ftp)
{
}

BOOL CWizAVTab::OnInitDialog()
{
  // Attached before the base call, whose loading exchange fills the combo box.
  m_servers.SubclassDlgItem(IDC_WIZ_AV_SERVER, this);
  BOOL result = CNxWizardPage::OnInitDialog();
  m_servers.SetItemHeightFromObjects(20);
  return result;
}

void CWizAVTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  Explain(x, IDC_WIZ_AV_CHOOSE_EXP, m_ftp ? "ftp_av_choose_exp" : "smtp_av_choose_exp");
  // Both controls follow _exists_cvp, and this has to be settled before the Shown test below.
  // Loading fills the combo box even when it is hidden, while saving skips it.
  x.ShowIfAttr(IDC_WIZ_AV_CHOOSE_EXP, "_exists_cvp");
  x.ShowIfAttr(IDC_WIZ_AV_SERVER, "_exists_cvp");
  // A CVP server defined in this run is hidden here and keeps its reference.
  if (!dx->m_bSaveAndValidate || Shown(this, IDC_WIZ_AV_SERVER))
    x.DDX_ObjectChoice(IDC_WIZ_AV_SERVER, "av_server", Category(NXCAT_SERVERS), nullptr, "type = 'cvp'",
                       DWORD(NXX_REFERENCE) | DWORD(NXX_REQUIRED), 0, nullptr, IDC_WIZ_AV_CHOOSE_EXP);
  Explain(x, m_ftp ? IDC_WIZ_AV_FTP_EXP : IDC_WIZ_AV_SMTP_EXP, m_ftp ? "ftp_av_gen_exp" : "smtp_av_gen_exp");
  Explain(x, IDC_WIZ_AV_CHECK, m_ftp ? "ftp_av_check" : "smtp_av_check");
  Explain(x, IDC_WIZ_AV_CURE, m_ftp ? "ftp_av_cure" : "smtp_av_cure");
  // The order matches the radio buttons from IDC_WIZ_AV_CHECK on: the first stores "check", the
  // second "cure".
  static const char *const kSettings[] = {"check", "cure"};
  x.DDX_RadioChoice(IDC_WIZ_AV_CHECK, "av_setting", kSettings, 2, nullptr, 1);
  // Mail has no transfer methods, so the SMTP page ends here.
  if (!m_ftp)
    return;
  Explain(x, IDC_WIZ_AV_GETPUT_EXP, "ftp_av_getput_exp");
  // Each box owns one bit of method_val: GET is bit 0 and PUT is bit 1. With both ticked the value
  // is 1 + 2 = 3.
  x.DDX_CheckBit(IDC_WIZ_AV_GET, "method_val", 0);
  x.DDX_CheckBit(IDC_WIZ_AV_PUT, "method_val", 1);
  // The positions must agree with the two boxes above, and the null name ends the table. The list
  // in method is derived from method_val, so the bits are exchanged first: 3 gives GET and PUT, 2
  // gives PUT alone.
  static const NxxBitName kMethods[] = {{"GET", 0}, {"PUT", 1}, {nullptr, 0}};
  x.DDX_BitsToList("method_val", "method", kMethods);
  // Runs last, when the working set holds the methods from this exchange.
  CheckFtpMethodSelected(m_working, dx);
}

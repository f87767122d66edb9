/*
 * Edits the two ways a URI resource can match other than wild cards, by an imported file or by a
 * URL-filtering server, working directly on the page's set. The File page runs a modal transfer
 * through RwRunFileTransfer, and a completed import records the file's name in the set. The UFP
 * page exchanges server, caching mode and category checks with the set, and picking another server
 * rebuilds the category entries before the page is reloaded. Both pages finish a save in
 * CheckAtOk, which does something only when okPressed is set, so ordinary saves raise no messages
 * from it.
 */
#include "objdlg/urimatchpages.h"

#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxfiletransfer.h"
#include "common/nxnetobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwurimatch.h"
#include "objdlg/transferhandlers.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/filedlg.h"

namespace {

constexpr unsigned kReadWrite = 0x40000;
const char *const kAllFiles = "All Files(*.*)|*.*||";

// The search in the UFP page's exchange stops at the null value, so that row must stay last. The
// words are compared there without regard to case.
const NxxValueChoice kCaching[] = {{"none", IDS_UFP_NO_CACHING},
                                   {"server", IDS_UFP_CACHE_SERVER},
                                   {"client", IDS_UFP_CACHE_CLIENT},
                                   {"client2nd", IDS_UFP_CACHE_CLIENT_TWICE},
                                   {nullptr, 0}};

// The attribute may hold a set of methods or a single plain value. Members are tried first by
// name, then the attribute's own text, both without regard to case.
bool HasConnectionMethod(NxSet *set, const char *method)
{
  NxSet *methods = set ? set->Find(NxAtom("connection_method")) : nullptr;
  for (int i = 0; methods && i < methods->Count(); ++i)
    if (!strcasecmp(methods->ValueAt(i)->Name().Text(), method))
      return true;
  return !strcasecmp(GetAttrString(set, "connection_method"), method);
}

// The check a URI page runs at OK for the match method it edits: a file
// match needs an imported file, a UFP one a server. 1 when it passes.
int MatchMethodComplete(NxSet *set, const char *method)
{
  // OnImport fills "list" only after a completed transfer, so an empty value means that no file
  // has been imported yet.
  if (!strcasecmp(method, "file"))
    return *GetAttrString(set, "list") ? 1 : 0;
  if (!strcasecmp(method, "ufp")) {
    // Both steps are needed: the reference may be absent, or present with an empty refname.
    NxSet *server = set->Find(NxAtom("ufpserver"));
    return server && *GetAttrString(server, "refname") ? 1 : 0;
  }
  return 1;
}

// The checks at OK on the page that was active when it was pressed.
void CheckAtOk(CNxPropertyPage *page, CDataExchange *dx, const char *method, UINT missing, UINT tunneling)
{
  // Both callers return early on a null set, so the set is used here without a test.
  if (!page->okPressed)
    return;
  // Cleared before any message is shown, so that one press of OK is checked once and a later save
  // starts without the mark.
  page->okPressed = 0;
  NxSet *set = page->set;
  // A missing file or server fails the exchange. Tunneling together with this page's match method
  // only brings a warning, and the save goes on.
  if (!MatchMethodComplete(set, method)) {
    AfxMessageBox(missing, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  if (HasConnectionMethod(set, "Tunneling") && !strcasecmp(GetAttrString(set, "spec_select"), method))
    AfxMessageBox(tunneling, MB_OK | MB_ICONWARNING);
}

// The info set of the resource's transfers: {uri_name: the resource's name}.
NxSet *TransferInfo(NxSet *set)
{
  // The reference taken here belongs to the caller, who releases it once the transfer has
  // returned. Without a set the name sent is empty.
  NxSet *info = nxset_addref(new NxSet(NxAtom("info")));
  info->Set(NxAtom("uri_name"), new NxSet(set ? set->Name() : NxAtom("")));
  return info;
}

}  // namespace

// ------------------------------------------------------------ File page

IMPLEMENT_DYNCREATE(CUriResObjDlgFileTab, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUriResObjDlgFileTab, CNxPropertyPage)
  ON_BN_CLICKED(IDC_URI_IMPORT, OnImport)
  ON_BN_CLICKED(IDC_URI_EXPORT, OnExport)
END_MESSAGE_MAP()

CUriResObjDlgFileTab::CUriResObjDlgFileTab() : CNxPropertyPage(IDD_URI_FILE), m_policy(kReadWrite, 0)
{
  RwAddUriMatchResources();
}

// The policy gets its dialog and its list of controls before the base class runs, so both are in
// place by the time a load reaches Apply.
BOOL CUriResObjDlgFileTab::OnInitDialog()
{
  // Export reads what the server keeps: it needs no right to write.
  m_policy.dialog = this;
  if (CWnd *exportButton = GetDlgItem(IDC_URI_EXPORT))
    m_policy.controls.push_back(exportButton->m_hWnd);
  return CNxPropertyPage::OnInitDialog();
}

void CUriResObjDlgFileTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  // This page has no fields of its own to store, so a save only runs the check; the import has
  // already written to the set.
  if (dx->m_bSaveAndValidate) {
    CheckAtOk(this, dx, "file", IDS_URI_NO_FILE, IDS_URI_FILE_TUNNELING);
    return;
  }
  m_policy.Apply();
}

void CUriResObjDlgFileTab::OnImport()
{
  // Asked before the file is chosen, because RwRunFileTransfer without a session just returns 0
  // and would tell the user nothing.
  if (!GetSession()) {
    AfxMessageBox(IDS_URI_LOCAL_MODE, MB_OK);
    return;
  }
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kAllFiles, this);
  if (chooser.DoModal() != IDOK)
    return;
  NxSet *info = TransferInfo(set);
  int completed = RwRunFileTransfer(this, "uri-import", chooser.GetPathName(), CNxFileTransfer::SEND, info);
  nxset_release(info);
  // Only the bare file name is kept: choosing /tmp/sites.txt stores "sites.txt". A failed or
  // aborted transfer leaves the earlier name in place.
  if (completed && set)
    nxobj_set(set, "list", chooser.GetFileName());
}

void CUriResObjDlgFileTab::OnExport()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_URI_LOCAL_MODE, MB_OK);
    return;
  }
  CFileDialog chooser(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kAllFiles, this);
  if (chooser.DoModal() != IDOK)
    return;
  NxSet *info = TransferInfo(set);
  // The result is not needed, since an export changes nothing in the resource's set.
  RwRunFileTransfer(this, "uri-export", chooser.GetPathName(), CNxFileTransfer::RECEIVE, info);
  nxset_release(info);
}

// ------------------------------------------------------------ UFP page

IMPLEMENT_DYNCREATE(CUriUfpMatchPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUriUfpMatchPage, CNxPropertyPage)
  ON_CBN_SELCHANGE(IDC_URI_UFP_SERVER, OnSelectUfpServer)
END_MESSAGE_MAP()

CUriUfpMatchPage::CUriUfpMatchPage() : CNxPropertyPage(IDD_URI_UFP), m_policy(kReadWrite, 0)
{
  RwAddUriMatchResources();
}

// Members are destroyed in reverse order of declaration, so m_categories would go before the list
// that shows its objects. Emptying the list here avoids that; the window test covers a page that
// was never shown.
CUriUfpMatchPage::~CUriUfpMatchPage()
{
  // The list goes first: it shows the category objects.
  if (m_categoryList.m_hWnd)
    m_categoryList.ResetContent();
}

BOOL CUriUfpMatchPage::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CUriUfpMatchPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_URI_UFP_SERVER, m_serverCombo);
  DDX_Control(dx, IDC_URI_UFP_CACHING, m_cachingCombo);
  DDX_Control(dx, IDC_URI_UFP_CATEGORIES, m_categoryList);
  if (!set)
    return;
  bool saving = dx->m_bSaveAndValidate;
  CNxDataExchange x(dx, set, this);
  CNxObjectStore *store = GetObjectStore();
  x.DDX_ObjectChoice(IDC_URI_UFP_SERVER, "ufpserver", store ? store->GetCategory(NXCAT_SERVERS) : nullptr, nullptr,
                     "type = 'ufp'", NXX_REFERENCE, 0, nullptr, 0);
  m_serverCombo.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  // The caching mode is read as the library reads it: its word in any case,
  // a word it does not know (or none) as no caching, which a save writes as
  // "none". A known mode kept keeps its word as stored, in its own case.
  const CString storedCaching = GetAttrString(set, "cacheufp");
  bool known = false;
  for (const NxxValueChoice *row = kCaching; row->value; ++row)
    known = known || !strcasecmp(storedCaching, row->value);
  const int storedMode = nxobj_cacheufp_mode(set);
  x.DDX_ComboChoice(IDC_URI_UFP_CACHING, "cacheufp", kCaching, 0, nullptr);
  if (saving && known && nxobj_cacheufp_mode(set) == storedMode)
    nxobj_set(set, "cacheufp", storedCaching);

  NxSet *categories = set->Find(NxAtom("ufp_categories"));
  if (saving) {
    // Rows and entries are paired by name, not by index, because loading skips entries without a
    // name and the two can be out of step.
    for (int i = 0; i < m_categoryList.GetCount(); ++i) {
      auto *object = static_cast<CNxObject *>(m_categoryList.GetItemDataPtr(i));
      for (int c = 0; object && categories && c < categories->Count(); ++c) {
        NxSet *entry = categories->ValueAt(c);
        if (!strcmp(GetAttrString(entry, "name"), object->GetName()))
          nxobj_set(entry, "selected", m_categoryList.GetCheck(i) ? "true" : "false");
      }
    }
    CheckAtOk(this, dx, "ufp", IDS_URI_NO_UFP_SERVER, IDS_URI_UFP_TUNNELING);
    return;
  }
  m_categoryList.ResetContent();
  for (int c = 0; categories && c < categories->Count(); ++c) {
    NxSet *entry = categories->ValueAt(c);
    const char *name = GetAttrString(entry, "name");
    if (!*name)
      continue;
    // Objects are reused by name, so reloading the page after a change of server makes new ones
    // only for names not seen before.
    CNxObject *object = m_categories.Lookup(name);
    if (!object) {
      object = new CNxCatagoryObj;
      object->AttachSet(new NxSet(NxAtom(name)));
      m_categories.Add(object, nullptr);
    }
    m_categoryList.AddObject(object);
    // The check goes to the last row, which relies on AddObject having appended the object just
    // there.
    m_categoryList.SetCheck(m_categoryList.GetCount() - 1, AttrEquals(entry, "selected", "true") ? 1 : 0);
  }
  m_policy.Apply();
}

void CUriUfpMatchPage::OnSelectUfpServer()
{
  // The save comes first because it stores the newly picked server in "ufpserver", where
  // FindRefObject looks below. If it fails, the old categories stay.
  if (!set || !UpdateData(TRUE))
    return;
  CNxObjectStore *store = GetObjectStore();
  CNxObject *server =
      store ? FindRefObject(store->GetCategory(NXCAT_SERVERS), set, "ufpserver") : nullptr;
  // Built even when no server is found or it offers no categories; the empty set then clears the
  // resource's old choices.
  NxSet *fresh = new NxSet(NxAtom("ufp_categories"));
  NxSet *offered = server && server->GetSet() ? server->GetSet()->Find(NxAtom("categories")) : nullptr;
  for (int i = 0; offered && i < offered->Count(); ++i) {
    NxSet *category = offered->ValueAt(i);
    // A category is a set with its name and mask, or just its name.
    const char *name = HasAttr(category, "name") ? GetAttrString(category, "name") : category->Name().Text();
    // The entry itself is unnamed and carries its name as an attribute, which is where the page's
    // load and save look for it.
    NxSet *entry = new NxSet(NxAtom(""));
    entry->Set(NxAtom("name"), new NxSet(NxAtom(name)));
    entry->Set(NxAtom("mask"), new NxSet(NxAtom(GetAttrString(category, "mask"))));
    entry->Set(NxAtom("selected"), new NxSet(NxAtom("false")));
    fresh->Add(NxAtom(""), entry);
  }
  set->Remove(NxAtom("ufp_categories"));
  set->Set(NxAtom("ufp_categories"), fresh);
  // Reloads the list from the new entries. Otherwise it would go on showing the former server's
  // rows, and the next save would match them against the new names.
  UpdateData(FALSE);
}

CNxPropertyPage *RwMakeUriFilePage() { return new CUriResObjDlgFileTab; }
CNxPropertyPage *RwMakeUriUfpPage() { return new CUriUfpMatchPage; }

/*
 * Edits the encryption settings of a rule's action: one scheme chosen from a list together with
 * its diagnostics, and on a second page the options for client encryption. Scheme objects are
 * created over the action's set, shown as radio items on the first exchange, and matched to table
 * rows by their class to load or save the scheme's name. The list holds only pointers to them, so
 * they must exist before that first exchange and stay alive while the page is in use. Applying the
 * settings or deleting the objects ends their life.
 */
#include "vpn/encryptpages.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"
#include "rules/editorhost.h"
#include "vpn/actionschemes.h"
#include "vpn/pagekit.h"
#include "vpn/res/rwactres.h"

namespace {

// The stored words in the order of the radio buttons, starting at IDC_ENC_DIAG_NONE. The count of
// 3 given to DDX_RadioChoice must match this table.
const char *const kDiagnostics[] = {"", "CryptLog", "CryptAlert"};

}  // namespace

// ------------------------------------------------------------ Encrypt

IMPLEMENT_DYNAMIC(CEncryptionPropDlg, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CEncryptionPropDlg, CNxPropertyPage)
  ON_BN_CLICKED(IDC_ENC_EDIT, OnEditScheme)
  ON_LBN_DBLCLK(IDC_ENC_SCHEMES, OnEditScheme)
  ON_LBN_SELCHANGE(IDC_ENC_SCHEMES, UpdateDiagnosticsVisibility)
END_MESSAGE_MAP()

CEncryptionPropDlg::CEncryptionPropDlg()
    : CNxPropertyPage(IDD_ENCRYPT_GENERAL), m_policy(RW_PERM_SECURITY_WRITE, 0), m_list(0)
{
}

// Frees whatever ApplySchemeSettings has not already taken. Both functions empty the vector, so no
// object is deleted twice.
CEncryptionPropDlg::~CEncryptionPropDlg() { DeleteSchemeObjects(); }

void CEncryptionPropDlg::CreateSchemeObjects()
{
  CNxObjectStore *store = GetObjectStore();
  // Without a set or any encryption methods no objects are made and the list stays empty. A second
  // call would append another series, since m_schemes is not cleared here.
  if (!set || !store || !store->GetEncryptionMethods())
    return;
  const EncryptionSchemeRow *rows = GetOfferedEncryptionSchemes();
  for (int i = 0; i < GetOfferedEncryptionSchemeCount(); ++i) {
    if (!IsSchemeStillDefined(rows[i]))
      continue;
    CObject *made = rows[i].menuClass->CreateObject();
    CNxObject *scheme = dynamic_cast<CNxObject *>(made);
    // An object of an unexpected type is deleted at once, because nothing else would own it.
    if (!scheme) {
      delete made;
      continue;
    }
    // All schemes are attached to the same set as the page, so what one scheme's sheet changes is
    // seen by the page. From the next line on, m_schemes owns the object.
    scheme->AttachSet(set);
    m_schemes.push_back(scheme);
  }
}

void CEncryptionPropDlg::ApplySchemeSettings(NxSet *target)
{
  for (CNxObject *scheme : m_schemes) {
    NxSet *source = scheme->GetSet();
    // A scheme sheet's OK already wrote into the shared copy; a scheme over a
    // set of its own brings what it changed and what the action lacks.
    if (target && source && source != target) {
      // Only the target changes in this loop, so the index into the source stays valid. Values are
      // compared by name: if the target has "MD5" and the source "SHA1", the old value is removed
      // before the new one is added; if both are named "MD5", the target keeps its own.
      for (int i = 0; i < source->Count(); ++i) {
        const NxAtom &key = source->KeyAt(i);
        NxSet *value = source->ValueAt(i);
        NxSet *present = target->Find(key);
        if (present && present->Name() == value->Name())
          continue;
        if (present)
          target->Remove(key);
        target->Add(key, value);
      }
    }
    // The objects go even when there was no target to write to. The list still points to them
    // afterwards, so this may only be called once the page is finished.
    delete scheme;
  }
  m_schemes.clear();
}

void CEncryptionPropDlg::DeleteSchemeObjects()
{
  for (CNxObject *scheme : m_schemes)
    delete scheme;
  m_schemes.clear();
}

const EncryptionSchemeRow *CEncryptionPropDlg::RowOf(CNxObject *object, const EncryptionSchemeRow *rows, int count)
{
  // A null object finds no row. Derived classes match as well, so the first fitting row wins and
  // the order of the table counts.
  for (int i = 0; object && i < count; ++i)
    if (rows[i].menuClass && object->IsKindOf(rows[i].menuClass))
      return &rows[i];
  return nullptr;
}

void CEncryptionPropDlg::FillList()
{
  m_list.ResetContent();
  const char *stored = set ? GetAttrString(set, NxAtom("scheme")) : "";
  const EncryptionSchemeRow *rows = GetOfferedEncryptionSchemes();
  for (CNxObject *scheme : m_schemes) {
    const EncryptionSchemeRow *row = RowOf(scheme, rows, GetOfferedEncryptionSchemeCount());
    // An object without a row is listed all the same, but never checked. Clearing the flag on the
    // others keeps a single radio item marked.
    if (row && strcasecmp(row->schemeName, stored) == 0)
      scheme->AddFlags(NXOBJ_CHECKED);
    else
      scheme->ClearFlags(NXOBJ_CHECKED);
    m_list.AddObject(scheme);
  }
  m_list.SetItemHeightFromObjects(20);
  m_list.SelectNthChecked(1);
}

BOOL CEncryptionPropDlg::OnInitDialog()
{
  // The schemes stay viewable without the write bit.
  if (CWnd *edit = GetDlgItem(IDC_ENC_EDIT)) {
    // The button is registered with the policy before the base class initialises the page, as the
    // first load already applies the policy.
    m_policy.controls.push_back(edit->m_hWnd);
    m_policy.relabels[edit->m_hWnd] = WORD(IDS_VIEW_BUTTON);
  }
  return CNxPropertyPage::OnInitDialog();
}

CNxObject *CEncryptionPropDlg::SelectedObject()
{
  // Before the list is bound to its window, or with nothing selected, the index is -1 and the
  // result null.
  int selected = m_list.GetSafeHwnd() ? m_list.GetCurSel() : -1;
  return selected >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(selected)) : nullptr;
}

void CEncryptionPropDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_ENC_SCHEMES, m_list);
  if (!set)
    return;
  // The exchange runs on every load and save, but the list is filled once. Filling it again on a
  // save would clear the user's selection before SelectedObject reads it.
  if (!m_filled) {
    m_list.UseRadioButtons();
    FillList();
    m_filled = 1;
  }
  CNxDataExchange x(dx, set, this);
  // An action stored without diagnostics shows None; None kept leaves it
  // without them, as stored.
  const bool diagnosticsStored = HasAttr(set, NxAtom("diagnostics-track"));
  x.DDX_RadioChoice(IDC_ENC_DIAG_NONE, "diagnostics-track", kDiagnostics, 3, RwSetupList("cryptlogmenu"), 0);
  if (dx->m_bSaveAndValidate && !diagnosticsStored && !*GetAttrString(set, NxAtom("diagnostics-track")))
    set->Remove(NxAtom("diagnostics-track"));
  const EncryptionSchemeRow *offered = GetOfferedEncryptionSchemes();
  int offeredCount = GetOfferedEncryptionSchemeCount();
  if (!dx->m_bSaveAndValidate) {
    // The stored scheme's row; without a known scheme the first offered one.
    const char *stored = GetAttrString(set, NxAtom("scheme"));
    const EncryptionSchemeRow *row = offeredCount > 0 ? &offered[0] : nullptr;
    // The search covers the whole static table and not just the offered rows. A stored scheme that
    // is known but no longer offered thus finds a row without an object in the list, and nothing
    // is selected, rather than the first scheme being shown in its place.
    const EncryptionSchemeRow *all = GetStaticEncryptionSchemes();
    for (int i = 0; i < RW_SCHEME_STATIC_ROWS; ++i)
      if (strcasecmp(all[i].schemeName, stored) == 0) {
        row = &all[i];
        break;
      }
    int select = -1;
    for (int i = 0; row && i < m_list.GetCount() && select < 0; ++i) {
      auto *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(i));
      if (object && object->IsKindOf(row->menuClass))
        select = i;
    }
    m_list.SetCurSel(select);
    // Setting the selection from code sends no selection notice, so the check marks and the
    // diagnostics are updated by hand.
    UpdateDiagnosticsVisibility();
  } else if (CNxObject *selected = SelectedObject()) {
    const EncryptionSchemeRow *row = RowOf(selected, offered, offeredCount);
    if (row) {
      // The manual scheme cannot do without an SPI, so this is checked before the scheme's name is
      // written.
      if (strcasecmp(row->schemeName, "MANUAL") == 0 && !HasAttr(set, NxAtom("manual.SPI")))
        RwFailWith(dx, IDC_ENC_SCHEMES, IDS_SPI_REQUIRED, 0);
      // The scheme kept as stored (in whatever case) is written as stored.
      const bool kept = strcasecmp(row->schemeName, GetAttrString(set, NxAtom("scheme"))) == 0;
      // Defaults are filled in only on a change to IKE, and only where a value is missing. An
      // action that already has "SHA1" as its integrity keeps it and gains just the "ESP"
      // transform.
      if (!kept && strcasecmp(row->schemeName, "ISAKMP") == 0) {
        if (!HasAttr(set, NxAtom("isakmp.transform")))
          SetAttrString(set, NxAtom("isakmp.transform"), "ESP");
        if (!HasAttr(set, NxAtom("isakmp.data.integrity")))
          SetAttrString(set, NxAtom("isakmp.data.integrity"), "MD5");
      }
      if (!kept)
        SetAttrString(set, NxAtom("scheme"), row->schemeName);
    }
  }
  m_list.Invalidate();
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

void CEncryptionPropDlg::UpdateDiagnosticsVisibility()
{
  CNxObject *selected = SelectedObject();
  if (selected) {
    // The marks are kept in the objects and not in the list, so the old one has to be cleared here
    // for the items to act as radio buttons.
    for (CNxObject *scheme : m_schemes)
      if (scheme != selected)
        scheme->ClearFlags(NXOBJ_CHECKED);
    selected->AddFlags(NXOBJ_CHECKED);
    m_list.Invalidate();
  }
  const EncryptionSchemeRow *row = RowOf(selected, GetStaticEncryptionSchemes(), RW_SCHEME_STATIC_ROWS);
  // IKE negotiates without the protocol diagnostics of the other schemes.
  int show = row && strcasecmp(row->schemeName, "ISAKMP") == 0 ? SW_HIDE : SW_SHOW;
  for (int id : {int(IDC_ENC_DIAG_GROUP), int(IDC_ENC_DIAG_NONE), int(IDC_ENC_DIAG_LOG), int(IDC_ENC_DIAG_ALERT)})
    if (CWnd *control = GetDlgItem(id))
      control->ShowWindow(show);
}

void CEncryptionPropDlg::OnEditScheme()
{
  // The scheme edits the set it was attached to, which is the page's own. The list is drawn again
  // afterwards because the edit may have changed what an item shows.
  if (CNxObject *selected = SelectedObject())
    selected->Edit();
  if (m_list.GetSafeHwnd())
    m_list.Invalidate();
}

// ------------------------------------------------------------ Client Encrypt

IMPLEMENT_DYNAMIC(CUserEncryptObjDlgGeneral, CNxPropertyPage)

CUserEncryptObjDlgGeneral::CUserEncryptObjDlgGeneral()
    : CNxPropertyPage(IDD_USER_ENCRYPT_GENERAL), m_policy(RW_PERM_SECURITY_WRITE, 0)
{
}

void CUserEncryptObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // Source and destination offer the same choices but are stored under separate attributes.
  x.DDX_ComboChoice(IDC_AUTH_SOURCE, "src_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_ComboChoice(IDC_AUTH_DESTINATION, "dst_options", kRwUserDbOptions, 0, nullptr);
  x.DDX_CheckBool(IDC_USERENC_DESKTOP, "enforce_desktop_config");
  nxobj_child(set, "options", 1);
  if (!dx->m_bSaveAndValidate) {
    // The policy receives its dialog here, immediately before Apply needs it, and only on loading.
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

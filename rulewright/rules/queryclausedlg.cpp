// The Query Clause dialog: one column, how its objects combine, and the
// objects asked for.
#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/model/rulecell.h"
#include "rules/querydlgs.h"

namespace {

// The rows' order carries meaning: OnColumnChange uses the combo's selection as an index into
// them, IsNetworkColumn takes only the leading ones, and the null row ends the count.
const NxxValueChoice kSecurityColumns[] = {
    {"src", 61706}, {"dst", 61707}, {"install", 61708}, {"anynet", 61709}, {"services", 61710}, {"action", 61711},
    {nullptr, 0},
};
const NxxValueChoice kTranslationColumns[] = {
    {"src_adtr", 61706},       {"dst_adtr", 61707}, {"src_adtr_translated", 61849}, {"dst_adtr_translated", 61713},
    {"install", 61708},        {"anynet", 61709},   {"services_adtr", 61710},       {nullptr, 0},
};
// Columns of network objects lead each table.
constexpr int kSecurityNetworkColumns = 4;
// Six rows lead here, "src_adtr" to "anynet"; "services_adtr" at index 6 falls outside. A network
// column added to a table must stand among the leading rows and raise its count.
constexpr int kTranslationNetworkColumns = 6;

// A missing clause or column reads as "", which equals no row of either table.
const char *ColumnOf(NxSet *clause)
{
  NxSet *v = clause ? clause->Find(NxAtom("column")) : nullptr;
  return v ? v->Name().Text() : "";
}

void SetLeaf(NxSet *set, const char *key, const char *value) { set->Set(NxAtom(key), new NxSet(NxAtom(value))); }

}  // namespace

BEGIN_MESSAGE_MAP(CRuleQueryClauseDlg, CDialog)
  ON_CBN_SELENDOK(IDC_CLAUSE_COLUMN, OnColumnChange)
  ON_BN_CLICKED(IDC_CLAUSE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_CLAUSE_REMOVE, OnRemove)
  ON_LBN_DBLCLK(IDC_CLAUSE_OUT, OnAdd)
  ON_LBN_DBLCLK(IDC_CLAUSE_IN, OnRemove)
  ON_LBN_SELCHANGE(IDC_CLAUSE_OUT, OnListChange)
  ON_LBN_SELCHANGE(IDC_CLAUSE_IN, OnListChange)
END_MESSAGE_MAP()

CRuleQueryClauseDlg::CRuleQueryClauseDlg(NxSet *clause, int translationTab, CWnd *parent)
    : CDialog(IDD_RULE_QUERY_CLAUSE, parent), m_translationTab(translationTab)
{
  RwAddQueryResources();
  if (clause) {
    // The dialog edits a copy, so the caller's clause stays as it was unless the caller takes
    // GetClause() after OK; Cancel has nothing to undo.
    m_clause = nxset_addref(nxset_copy(clause, -1));
  } else {
    m_clause = nxset_addref(new NxSet(NxAtom("")));
    // The translation tab has no "src" column: its clauses start on the
    // first column it offers.
    SetLeaf(m_clause, "column", translationTab ? "src_adtr" : "src");
    SetLeaf(m_clause, "operation", "or");
    SetLeaf(m_clause, "explicit", "false");
    SetLeaf(m_clause, "negate", "false");
    m_clause->Add(NxAtom("contain"), new NxSet(NxAtom("")));
  }
  // A stored clause may come without "contain"; an empty one is added so that both lists have a
  // set to work on.
  if (!m_clause->Find(NxAtom("contain")))
    m_clause->Add(NxAtom("contain"), new NxSet(NxAtom("")));
}

CRuleQueryClauseDlg::~CRuleQueryClauseDlg()
{
  // The list rows point at these objects, so they are kept over every refill and deleted only
  // here, before the clause whose elements were attached to them.
  for (CNxObject *object : m_unresolved)
    delete object;
  nxset_release(m_clause);
}

// A column that is neither services nor action, an empty one included, gets the network objects.
// Without a store the result is null, which FillInList and DropForeignObjects test for.
CNxObjectCategory *CRuleQueryClauseDlg::Candidates() const
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return nullptr;
  const char *column = ColumnOf(m_clause);
  if (strcmp(column, "services") == 0 || strcmp(column, "services_adtr") == 0)
    return store->GetCategory(NXCAT_SERVOBJ);
  if (strcmp(column, "action") == 0)
    return store->GetCategory(NXCAT_ACTIONS);
  return store->GetCategory(NXCAT_NETOBJ);
}

// On the translation tab "install" is at index 4 of the 6 leading rows and gives true; on the
// security tab "services" is at index 4 with only 4 leading rows and gives false.
bool CRuleQueryClauseDlg::IsNetworkColumn() const
{
  const NxxValueChoice *rows = m_translationTab ? kTranslationColumns : kSecurityColumns;
  int count = m_translationTab ? kTranslationNetworkColumns : kSecurityNetworkColumns;
  const char *column = ColumnOf(m_clause);
  for (int i = 0; i < count; ++i)
    if (strcmp(rows[i].value, column) == 0)
      return true;
  return false;
}

// Called after the column changed. The first object stored under an empty key decides for the
// whole list: going from "src" to "dst" it is still found and the list stays, while a host's name
// not found among the services empties it. "Any" fits every column.
void CRuleQueryClauseDlg::DropForeignObjects()
{
  NxSet *contain = m_clause->Find(NxAtom("contain"));
  NxSet *first = nullptr;
  for (int i = 0; contain && i < contain->Count() && !first; ++i)
    if (contain->KeyAt(i) == NxAtom(""))
      first = contain->ValueAt(i);
  if (!first)
    return;
  const char *name = first->Name().Text();
  CNxObjectCategory *category = Candidates();
  bool candidate = strcmp(name, "Any") == 0 || (category && category->Lookup(name));
  if (!candidate)
    m_clause->Set(NxAtom("contain"), new NxSet(NxAtom("")));
}

BOOL CRuleQueryClauseDlg::OnInitDialog()
{
  // What the clause was stored with is shown, names no candidate has too.
  CDialog::OnInitDialog();
  if (CWnd *help = GetDlgItem(57670))
    help->EnableWindow(FALSE);
  // The button states depend on the list counts, and the lists are filled by the exchange that
  // CDialog::OnInitDialog runs.
  UpdateButtons();
  return TRUE;
}

void CRuleQueryClauseDlg::DoDataExchange(CDataExchange *dx)
{
  DDX_Control(dx, IDC_CLAUSE_OUT, m_out);
  DDX_Control(dx, IDC_CLAUSE_IN, m_in);
  CNxDataExchange x(dx, m_clause, this);
  // The column is exchanged first, because IsNetworkColumn and Candidates below read it back from
  // the clause.
  x.DDX_ComboChoice(IDC_CLAUSE_COLUMN, "column", m_translationTab ? kTranslationColumns : kSecurityColumns, 0,
                    nullptr);
  static const char *const kOperations[] = {"or", "and"};
  x.DDX_RadioChoice(IDC_CLAUSE_ANY, "operation", kOperations, 2, nullptr, 0);
  x.DDX_CheckBool(IDC_CLAUSE_NEGATE, "negate", "true", "false");
  // Only network columns know groups and networks that hold one another.
  if (!IsNetworkColumn())
    SetLeaf(m_clause, "explicit", "false");
  x.DDX_CheckBool(IDC_CLAUSE_EXPLICIT, "explicit", "true", "false");
  // On saving, the exchange above stores the box as it stands, so a tick left from a network
  // column would bring "true" back. The leaf is therefore reset once more and the box cleared.
  if (!IsNetworkColumn()) {
    SetLeaf(m_clause, "explicit", "false");
    if (auto *check = dynamic_cast<CButton *>(GetDlgItem(IDC_CLAUSE_EXPLICIT)))
      check->SetCheck(0);
  }
  CNxObjectCategory *category = Candidates();
  // Only saving uses the general exchange; loading goes through FillInList, which gives a row to
  // names the category does not know as well.
  if (dx->m_bSaveAndValidate)
    x.DDX_ObjectList(IDC_CLAUSE_IN, "contain", category, 0);
  else
    FillInList(category);
  if (!dx->m_bSaveAndValidate) {
    m_out.ResetContent();
    x.FillObjects(IDC_CLAUSE_OUT, category, "contain", nullptr, 0);
    m_out.SetItemHeightFromObjects(20);
    m_in.SetItemHeightFromObjects(20);
  }
}

void CRuleQueryClauseDlg::FillInList(CNxObjectCategory *category)
{
  m_in.ResetContent();
  NxSet *contain = m_clause->Find(NxAtom("contain"));
  CNxObjectStore *store = GetObjectStore();
  for (int i = 0; contain && i < contain->Count(); ++i) {
    // Only elements under an empty key are objects of the clause.
    if (!(contain->KeyAt(i) == NxAtom("")))
      continue;
    NxSet *element = contain->ValueAt(i);
    const char *name = element->Name().Text();
    CNxObject *object = nullptr;
    if (strcmp(name, "Any") == 0)
      object = store ? static_cast<CNxObject *>(store->GetAnyObject()) : nullptr;
    else if (category)
      object = category->Lookup(name);
    if (!object) {
      auto *unresolved = new CNxMissingObj;
      unresolved->AttachSet(element);
      m_unresolved.push_back(unresolved);
      object = unresolved;
    }
    m_in.AddObject(object);
  }
}

// Must run after each change of the lists, their selection or the column. Any or all makes a
// difference only from two objects on, and OK needs at least one, so no empty clause is accepted.
void CRuleQueryClauseDlg::UpdateButtons()
{
  int inCount = m_in.GetCount();
  auto enable = [this](int id, bool on) {
    if (CWnd *w = GetDlgItem(id))
      w->EnableWindow(on ? TRUE : FALSE);
  };
  enable(IDC_CLAUSE_ADD, m_out.GetSelCount() > 0);
  enable(IDC_CLAUSE_REMOVE, m_in.GetSelCount() > 0);
  enable(IDC_CLAUSE_ANY, inCount > 1);
  enable(IDC_CLAUSE_ALL, inCount > 1);
  enable(IDOK, inCount > 0);
  enable(IDC_CLAUSE_EXPLICIT, IsNetworkColumn());
}

void CRuleQueryClauseDlg::OnColumnChange()
{
  CComboBox *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_CLAUSE_COLUMN));
  int sel = combo ? combo->GetCurSel() : -1;
  if (combo)
    combo->ShowDropDown(FALSE);
  UpdateData(TRUE);
  const NxxValueChoice *rows = m_translationTab ? kTranslationColumns : kSecurityColumns;
  int count = 0;
  while (rows[count].value)
    ++count;
  // The selection was read before the drop-down closed, and its value is stored after the
  // exchange, so the chosen row stands whatever the exchange wrote. Only then can the objects be
  // tested against the new column and the lists be loaded again.
  if (sel >= 0 && sel < count)
    SetLeaf(m_clause, "column", rows[sel].value);
  DropForeignObjects();
  UpdateData(FALSE);
  UpdateButtons();
}

void CRuleQueryClauseDlg::OnAdd()
{
  TransferSelectedObjects(&m_out, &m_in, 1, 0, nullptr);
  // Saving brings "contain" in line with the list, which a later load would otherwise fill from
  // the old state.
  UpdateData(TRUE);
  UpdateButtons();
}

void CRuleQueryClauseDlg::OnRemove()
{
  ReturnSelectedObjects(&m_out, &m_in);
  // A name no candidate has leaves the clause; it is no candidate to offer.
  for (int i = m_out.GetCount() - 1; i >= 0; --i) {
    // The loop runs from the end because DeleteString moves the later rows up. Only the row goes;
    // the object stays in m_unresolved until the destructor.
    auto *object = static_cast<CNxObject *>(m_out.GetItemDataPtr(i));
    if (object && object->IsKindOf(RUNTIME_CLASS(CNxMissingObj)))
      m_out.DeleteString(i);
  }
  UpdateData(TRUE);
  UpdateButtons();
}

/*
 * Lets the user tick modules in a list and writes the ticks back to the document on OK. Opening
 * the dialog fills the list from the document's modules, and the buttons change only the list
 * until ApplyChecks copies the checks to the entries. The mode decides which modules are listed
 * and which flag a check stands for. The derived dialog adds a switch and an interval, held in its
 * own members until both have passed validation.
 */
#include "nodeboard/ssseldlg.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/nxbaseobj.h"
#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"

namespace {
constexpr int kEmptyItemHeight = 20;
constexpr int kMinInterval = 1, kMaxInterval = 60;
}  // namespace

BEGIN_MESSAGE_MAP(CSsSelectModulesDlg, CDialog)
ON_BN_CLICKED(IDC_SEL_CLEAR, OnClear)
ON_BN_CLICKED(IDC_SEL_ALL, OnAll)
END_MESSAGE_MAP()

CSsSelectModulesDlg::CSsSelectModulesDlg(CSsDoc *doc, int mode, CWnd *parent)
    : CSsSelectModulesDlg(doc, mode, IDD_NB_SELECT_MODULES, parent)
{}

CSsSelectModulesDlg::CSsSelectModulesDlg(CSsDoc *doc, int mode, UINT templateId, CWnd *parent)
    : CDialog(templateId, parent), m_doc(doc), m_mode(mode)
{}

BOOL CSsSelectModulesDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CString caption;
  caption.LoadString(m_mode == 1 ? IDS_SHOW_HIDE_OBJECTS : IDS_AUTOMATIC_UPDATE);
  SetWindowText(caption);
  // Refill returns early while the list has no window, so the control is attached first.
  m_list.SubclassDlgItem(IDC_SEL_LIST, this);
  Refill();
  return TRUE;
}

// Refilling an open dialog takes the checks from the document again, so ticks not yet confirmed
// with OK are lost.
void CSsSelectModulesDlg::Refill()
{
  if (!m_list.m_hWnd)
    return;
  m_list.ResetContent();
  // All items in one insertion and all checks in one pass: item by item,
  // each addition laid the list out again, and 30,000 modules took a minute.
  std::vector<CListBox::Entry> items;
  std::vector<int> checks;
  items.reserve(m_doc->Modules().size());
  checks.reserve(m_doc->Modules().size());
  for (CSsModuleEntry *e : m_doc->Modules()) {
    // Leaving out hidden modules means a row number in mode 0 is not an index into Modules().
    if (m_mode == 0 && !e->shown)
      continue;
    items.push_back({e->name.GetString(), uintptr_t(e->object)});
    checks.push_back((m_mode == 1 ? e->shown : e->updated) ? 1 : 0);
  }
  // Checks go by position, so they are set only when every item went in.
  if (m_list.AddStrings(items.data(), int(items.size())) == int(items.size()))
    m_list.SetChecks(0, checks.data(), int(checks.size()));
  m_list.SetItemHeightFromObjects(kEmptyItemHeight);
}

void CSsSelectModulesDlg::OnClear()
{
  for (int i = 0; i < m_list.GetCount(); ++i)
    m_list.SetCheck(i, 0);
}

void CSsSelectModulesDlg::OnAll()
{
  for (int i = 0; i < m_list.GetCount(); ++i)
    m_list.SetCheck(i, 1);
}

void CSsSelectModulesDlg::ApplyChecks()
{
  const auto &modules = m_doc->Modules();
  if (m_mode == 1) {
    CSsModuleTable &table = m_doc->Table();
    table.HoldDisplay();
    // Mode 1 lists every module in document order, so row i is module i; the size test covers a
    // module list that has become shorter.
    for (int i = 0; i < m_list.GetCount() && size_t(i) < modules.size(); ++i) {
      CSsModuleEntry *e = modules[size_t(i)];
      int shown = m_list.GetCheck(i) ? 1 : 0;
      // A module going from hidden to shown also joins the automatic update. The old flag has to
      // be read before SetEntryShown.
      if (!e->shown && shown)
        e->updated = 1;
      m_doc->SetEntryShown(e, shown);
      table.SetShown(e->name, shown);
    }
    table.ReleaseDisplay();
    return;
  }
  // The labels are matched in list order, each from the entry after the
  // previous match on, so that equal names take successive entries.
  size_t from = 0;
  // With modules A, B (hidden) and C, the rows are A and C: row 0 matches index 0 and sets from to
  // 1, then row 1 passes B and matches index 2. A label without a match leaves from alone.
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CString label;
    m_list.GetText(i, label);
    for (size_t k = from; k < modules.size(); ++k)
      if (modules[k]->name == label) {
        modules[k]->updated = m_list.GetCheck(i) ? 1 : 0;
        from = k + 1;
        break;
      }
  }
}

void CSsSelectModulesDlg::OnOK()
{
  ApplyChecks();
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSsAutoUpdateDlg, CSsSelectModulesDlg)
ON_BN_CLICKED(IDC_SEL_ENABLED, OnEnabledClicked)
END_MESSAGE_MAP()

CSsAutoUpdateDlg::CSsAutoUpdateDlg(CSsDoc *doc, CWnd *parent) : CSsSelectModulesDlg(doc, 0, IDD_NB_AUTO_UPDATE, parent)
{
  m_interval = doc->m_autoInterval;
  m_enabled = doc->m_autoEnabled;
}

BOOL CSsAutoUpdateDlg::OnInitDialog()
{
  CSsSelectModulesDlg::OnInitDialog();
  if (auto *spin = dynamic_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_SEL_SPIN)))
    spin->SetRange(kMinInterval, kMaxInterval);
  EnableControls(m_enabled);
  return TRUE;
}

void CSsAutoUpdateDlg::DoDataExchange(CDataExchange *dx)
{
  CSsSelectModulesDlg::DoDataExchange(dx);
  DDX_Check(dx, IDC_SEL_ENABLED, m_enabled);
  // With the switch off, "45" is stored, while "75", "5x" or an empty field keeps the old interval
  // without a message.
  if (dx->m_bSaveAndValidate && !m_enabled) {
    // A disabled field is not checked: a usable value is kept, anything
    // else leaves the interval as it was.
    CString text;
    GetDlgItemText(IDC_SEL_INTERVAL, text);
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (!text.IsEmpty() && end && !*end && v >= kMinInterval && v <= kMaxInterval)
      m_interval = int(v);
    return;
  }
  DDX_Text(dx, IDC_SEL_INTERVAL, m_interval);
  if (dx->m_bSaveAndValidate && (m_interval < kMinInterval || m_interval > kMaxInterval)) {
    AfxMessageBox("Please enter an integer between 1 and 60.", MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

void CSsAutoUpdateDlg::OnEnabledClicked()
{
  // The button is read directly because m_enabled changes only in a data exchange.
  auto *box = dynamic_cast<CButton *>(GetDlgItem(IDC_SEL_ENABLED));
  EnableControls(box && box->GetCheck());
}

void CSsAutoUpdateDlg::EnableControls(int enabled)
{
  // The switch itself is not in this list, so it can be turned on again.
  for (int id : {IDC_SEL_INTERVAL_LABEL, IDC_SEL_INTERVAL, IDC_SEL_MINUTES, IDC_SEL_CLEAR, IDC_SEL_ALL, IDC_SEL_LIST})
    if (CWnd *w = GetDlgItem(id))
      w->EnableWindow(enabled ? TRUE : FALSE);
}

void CSsAutoUpdateDlg::OnOK()
{
  // Checked first: a refused interval leaves the document as it was.
  if (!UpdateData(TRUE))
    return;
  ApplyChecks();
  m_doc->m_autoInterval = m_interval;
  m_doc->m_autoEnabled = m_enabled;
  // Ends the dialog directly, since the base OnOK would apply the checks a second time.
  EndDialog(IDOK);
}

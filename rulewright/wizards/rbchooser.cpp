/*
 * Fills a dialog's list with entries of a template set file and keeps the one the user picks. On
 * opening, two set files are read, the template set is filtered into rows, and the first row is
 * selected, which loads its description and picture. Rows carry bare pointers into the template
 * set, so that set has to outlive the list and the chosen pointer; the dialog holds it until its
 * destructor. Selection changes swap the picture and request a repaint, while OK and double-click
 * record the choice before closing.
 */
#include "wizards/rbchooser.h"

#include "rules/model/plainname.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsetsource.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"
#include "rules/model/rulebase.h"

BEGIN_MESSAGE_MAP(CRuleBaseTemplateDlg, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_RBWIZ_TEMPLATES, OnSelectionChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_RBWIZ_TEMPLATES, OnDoubleClick)
END_MESSAGE_MAP()

namespace {

// The attributes of each set, by key, as names the reader may use.
void AddDefinitions(NxSet *definitions, NxSet *set)
{
  for (int i = 0; set && i < set->Count(); ++i)
    if (!set->KeyAt(i).IsEmpty())
      definitions->Set(set->KeyAt(i), set->ValueAt(i));
}

bool PlainName(const char *name)
{
  return NxIsPlainFileName(name);
}

NxSet *ReadSetFile(const char *name, NxSet *definitions)
{
  // A name from data that is not a plain one in the current folder is
  // treated as a file that is not there.
  CNxSetFileSource source(PlainName(name) ? name : "", 0, 0, 0);
  return source.IsOpen() ? source.Read(definitions) : nullptr;
}

}  // namespace

CRuleBaseTemplateDlg::CRuleBaseTemplateDlg(const char *fileName, int mode, CWnd *parent)
    : CDialog(IDD_RBWIZ_CHOOSER, parent), m_fileName(fileName ? fileName : ""), m_mode(mode)
{
}

CRuleBaseTemplateDlg::~CRuleBaseTemplateDlg()
{
  // m_chosen is not released: it points into m_templates and holds no reference of its own.
  nxset_release(m_templates);
  nxset_release(m_objects);
  DibFree(m_dib);
}

void CRuleBaseTemplateDlg::DoDataExchange(CDataExchange *dx) { CDialog::DoDataExchange(dx); }

void CRuleBaseTemplateDlg::ReadFiles()
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *definitions = nxset_addref(new NxSet(NxAtom("")));
  if (store) {
    AddDefinitions(definitions, store->GetObjectsSet());
    AddDefinitions(definitions, store->GetSetupSet());
  }
  // The objects are read before the templates because their attributes join the definitions that
  // the template file is read with.
  NxSet *objects = ReadSetFile("objects.nxt", definitions);  // one reference, ours
  if (objects) {
    AddDefinitions(definitions, objects);
    NxSet *templates = ReadSetFile(m_fileName, definitions);
    if (templates) {
      // Both members are set together or not at all. Clearing the local hands its reference to
      // m_objects; otherwise the release below would drop it. If the templates fail to load, that
      // release frees the objects.
      m_templates = templates;
      m_objects = objects;
      objects = nullptr;
    }
  }
  nxset_release(objects);
  nxset_release(definitions);
}

NxSet *CRuleBaseTemplateDlg::RowTemplate(int row) const
{
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_RBWIZ_TEMPLATES));
  // The range check also turns the -1 that GetNextItem returns for no selection into null.
  return list && row >= 0 && row < list->GetItemCount() ? reinterpret_cast<NxSet *>(list->GetItemData(row)) : nullptr;
}

void CRuleBaseTemplateDlg::Fill()
{
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_RBWIZ_TEMPLATES));
  if (!list || !m_templates)
    return;
  CNxObjectStore *store = GetObjectStore();
  bool encryption = store && store->GetEncryptionMethods();
  const char *wanted = m_mode == RBCHOOSE_WIZARDS ? "wizard" : "template";
  const NxAtom file("file");
  // i walks the set and row counts only the entries listed. If entries 0, 2 and 5 are files and 2
  // is filtered out, 0 and 5 become rows 0 and 1, so a row number must not be used as a set index.
  for (int i = 0, row = 0; i < m_templates->Count(); ++i) {
    if (!(m_templates->KeyAt(i) == file))
      continue;
    NxSet *t = m_templates->ValueAt(i);
    if (strcasecmp(GetAttrString(t, NxAtom("type")), wanted) != 0)
      continue;
    // Without encryption methods in the store, only templates marked "none" are offered.
    if (!encryption && strcasecmp(GetAttrString(t, NxAtom("encryption")), "none") != 0)
      continue;
    list->InsertItem(row, t->Name().Text());
    list->SetItemText(row, 1, GetAttrString(t, NxAtom("description")));
    list->SetItemData(row, DWORD_PTR(t));
    ++row;
  }
}

BOOL CRuleBaseTemplateDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_RBWIZ_TEMPLATES));
  if (list) {
    const UINT titles[] = {61743, 61744};
    for (int c = 0; c < 2; ++c) {
      CString title;
      AfxLoadString(titles[c], title);
      list->InsertColumn(c, title, LVCFMT_LEFT, list->GetStringWidth(title) + 15);
    }
  }
  ReadFiles();
  Fill();
  if (list && list->GetItemCount() > 0) {
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowSelected();
    list->SetFocus();
    // FALSE tells the dialog manager to keep the focus just given to the list.
    return FALSE;
  }
  return TRUE;
}

void CRuleBaseTemplateDlg::ShowSelected()
{
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_RBWIZ_TEMPLATES));
  NxSet *t = list ? RowTemplate(list->GetNextItem(-1, LVNI_SELECTED)) : nullptr;
  if (!t)
    return;
  const char *full = GetAttrString(t, NxAtom("full-description"));
  SetDlgItemText(IDC_RBWIZ_DESCRIPTION, *full ? full : GetAttrString(t, NxAtom("description")));
  const char *bitmap = GetAttrString(t, NxAtom("bitmap-description"));
  if (!*bitmap)
    bitmap = "default.bmp";
  // A file that is not there (or not a plain name here) leaves the picture.
  FILE *f = PlainName(bitmap) ? fopen(bitmap, "rb") : nullptr;
  if (!f)
    return;
  HDIB dib = ReadDibFromFile(f);
  fclose(f);
  // The old picture goes only once the new file has opened. The palette is deleted too, before
  // m_palette is filled again from the new bitmap.
  DibFree(m_dib);
  m_dib = nullptr;
  m_palette.DeleteObject();
  // A broken file removes the picture: only the frame is drawn.
  if (dib && DibIsValid(dib)) {
    m_dib = dib;
    DibCreatePalette(m_dib, &m_palette);
  } else {
    DibFree(dib);
  }
  Invalidate();
}

void CRuleBaseTemplateDlg::OnSelectionChanged(NMHDR *, LRESULT *result)
{
  ShowSelected();
  *result = 0;
}

void CRuleBaseTemplateDlg::OnDoubleClick(NMHDR *, LRESULT *result)
{
  *result = 0;
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_RBWIZ_TEMPLATES));
  NxSet *t = list ? RowTemplate(list->GetNextItem(-1, LVNI_SELECTED)) : nullptr;
  if (!t)
    return;
  m_chosen = t;
  EndDialog(IDOK);
}

void CRuleBaseTemplateDlg::OnOK()
{
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_RBWIZ_TEMPLATES));
  if (list) {
    int row = list->GetNextItem(-1, LVNI_SELECTED);
    // With nothing selected the top visible row is taken. In an empty list row 0 fails the range
    // check, so the dialog closes with OK and a null choice.
    m_chosen = RowTemplate(row >= 0 ? row : list->GetTopIndex());
  }
  CDialog::OnOK();
}

void CRuleBaseTemplateDlg::OnPaint()
{
  CPaintDC dc(this);
  CWnd *frame = GetDlgItem(IDC_RBWIZ_PICTURE);
  if (!frame)
    return;
  CRect area;
  frame->GetWindowRect(&area);
  // GetWindowRect gives screen coordinates, but the paint DC draws in client ones.
  ScreenToClient(&area);
  dc.Draw3dRect(&area, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  if (!m_dib)
    return;
  const BYTE *header = DibLock(m_dib);
  CRect source(0, 0, int(DibWidth(header)), int(DibHeight(header)));
  DibUnlock(m_dib);
  // Four pixels on each side keep the picture off the frame: a 100 by 80 frame leaves 92 by 72.
  CRect inside(area.left + 4, area.top + 4, area.right - 4, area.bottom - 4);
  DibPaint(dc.GetSafeHdc(), &inside, m_dib, &source, &m_palette);
}

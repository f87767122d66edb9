/*
 * Builds two modal dialogs over one borrowed reference set. The first shows a message with an
 * icon, picks its buttons from the constructor's flags and the set's size, then lays them out and
 * resizes itself to fit. Its DoModal result is the id of the button that closed it, while Where
 * Used opens the second dialog on top and leaves the first open. The second flattens the nested
 * set into a list of rules and a list of referring objects. Neither dialog copies the set, so it
 * must outlive both.
 */
#include "rules/removeobjdlg.h"

#include <strings.h>

#include "nxset/nxset.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/imagelist.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"
#include "platform/qt/winutil.h"
#include "rules/res/rwaddobjres.h"

// The looked-for object is itself an entry, so a count of 1 means no references; a null set gives
// 0 too.
int HasObjectReferences(NxSet *references) { return references && references->Count() > 1; }

// ------------------------------------------------------------ CRemoveObjectDlg

BEGIN_MESSAGE_MAP(CRemoveObjectDlg, CDialog)
  ON_COMMAND_RANGE(IDC_REMOVE_WHERE_USED, IDC_REMOVE_CLOSE, OnButton)
END_MESSAGE_MAP()

CRemoveObjectDlg::CRemoveObjectDlg(NxSet *references, UINT messageId, int question, int warningIcon,
                                   int renameCaption, CWnd *parent)
    : CDialog(IDD_REMOVE_OBJECT, parent), m_references(references), m_question(question),
      m_warningIcon(warningIcon), m_renameCaption(renameCaption)
{
  RwAddObjectManagerResources();
  AfxLoadString(messageId, m_message);
}

BOOL CRemoveObjectDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (m_renameCaption == 1) {
    CString caption;
    AfxLoadString(61859, caption);
    SetWindowText(caption);
  }
  if (CWnd *text = GetDlgItem(IDC_REMOVE_MESSAGE))
    text->SetWindowText(m_message);
  // The desktop's exclamation icon for a warning, its stop icon otherwise,
  // on the dialog's face.
  if (auto *icon = static_cast<CStatic *>(GetDlgItem(IDC_REMOVE_ICON))) {
    const int size = GetSystemMetrics(SM_CXICON);
    if (HICON picture = NxStandardIcon(m_warningIcon == 1 ? NX_ICON_EXCLAMATION : NX_ICON_STOP, size)) {
      CDC memory;
      memory.CreateCompatibleDC(nullptr);
      m_icon.CreateBitmap(size, size, 1, 32, nullptr);
      CBitmap *old = memory.SelectObject(&m_icon);
      // A new bitmap's pixels are undefined, so the face colour goes down before the icon, whose
      // transparent parts let it show.
      memory.FillSolidRect(0, 0, size, size, GetSysColor(COLOR_BTNFACE));
      DrawIcon(&memory, 0, 0, picture);
      // The bitmap has to leave the memory DC before the control uses it. It is a member because
      // the control shows it for as long as the dialog is open.
      memory.SelectObject(old);
      DestroyIcon(picture);
      icon->SetBitmap(HBITMAP(m_icon.GetSafeHandle()));
    }
  }

  // Three is the most that can be chosen: Yes, No and Where Used.
  UINT ids[3];
  int n = 0;
  if (m_question == 1) {
    ids[n++] = IDC_REMOVE_YES;
    ids[n++] = IDC_REMOVE_NO;
  } else {
    ids[n++] = IDC_REMOVE_CLOSE;
  }
  if (HasObjectReferences(m_references))
    ids[n++] = IDC_REMOVE_WHERE_USED;

  CWnd *row = GetDlgItem(IDC_REMOVE_BUTTON_ROW);
  CRect frame(0, 0, 0, 0);
  if (row) {
    row->GetWindowRect(&frame);
    ScreenToClient(&frame);
  }
  // Dialog units, turned into pixels below: the width is the gap between buttons, the height the
  // margin under the row.
  CRect gapRect(0, 0, 10, 20);
  MapDialogRect(&gapRect);
  int gap = gapRect.Width();
  int total = 0;
  CRect rects[3];
  for (int i = 0; i < n; ++i) {
    GetDlgItem(ids[i])->GetWindowRect(&rects[i]);
    total += rects[i].Width();
  }
  // Centres the buttons with n - 1 gaps between them. With a 200 pixel frame, two 50 pixel buttons
  // and a gap of 10, the offset is (200 - 20 - 100 + 10) / 2 = 45, which leaves 45 on the right as
  // well.
  int left = frame.left + (frame.Width() - gap * n - total + gap) / 2;
  for (int i = 0; i < n; ++i) {
    CWnd *button = GetDlgItem(ids[i]);
    button->MoveWindow(left, frame.top, rects[i].Width(), rects[i].Height());
    button->ShowWindow(SW_SHOW);
    left += rects[i].Width() + gap;
  }
  CRect window;
  GetWindowRect(&window);
  CRect client;
  GetClientRect(&client);
  // The dialog ends 20 units under the row (its height counted from its top).
  int chrome = window.Height() - client.Height();
  MoveWindow(window.left, window.top, window.Width(), frame.bottom + gapRect.Height() + chrome);
  return TRUE;
}

// Ends with a button's own id instead of the base class's IDCANCEL, so the caller has only those
// answers to handle.
void CRemoveObjectDlg::OnCancel() { EndDialog(m_question == 1 ? IDC_REMOVE_NO : IDC_REMOVE_CLOSE); }

// The mapped range runs from 3 to 8, so ids 4 and 5 also arrive here and are ignored.
void CRemoveObjectDlg::OnButton(UINT id)
{
  if (id == IDC_REMOVE_WHERE_USED) {
    CObjectOccurrencesDlg occurrences(m_references, this);
    occurrences.DoModal();
    return;
  }
  if (id == IDC_REMOVE_YES || id == IDC_REMOVE_NO || id == IDC_REMOVE_CLOSE)
    EndDialog(int(id));
}

// ------------------------------------------------------- CObjectOccurrencesDlg

BEGIN_MESSAGE_MAP(CObjectOccurrencesDlg, CDialog)
  ON_BN_CLICKED(IDC_REMOVE_CLOSE, OnClose8)
END_MESSAGE_MAP()

CObjectOccurrencesDlg::CObjectOccurrencesDlg(NxSet *references, CWnd *parent)
    : CDialog(IDD_OBJECT_OCCURRENCES, parent), m_references(references)
{
  RwAddObjectManagerResources();
}

namespace {

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

// Column width from the blanks that pad the heading.
void AddColumn(CListCtrl *list, int column, UINT id)
{
  CString heading = Text(id);
  // Measured before TrimRight, since the trailing blanks are what widen the column.
  int width = list->GetStringWidth(heading) + 12;
  heading.TrimRight();
  list->InsertColumn(column, heading, LVCFMT_LEFT, width);
}

// An attribute's value is the name of the set stored under its key. A null set or a missing key
// gives an empty string, so callers need no check of their own.
const char *Attr(NxSet *set, const char *key)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  return value ? value->Name().Text() : "";
}

}  // namespace

BOOL CObjectOccurrencesDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  auto *rules = static_cast<CListCtrl *>(GetDlgItem(IDC_OCCUR_RULES));
  auto *objects = static_cast<CListCtrl *>(GetDlgItem(IDC_OCCUR_OBJECTS));
  if (!rules || !objects)
    return TRUE;
  AddColumn(rules, 0, 15);
  AddColumn(rules, 1, 16);
  AddColumn(rules, 2, 17);
  AddColumn(rules, 3, 831);
  AddColumn(objects, 0, 832);
  AddColumn(objects, 1, 20);
  // Checked after the columns are added, so that without a set both lists still have their
  // headings.
  if (!m_references)
    return TRUE;
  if (CWnd *name = GetDlgItem(IDC_OCCUR_NAME))
    name->SetWindowText(Attr(m_references, "object_to_look_for"));
  NxAtom ruleBaseKey("rulebase"), tabKey("tab"), ruleKey("rule"), objectKey("object");
  // Runs on across all rule bases and tabs, as it is the index of the next list row. Keys repeat
  // at each level, so entries are walked by index and those with other keys passed over.
  int row = 0;
  for (int b = 0; b < m_references->Count(); ++b) {
    if (!(m_references->KeyAt(b) == ruleBaseKey))
      continue;
    NxSet *base = m_references->ValueAt(b);
    for (int t = 0; base && t < base->Count(); ++t) {
      if (!(base->KeyAt(t) == tabKey))
        continue;
      NxSet *tab = base->ValueAt(t);
      for (int r = 0; tab && r < tab->Count(); ++r) {
        if (!(tab->KeyAt(r) == ruleKey))
          continue;
        NxSet *rule = tab->ValueAt(r);
        // A rule without the attribute compares as empty and shows "No".
        int last = strcasecmp(Attr(rule, "object_is_last_in_cell"), "yes") == 0;
        rules->InsertItem(row, last ? "Yes" : "No");
        rules->SetItemText(row, 1, base->Name().Text());
        rules->SetItemText(row, 2, tab->Name().Text());
        rules->SetItemText(row, 3, Attr(rule, "serial_number"));
        ++row;
      }
    }
  }
  row = 0;
  for (int i = 0; i < m_references->Count(); ++i) {
    if (!(m_references->KeyAt(i) == objectKey))
      continue;
    NxSet *object = m_references->ValueAt(i);
    objects->InsertItem(row, Attr(object, "type"));
    objects->SetItemText(row, 1, object ? object->Name().Text() : "");
    ++row;
  }
  // Each column as wide as its longest text, never narrower than designed.
  for (CListCtrl *list : {rules, objects})
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      // Read before autosizing overwrites it. The heading was trimmed, so autosizing can shrink a
      // column: one designed at 120 and fitted to 80 goes back to 120, while one fitted to 150
      // stays.
      int designed = list->GetColumnWidth(column);
      list->SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
      if (list->GetColumnWidth(column) < designed)
        list->SetColumnWidth(column, designed);
    }
  return TRUE;
}

void CObjectOccurrencesDlg::OnCancel() { EndDialog(IDC_REMOVE_CLOSE); }
void CObjectOccurrencesDlg::OnClose8() { EndDialog(IDC_REMOVE_CLOSE); }

// Policy > Properties picked from the menu bar on the bundled policy, as a
// person uses it with the keyboard and reads its pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/propsheet.h"
#include "platform/test/uidriver.h"
#include "props/res/rwpropsres.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

using PropertiesKeys = PropsTest;

// Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp
// to the one before, round the row; the focus goes along to the page shown.
TEST_F(PropertiesKeys, CtrlTabAndCtrlPageKeysMoveBetweenPages)
{
  ASSERT_TRUE(StartLocal());
  std::vector<int> reached;
  std::vector<bool> focusOnPage;
  int count = 0;
  NxDialogScript script;
  script.Expect("Properties Setup", [&](NxDialogDriver &d) {
    CPropertySheet *sheet = d.Sheet();
    count = sheet->GetPageCount();
    NxUiDriver hands(sheet);
    struct Press {
      UINT vk, keys;
    } presses[] = {
        {VK_TAB, MK_CONTROL},           {VK_NEXT, MK_CONTROL},           {VK_TAB, MK_CONTROL | MK_SHIFT},
        {VK_PRIOR, MK_CONTROL},         {VK_PRIOR, MK_CONTROL},          {VK_TAB, MK_CONTROL},
    };
    for (const Press &p : presses) {
      hands.Key(p.vk, p.keys);
      reached.push_back(sheet->GetActiveIndex());
      CWnd *focus = CWnd::GetFocus();
      CPropertyPage *page = sheet->GetActivePage();
      focusOnPage.push_back(focus && page && page->m_hWnd && focus->GetParent() == page);
    }
    d.Click(IDCANCEL);
  });
  NxUiDriver frame(app->GetMainFrame());
  ASSERT_TRUE(frame.PickMenu(kPropertiesCommand));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_GT(count, 2);
  EXPECT_EQ(reached, (std::vector<int>{1, 2, 1, 0, count - 1, 0}));
  EXPECT_EQ(focusOnPage, std::vector<bool>(6, true));
}

struct Found {
  const char *text;
  CWnd *wnd;
};

BOOL FindStatic(HWND h, LPARAM lParam)
{
  auto *found = reinterpret_cast<Found *>(lParam);
  CWnd *w = CWnd::FromHandle(h);
  CString text;
  if (w)
    w->GetWindowText(text);
  if (w && text == found->text) {
    found->wnd = w;
    return FALSE;
  }
  return TRUE;
}

CRect RectIn(CWnd *page, CWnd *control)
{
  CRect r;
  control->GetWindowRect(&r);
  page->ScreenToClient(&r);
  return r;
}

// On Security Servers, "HTTP Servers:" heads its list: above it, at its
// left edge, below the SMTP message's field rather than beside it.
TEST_F(PropertiesKeys, HttpServersStandsOverItsList)
{
  ASSERT_TRUE(StartLocal());
  CRect label, list, smtp;
  bool found = false;
  NxDialogScript script;
  script.Expect("Properties Setup", [&](NxDialogDriver &d) {
    NxUiDriver hands(d.Sheet());
    hands.ClickTab(0, TabOf(IDD_PROP_SECSERVERS));
    CPropertyPage *page = d.Sheet()->GetActivePage();
    ASSERT_EQ(page->GetTemplateId(), UINT(IDD_PROP_SECSERVERS));
    Found heading{"&HTTP Servers: ", nullptr};
    EnumChildWindows(page->m_hWnd, FindStatic, LPARAM(&heading));
    found = heading.wnd != nullptr;
    if (found) {
      label = RectIn(page, heading.wnd);
      list = RectIn(page, d.Item(IDC_SS_SERVERS));
      smtp = RectIn(page, d.Item(IDC_SS_SMTP_MSG));
    }
    d.Click(IDCANCEL);
  });
  NxUiDriver frame(app->GetMainFrame());
  ASSERT_TRUE(frame.PickMenu(kPropertiesCommand));
  ASSERT_TRUE(found);
  EXPECT_GE(label.top, smtp.bottom) << "beside the SMTP field";
  EXPECT_LE(label.bottom, list.top);
  EXPECT_LE(list.top - label.bottom, 12);
  EXPECT_LE(std::abs(label.left - list.left), 4);
}

}  // namespace

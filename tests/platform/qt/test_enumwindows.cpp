/*
 * Builds a small window tree and checks how EnumChildWindows walks it. A host dialog owns two
 * controls and a child pane, which owns one control; Collect gets a Walk through the LPARAM and
 * notes each window's control id. The same callback serves a full walk and one cut short, since
 * the Walk says how many ids to take.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/dialog.h"

namespace {

enum : UINT { IDD_HOST = 9401, IDD_PANE = 9402, IDC_A = 1001, IDC_B = 1002, IDC_INNER = 1003 };

const NxDlgItem kHost[] = {
    {IDC_A, NX_CTL_EDIT, "", 0, 7, 7, 50, 12},
    {IDC_B, NX_CTL_BUTTON, "B", BS_PUSHBUTTON, 7, 22, 50, 14},
};
const NxDlgItem kPane[] = {{IDC_INNER, NX_CTL_EDIT, "", 0, 7, 7, 50, 12}};
const NxDlgTemplate kTemplates[] = {
    {IDD_HOST, "Host", WS_CAPTION, 0, 0, 120, 80, nullptr, 8, kHost, 2},
    {IDD_PANE, nullptr, WS_CHILD, 0, 40, 100, 30, nullptr, 8, kPane, 1},
};

struct Walk {
  std::vector<int> ids;
  size_t stopAfter = 100;
};

BOOL Collect(HWND h, LPARAM lParam)
{
  auto *walk = reinterpret_cast<Walk *>(lParam);
  walk->ids.push_back(CWnd::FromHandle(h)->GetDlgCtrlID());
  // FALSE ends the walk: with stopAfter 2, the second call makes the size 2, and 2 < 2 fails.
  return walk->ids.size() < walk->stopAfter;
}

TEST(EnumChildWindows, VisitsDescendantsInCreationOrderUntilStopped)
{
  NxClearDialogTemplates();
  NxAddDialogTemplates(kTemplates, 2);
  CDialog host(IDD_HOST), pane(IDD_PANE);
  ASSERT_TRUE(host.Create(IDD_HOST));
  ASSERT_TRUE(pane.Create(IDD_PANE, &host));
  int paneId = pane.GetDlgCtrlID();

  Walk all;
  EXPECT_TRUE(EnumChildWindows(host.m_hWnd, Collect, LPARAM(&all)));
  // IDC_INNER belongs to the pane, not the host, so its presence shows that grandchildren are
  // visited too.
  EXPECT_EQ(all.ids, (std::vector<int>{IDC_A, IDC_B, paneId, int(IDC_INNER)}));

  Walk two;
  two.stopAfter = 2;
  EXPECT_FALSE(EnumChildWindows(host.m_hWnd, Collect, LPARAM(&two)));
  EXPECT_EQ(two.ids, (std::vector<int>{IDC_A, IDC_B}));

  EXPECT_FALSE(EnumChildWindows(nullptr, Collect, LPARAM(&all)));
}

}  // namespace

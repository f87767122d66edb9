// Showing a screen of a virtual list view: the list asks its parent for the
// rows in sight only, so a screen costs the same at a thousand rows and at a
// million, at the top and in the middle.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/qtqueue.h"

namespace {

enum : UINT { IDD_VIRTUAL = 100, IDC_LIST = 101 };

const NxDlgItem kItems[] = {
    {IDC_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_OWNERDATA, 0, 0, 300, 200},
};
const NxDlgTemplate kTemplate = {IDD_VIRTUAL, "Virtual", WS_CAPTION, 0, 0, 300, 200, nullptr, 8, kItems, 1};

class Host : public CDialog {
public:
  Host() : CDialog(IDD_VIRTUAL) {}
  long long asked = 0;
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *) override
  {
    auto *di = reinterpret_cast<NMLVDISPINFO *>(lParam);
    if (di->hdr.code != LVN_GETDISPINFO)
      return FALSE;
    ++asked;
    if (di->item.mask & LVIF_TEXT)
      snprintf(di->item.pszText, size_t(di->item.cchTextMax), "host-%d.%d", di->item.iItem, di->item.iSubItem);
    return TRUE;
  }
};

void BM_VirtualListScreen(benchmark::State &state)
{
  NxQtEnsureApplication();
  NxAddDialogTemplates(&kTemplate, 1);
  Host host;
  if (!host.Create(IDD_VIRTUAL)) {
    state.SkipWithError("no dialog");
    return;
  }
  auto *list = static_cast<CListCtrl *>(host.GetDlgItem(IDC_LIST));
  for (int c = 0; c < 4; ++c)
    list->InsertColumn(c, "Column", LVCFMT_LEFT, 70);
  int rows = int(state.range(0));
  list->SetItemCount(rows);
  list->EnsureVisible(rows / 2, FALSE);
  for (auto _ : state)
    benchmark::DoNotOptimize(NxPaintWindowNow(list));
  state.counters["asked/screen"] = double(host.asked) / double(state.iterations());
  host.DestroyWindow();
}

BENCHMARK(BM_VirtualListScreen)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

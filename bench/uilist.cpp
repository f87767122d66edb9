// The owner-drawn list: appending and sorting ten thousand items by a
// column, and painting one screen, which costs the same at a thousand items
// and at ten thousand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/uidrag.h"
#include "common/uilistctrl.h"
#include "platform/qt/dialog.h"
#include "platform/qt/qtqueue.h"

namespace {

enum : UINT { IDD_HOST = 100 };
const NxDlgItem kItems[] = {{IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 250, 180, 40, 14}};
const NxDlgTemplate kTemplate = {IDD_HOST, "Host", WS_CAPTION, 0, 0, 300, 200, nullptr, 8, kItems, 1};

class SizedList : public CUIListCtrl {
public:
  using CUIListCtrl::CUIListCtrl;
  // Whatever column is asked for, the answer is the text behind the five characters of "item-", so
  // "item-07919" gives "07919". An item text shorter than that prefix would be read past its end.
  CString GetSubItemText(CUIListItem *item, const char *) override { return CString(item->text + 5); }
};

struct Fixture {
  explicit Fixture(int rows)
  {
    NxQtEnsureApplication();
    NxAddDialogTemplates(&kTemplate, 1);
    host.Create(IDD_HOST);
    CRect r(0, 0, 400, 300);
    list = std::make_unique<SizedList>(&host, &r, false, false, false);
    list->SetViewStyle(1);
    list->AddColumn("Name", 120, 0);
    list->AddColumn("Number", 80, 2);
    char text[32];
    for (int i = 0; i < rows; ++i) {
      // 7919 is prime and divides neither 1000 nor 10000, so each number comes up exactly once but
      // out of order: with 10000 rows the first four are 0, 7919, 5838 and 3757.
      snprintf(text, sizeof text, "item-%05d", (i * 7919) % rows);
      items.push_back(std::make_unique<CUIListItem>(text));
      if (i % 3 == 0)
        items.back()->color = RGB(200, 0, 0);
    }
  }
  ~Fixture()
  {
    // The list was handed bare item pointers and its parent's address, so it goes while both still
    // exist. Left to member order, the items would be destroyed before it.
    list.reset();
    host.DestroyWindow();
  }
  CUIDragManager manager{nullptr};
  CDialog host{IDD_HOST};
  std::unique_ptr<SizedList> list;
  std::vector<std::unique_ptr<CUIListItem>> items;
};

void BM_AppendAndSort(benchmark::State &state)
{
  Fixture f(int(state.range(0)));
  for (auto _ : state) {
    // Emptying is timed along with the append and the sort. The fixture keeps owning the items, so
    // the same objects are appended again each round.
    f.list->CListCtrl::DeleteAllItems();
    for (auto &item : f.items)
      f.list->AppendItem(item.get());
    f.list->SortByColumn(1, true);
  }
}
BENCHMARK(BM_AppendAndSort)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PaintScreen(benchmark::State &state)
{
  Fixture f(int(state.range(0)));
  for (auto &item : f.items)
    f.list->AppendItem(item.get());
  // Scrolls to the middle item, 500 of 1000, so the painted screen has rows both above and below
  // it.
  f.list->EnsureVisible(f.list->GetItem(int(state.range(0)) / 2));
  for (auto _ : state)
    benchmark::DoNotOptimize(NxPaintWindowNow(f.list.get()));
}
BENCHMARK(BM_PaintScreen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

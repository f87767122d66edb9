// A selection that few records of a large log meet, set as a person sets it
// (each column's menu, Selection..., the criterion's dialog): the page is
// filled with matching records however far apart they lie, and the export
// holds every one of them, to the last record of the log that meets it.
#include "auditrafixture.h"

#include <fstream>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/serveroperationdlg.h"
#include "platform/qt/filedlg.h"
#include "platform/test/uidriver.h"

namespace {

class SparseSelectionTest : public AuditraFixture {
protected:
  // Whether a record meets the selection: gw-main, a drop, from 10:00:00 to 10:02:00.
  static bool Meets(const std::string &origin, const std::string &action, const std::string &time)
  {
    return origin == "gw-main" && action == "drop" && time >= "10:00:00" && time <= "10:02:00";
  }
  bool SlotMeets(int slot)
  {
    const CAuditraLogRecord &r = Client().GetRecord(slot);
    auto text = [&](const char *key) {
      const char *v = r.GetField(key);
      return std::string(v ? v : "");
    };
    return Meets(text("origin"), text("action"), text("time"));
  }
  // The quoted cells of an export line.
  static std::vector<std::string> CellsOf(const std::string &line)
  {
    std::vector<std::string> out;
    for (size_t pos = 0; pos < line.size() && line[pos] == '"';) {
      size_t end = line.find("\"  ", pos + 1);
      if (end == std::string::npos)
        break;
      out.push_back(line.substr(pos + 1, end - pos - 1));
      pos = end + 3;
    }
    return out;
  }
  int ShownPlace(const char *field)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn(field), place = 0;
    for (int i = 0; i < index; ++i)
      place += layout->IsColumnShown(i) ? 1 : 0;
    return layout->IsColumnShown(index) ? place : -1;
  }
};

// 1,000,000 records three seconds apart: the selection meets 96 of them,
// a few each day, the first ones on the first day and the last ones on the
// thirty-fifth.
TEST_F(SparseSelectionTest, ThePageIsFilledAndTheExportHoldsEveryMatchingRecord)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  SelectThroughTheColumnMenu(ui, "origin", 133, [](NxDialogDriver &dlg) {
    dlg.Type(1057, "gw-main");
    dlg.Click(1008);
    dlg.Click(IDOK);
  });
  SelectThroughTheColumnMenu(ui, "time", 229, [](NxDialogDriver &dlg) {
    dlg.Type(1001, "10:00:00");
    dlg.Type(1002, "10:02:00");
    dlg.Click(1003);
    dlg.Click(IDOK);
  });
  SelectThroughTheColumnMenu(ui, "action", 226, TickValueAndOk("drop"));
  ASSERT_EQ(3, View()->GetSelections()->Count());

  // A full page of matching records, not a short one with empty rows.
  ASSERT_GT(Client().Capacity(), 20);
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
  for (int slot = 0; slot < Client().FilledCount(); ++slot)
    EXPECT_TRUE(SlotMeets(slot)) << "slot " << slot << ": record " << Num(slot);
  EXPECT_FALSE(Client().IsEndOfFile());

  // File > Export...: every matching record, in order.
  std::string path = work + "/sparse.txt";
  NxDialogScript script;
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
      .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        for (int guard = 0; !d.Dialog()->IsEnded(); ++guard) {
          ASSERT_LT(guard, 200000) << "the export never ended";
          if (!NxPumpMessage(NX_MSG_ALL))
            NxWaitMessage(NX_MSG_ALL, NxNowMs() + 50);
        }
      });
  ASSERT_TRUE(ui.PickMenu(ID_EXPORT));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_TRUE(boxes.Shown().empty());
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(CellsOf(line));
  }
  ASSERT_EQ(96u, lines.size());
  int num = ShownPlace("num"), origin = ShownPlace("origin"), action = ShownPlace("action"),
      time = ShownPlace("time");
  ASSERT_GE(std::min({num, origin, action, time}), 0);
  long long last = -1;
  for (const auto &cells : lines) {
    ASSERT_GT(cells.size(), size_t(std::max({num, origin, action, time})));
    EXPECT_TRUE(Meets(cells[size_t(origin)], cells[size_t(action)], cells[size_t(time)])) << cells[size_t(num)];
    long long n = std::stoll(cells[size_t(num)]);
    EXPECT_GT(n, last) << "in the log's order";
    last = n;
  }
  // The page's first record is the export's first; the export's last is the
  // last the log holds: End shows it at the bottom of the page.
  EXPECT_EQ(Num(0), lines.front()[size_t(num)]);
  ui.Key(VK_END);
  Settle();
  ASSERT_GT(Client().FilledCount(), 0);
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
  EXPECT_TRUE(Client().IsEndOfFile());
  EXPECT_EQ(Num(Client().FilledCount() - 1), lines.back()[size_t(num)]);
  EXPECT_GT(last, 900000) << "the log's last day has matching records too";
}

}  // namespace

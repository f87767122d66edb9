// Opening a selection file that is no selection: the viewer says what is
// wrong with the file and keeps the selection it had, edits included. What
// the shipped files offer: a criterion for every column the menus list, one
// that the server applies.
#include "auditrafixture.h"

#include <fstream>
#include <functional>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/nxbaseobj.h"
#include "common/nxobjlist.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace {

class SelectionFileTest : public AuditraFixture {
protected:
  std::string logPropsText()
  {
    NxSet *props = app->m_pDoc->GetLogProps();
    const char *t = props ? nxset_to_string(nullptr, 0, props) : nullptr;
    return t ? t : "<none>";
  }
  // Select > By columns: every column the sub-menu offers opens its
  // criterion's dialog (caption: the column's title and "Selection
  // Criterion"), which is cancelled; a column without a criterion would
  // only say it cannot be edited. How many were offered.
  int EveryOfferedColumnOpensItsCriterion(NxUiDriver &ui)
  {
    int offered = 0;
    for (UINT id : ui.MenuCommands()) {
      if (id < ID_SEL_FIRST || id >= ID_SEL_FIRST + UINT(CAuditraView::kMenuColumns))
        continue;
      NxUiDriver::MenuState item = ui.MenuShows(id);
      SCOPED_TRACE(std::string(item.text));
      EXPECT_TRUE(item.enabled);
      ++offered;
      const size_t shown = boxes.Shown().size();
      bool opened = false;
      NxDialogScript script;
      script.Expect(std::string(item.text) + " Selection Criterion", [&](NxDialogDriver &dlg) {
        opened = true;
        dlg.Click(IDCANCEL);
      });
      EXPECT_TRUE(ui.PickMenu(id));
      NxUiDriver::Settle();
      EXPECT_TRUE(opened);
      EXPECT_EQ(shown, boxes.Shown().size()) << (boxes.Shown().empty() ? "" : boxes.Shown().back().text.c_str());
      script.DropRemaining();
    }
    return offered;
  }
};

TEST_F(SelectionFileTest, AFileThatIsNoSelectionIsRefusedWithItsReasonAndTheSelectionStays)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  // An edit not saved yet.
  ASSERT_TRUE(d.Command(ID_WIDTH_DEFAULT_ALL));
  ASSERT_TRUE(app->m_pDoc->IsModified());
  const std::string props = logPropsText();
  const int columns = View()->Layout()->GetColumnCount();
  ASSERT_GT(columns, 5);
  const CString title = app->m_pDoc->GetTitle();

  struct Case {
    const char *file;
    std::string content;
    const char *says;
  };
  const Case cases[] = {
      {"nolog.nx", "(selection\n\t:other (x)\n)\n",
       "Selection file <nolog.nx> is not a log selection: it has no log-props with fields."},
      {"nofields.nx", "(selection\n\t:log-props (\n\t\t:fields ()\n\t)\n)\n",
       "Selection file <nofields.nx> is not a log selection: it has no log-props with fields."},
      {"garbage.nx", std::string("\x01\x02\xff garbage ( ( :", 17),
       "Selection file <garbage.nx> cannot be read: it is damaged or not a selection file."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = work + "/" + c.file;
    {
      std::ofstream out(path, std::ios::binary);
      out << c.content;
    }
    boxes.Answer(IDNO);  // "Save changes to Selection: ...?"
    boxes.Answer(IDOK);  // what is wrong with the file
    NxDialogScript script;
    script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &dd) { dd.ChooseFile(path.c_str()); });
    const size_t shown = boxes.Shown().size();
    ASSERT_TRUE(d.Command(ID_SELECTION_OPEN));
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    ASSERT_EQ(shown + 2, boxes.Shown().size());
    EXPECT_EQ(c.says, boxes.Shown().back().text);
    // The selection stays as it was, still to be saved.
    EXPECT_EQ(props, logPropsText());
    EXPECT_EQ(columns, View()->Layout()->GetColumnCount());
    EXPECT_TRUE(app->m_pDoc->IsModified());
    EXPECT_EQ(title, app->m_pDoc->GetTitle());
  }
}

// A new selection offers what the default one offers: the Action and Type
// columns keep their value lists, so a criterion can be chosen on them.
TEST_F(SelectionFileTest, ANewSelectionCanFilterByActionAndType)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  NxDialogScript script;
  script.Expect(IDD_NEW_SELECTION, [&](NxDialogDriver &dlg) {
    dlg.Type(1097, "fresh");
    dlg.Click(IDOK);
  });
  ASSERT_TRUE(d.Command(ID_SELECTION_NEW));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  Settle();
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_TRUE(app->m_pDoc->IsModified());
  CAuditraColumnLayout *layout = View()->Layout();
  struct Case {
    const char *column;
    std::vector<const char *> values;
  };
  for (const Case &c : {Case{"action", {"accept", "drop", "reject"}}, Case{"type", {"alert", "log"}}}) {
    SCOPED_TRACE(c.column);
    int index = layout->FindColumn(c.column);
    ASSERT_GE(index, 0);
    std::vector<std::string> offered;
    script.Expect(226, [&](NxDialogDriver &dlg) {
      auto *list = static_cast<CListBox *>(dlg.Item(1108));
      for (int i = 0; i < list->GetCount(); ++i)
        if (auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i)))
          offered.push_back(o->GetName());
      dlg.Click(IDCANCEL);
    });
    ASSERT_TRUE(d.Command(ID_SEL_FIRST + UINT(index)));
    for (const char *v : c.values)
      EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), v)) << v;
  }
}

// Each shipped selection file, as the program loads it (Log mode's at
// start-up, Account and Active mode's when the mode is picked, the template
// by New Selection), gives every column a criterion: Product and Proto.
// among them, which list their values, and Rule, a range of numbers.
TEST_F(SelectionFileTest, EveryShippedFileGivesEveryOfferedColumnACriterion)
{
  ASSERT_EQ("ok", server.Command("log nx.alog=50"));
  ASSERT_EQ("ok", server.Command("log nx.vlog=40"));
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    if (mode) {
      ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, mode));
      Settle();
    }
    ASSERT_EQ(mode, app->GetLogMode());
    const char *file = mode == 0 ? "logview.nx" : mode == 1 ? "logaccount.nx" : "logactive.nx";
    ASSERT_EQ(file, std::string(app->m_pDoc->GetSelectionFileName()));
    for (const char *field : {"product", "proto", "rule"})
      EXPECT_GE(View()->Layout()->FindColumn(field), 0) << field;
    EXPECT_EQ(View()->Layout()->GetColumnCount(), EveryOfferedColumnOpensItsCriterion(ui));
  }
  NxDialogScript script;
  script.Expect(IDD_NEW_SELECTION, [&](NxDialogDriver &dlg) {
    NxUiDriver person(dlg.Window());
    person.Type("fresh");
    person.Key(VK_RETURN);
  });
  ASSERT_TRUE(ui.PickMenu(ID_SELECTION_NEW));
  Settle();
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_EQ("fresh.nx", std::string(app->m_pDoc->GetSelectionFileName()));
  SCOPED_TRACE("logview.dat");
  EXPECT_EQ(View()->Layout()->GetColumnCount(), EveryOfferedColumnOpensItsCriterion(ui));
}

// Product and Proto. choose from their values, Rule takes a range, each
// from the column's own menu; the server's answer then holds only records
// that meet the criteria.
TEST_F(SelectionFileTest, ProductProtoAndRuleCriteriaFilterTheRecords)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  auto range = [](const char *from, const char *to) {
    return [from, to](NxDialogDriver &dlg) {
      dlg.Type(1004, from);
      dlg.Type(1002, to);
      dlg.Click(IDOK);
    };
  };
  struct Case {
    const char *field;
    UINT dialog;
    std::function<void(NxDialogDriver &)> step;
    std::function<bool(const std::string &)> meets;
  };
  const Case cases[] = {
      {"product", 226, TickValueAndOk("Quaydam"), [](const std::string &v) { return v == "quaydam"; }},
      {"proto", 226, TickValueAndOk("udp"), [](const std::string &v) { return v == "udp"; }},
      {"rule", 131, range("3", "5"), [](const std::string &v) { return v == "3" || v == "4" || v == "5"; }},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].field);
    SelectThroughTheColumnMenu(ui, cases[c].field, cases[c].dialog, cases[c].step);
    ASSERT_EQ(Client().Capacity(), Client().FilledCount()) << "a full page of them";
    // The criteria so far all hold on every record of the page.
    std::string missed;
    for (int slot = 0; slot < Client().FilledCount(); ++slot)
      for (size_t k = 0; k <= c; ++k) {
        const char *v = Client().GetRecord(slot).GetField(cases[k].field);
        if (!cases[k].meets(v ? v : ""))
          missed += " " + Num(slot) + ":" + cases[k].field + "=" + (v ? v : "");
      }
    EXPECT_EQ("", missed);
  }
}

}  // namespace

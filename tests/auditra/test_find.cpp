// Find: the kind of find each column offers, the find dialogs' checks, the
// values a later find starts from, and the server's answer moving the page
// or only the selection.
#include "auditrafixture.h"

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "auditra/searchobj.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace {

std::string LeafFind(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "<absent>";
}

std::string CaptionFind(NxDialogDriver &dlg)
{
  CString s;
  dlg.Window()->GetWindowText(s);
  return s.GetString();
}

TEST(FindClasses, SearchTypeThenGotoTypeExactCaseElsePattern)
{
  struct Row {
    const char *search, *go;
    const CRuntimeClass *cls;
  } rows[] = {
      {"date_and_time", nullptr, RUNTIME_CLASS(CSearchDateTimeObject)},
      {"goto_num", nullptr, RUNTIME_CLASS(CSearchNumObject)},
      {"by-pattern", "goto_num", RUNTIME_CLASS(CSearchByPatternObject)},
      {nullptr, "goto_num", RUNTIME_CLASS(CSearchNumObject)},
      {"Date_And_Time", "goto_num", RUNTIME_CLASS(CSearchNumObject)},
      {"other", "date_and_time", RUNTIME_CLASS(CSearchDateTimeObject)},
      {"Goto_Num", "GOTO_NUM", RUNTIME_CLASS(CSearchByPatternObject)},
      {nullptr, nullptr, RUNTIME_CLASS(CSearchByPatternObject)},
  };
  for (const Row &r : rows)
    EXPECT_EQ(r.cls, SearchObjectClass(r.search, r.go)) << (r.search ? r.search : "-") << " " << (r.go ? r.go : "-");
}

class FindTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_TRUE(StartAlice());
    Settle();
  }
  int Index(const char *name) { return View()->Layout()->FindColumn(name); }
  CAuditraListColumn *Column(const char *name) { return View()->Layout()->GetColumn(Index(name)); }
  int SelectedSlot()
  {
    for (int i = 0; i < Client().FilledCount(); ++i)
      if (Client().GetRecord(i).IsSelected())
        return i;
    return -1;
  }
  std::string Field(int slot, const char *key)
  {
    const char *f = slot >= 0 ? Client().GetRecord(slot).GetField(key) : nullptr;
    return f ? f : "-";
  }
  // Runs a find command through the frame and waits for the answer; the body sent.
  std::string FindBy(UINT command)
  {
    NxFrameDriver d(Frame());
    size_t before = MoveBodies().size();
    EXPECT_TRUE(d.Command(command));
    Settle();
    std::vector<std::string> bodies = MoveBodies();
    return bodies.size() > before ? bodies.back() : std::string();
  }
};

TEST_F(FindTest, PatternFindOnThePageMovesOnlyTheSelectionAndTheNextOneStartsFromItsValues)
{
  ASSERT_GT(Client().FilledCount(), 10);
  std::string firstNum = Num(0);
  std::string src = Field(6, "src");
  UINT command = ID_FIND_FIRST + UINT(Index("src"));
  NxDialogScript script;
  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("Find Source", CaptionFind(dlg));
    EXPECT_EQ("", std::string(dlg.Text(1023)));
    EXPECT_EQ(1, dlg.Check(1015));
    EXPECT_EQ(0, dlg.Check(1016));
    EXPECT_EQ(0, dlg.Check(1021));
    // An empty pattern is refused and the dialog stays.
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    EXPECT_FALSE(dlg.Dialog()->IsEnded());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ("Value is required!", boxes.Shown().back().text);
    dlg.Type(1023, src.c_str());
    dlg.Click(IDOK);
  });
  std::string body = FindBy(command);
  EXPECT_NE(std::string::npos, body.find("user_event (search)")) << body;
  EXPECT_NE(std::string::npos, body.find("parameter_type (find_search)")) << body;
  EXPECT_NE(std::string::npos, body.find("field (src)")) << body;
  EXPECT_NE(std::string::npos, body.find("direction (forward)")) << body;
  // Record 6 was on the page: the page stays, the selection moves to it.
  EXPECT_EQ(firstNum, Num(0));
  EXPECT_EQ(6, SelectedSlot());
  EXPECT_EQ(src, Field(SelectedSlot(), "src"));
  // The column keeps the find set under its own name.
  EXPECT_EQ("find_search", std::string(Column("src")->GetLastSearch()->Name().Text()));

  // The next find opens with that pattern and direction; this one is off the page.
  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(src, std::string(dlg.Text(1023)));
    EXPECT_EQ(1, dlg.Check(1015));
    dlg.Type(1023, "10.0.*.200");
    dlg.Click(IDOK);
  });
  FindBy(command);
  EXPECT_EQ("199", Num(0));
  EXPECT_EQ(0, SelectedSlot());

  // Backward from there finds the earlier record again (or one like it).
  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("10.0.*.200", std::string(dlg.Text(1023)));
    dlg.Type(1023, src.c_str());
    dlg.Click(1016);
    dlg.Click(IDOK);
  });
  body = FindBy(command);
  EXPECT_NE(std::string::npos, body.find("direction (backward)")) << body;
  int slot = SelectedSlot();
  ASSERT_GE(slot, 0);
  EXPECT_NE(std::string::npos, Field(slot, "src").find(src));
  EXPECT_LT(std::stoll(Field(slot, "num")), 199);

  // Cancel keeps the last find and sends nothing.
  NxSet *last = Column("src")->GetLastSearch();
  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(1, dlg.Check(1016));
    dlg.Type(1023, "never");
    dlg.Click(IDCANCEL);
  });
  EXPECT_EQ("", FindBy(command));
  EXPECT_EQ(last, Column("src")->GetLastSearch());
  EXPECT_EQ(src, LeafFind(last, "src"));
}

TEST_F(FindTest, FindInAllFieldsSearchesEveryField)
{
  NxDialogScript script;
  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("Find in all fields", CaptionFind(dlg));
    dlg.Type(1023, "quaydam");
    dlg.Click(1021);
    dlg.Click(IDOK);
  });
  std::string body = FindBy(ID_FIND_ALL);
  EXPECT_NE(std::string::npos, body.find("field (search_all_fields)")) << body;
  EXPECT_NE(std::string::npos, body.find("search_all_fields (quaydam)")) << body;
  EXPECT_NE(std::string::npos, body.find("direction (from-top)")) << body;
  int slot = SelectedSlot();
  ASSERT_GE(slot, 0);
  EXPECT_EQ("quaydam", Field(slot, "product"));
}

// Find opens again with the last pattern in its edit, selected, as a
// dialog's first field comes up: what a person types replaces it.
TEST_F(FindTest, ThePatternKeptIsSelectedSoTypingReplacesIt)
{
  NxDialogScript script;
  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(1023, dlg.FocusId());
    NxUiDriver(dlg.Window()).Type("module started");
    dlg.Click(IDOK);
  });
  std::string body = FindBy(ID_FIND_ALL);
  EXPECT_NE(std::string::npos, body.find("search_all_fields (\"module started\")")) << body;

  script.Expect(150, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("module started", std::string(dlg.Text(1023)));
    EXPECT_EQ(1023, dlg.FocusId());
    NxUiDriver person(dlg.Window());
    person.Type("module");
    EXPECT_EQ("module", std::string(dlg.Text(1023)));
    person.Key(VK_RETURN);
  });
  body = FindBy(ID_FIND_ALL);
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_NE(std::string::npos, body.find("search_all_fields (module)")) << body;
  int slot = SelectedSlot();
  ASSERT_GE(slot, 0);
  EXPECT_EQ(0u, Field(slot, "info").find("module")) << Field(slot, "info");
}

TEST_F(FindTest, NumberFindJumpsToTheEntry)
{
  NxDialogScript script;
  script.Expect(164, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(std::string("Find ") + Column("num")->GetLongTitle(), CaptionFind(dlg));
    EXPECT_EQ(std::string(Column("num")->GetLongTitle()) + ":", std::string(dlg.Text(1047)));
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    EXPECT_FALSE(dlg.Dialog()->IsEnded());
    EXPECT_EQ("Value is required!", boxes.Shown().back().text);
    dlg.Type(1048, "5000");
    dlg.Click(IDOK);
  });
  std::string body = FindBy(ID_FIND_FIRST + UINT(Index("num")));
  EXPECT_NE(std::string::npos, body.find("parameter_type (find_goto)")) << body;
  EXPECT_NE(std::string::npos, body.find("num (5000)")) << body;
  EXPECT_EQ("5000", Num(0));
  EXPECT_EQ(0, SelectedSlot());
}

// A find is held in memory and sent in the binary form, never kept in a
// file: a pattern or an entry number holding double quotes goes to the
// server as typed (the server's record of it is its text form, which
// writes a double quote as an apostrophe).
TEST_F(FindTest, FindAndGoToNumberSendATextWithDoubleQuotes)
{
  struct Row {
    UINT command, dialog;
    int edit;
    const char *typed, *field;
    std::string recorded;
  } rows[] = {
      {ID_FIND_ALL, 150, 1023, "policy \"Standard\"", "search_all_fields", "policy 'Standard'"},
      {ID_FIND_FIRST + UINT(Index("num")), 164, 1048, "12\"", "num", "12'"},
  };
  NxUiDriver ui(Frame());
  for (const Row &r : rows) {
    size_t before = MoveBodies().size(), shown = boxes.Shown().size();
    bool ended = false;
    NxDialogScript script;
    script.Expect(r.dialog, [&](NxDialogDriver &dlg) {
      dlg.Type(r.edit, r.typed);
      boxes.Answer(IDOK);  // what the server then says: nothing matches
      dlg.Click(IDOK);
      ended = dlg.Dialog()->IsEnded();
      if (!ended)
        dlg.Click(IDCANCEL);
    });
    ASSERT_TRUE(ui.PickMenu(r.command));
    Settle();
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_TRUE(ended) << r.typed << " was refused: " << (boxes.Shown().size() > shown ? boxes.Shown().back().text : "");
    std::vector<std::string> bodies = MoveBodies();
    if (bodies.size() != before + 1) {
      ADD_FAILURE() << r.typed << " was not sent";
      continue;
    }
    EXPECT_NE(std::string::npos, bodies.back().find("parameter_type (find_")) << bodies.back();
    EXPECT_NE(std::string::npos, bodies.back().find(r.recorded)) << bodies.back();
    EXPECT_EQ(shown + 1, boxes.Shown().size());
    EXPECT_EQ("No records under current selection match this find (starting from current position).",
              boxes.Shown().back().text);
    CAuditraListColumn *column = r.command == ID_FIND_ALL ? nullptr : Column(r.field);
    if (column)
      EXPECT_EQ(r.typed, LeafFind(column->GetLastSearch(), r.field));
  }
}

TEST_F(FindTest, DateFindChecksAndNormalisesTheDate)
{
  struct Row {
    const char *date, *time;
    const char *message;  // null: accepted
    const char *stored;
  } rows[] = {
      {"", "", "Date cannot be empty!", nullptr},
      {"1/15/05", "", "Value is not valid!", nullptr},
      {"13/15/05", "", "Value is not valid!", nullptr},
      {"01/32/2005", "", "Value is not valid!", nullptr},
      {"01/15/1989", "", "Value is not valid!", nullptr},
      {"01/15/05", "25:00", "not valid", nullptr},
      {"01/15/05", "", nullptr, "01/15/2005"},
      {"01/15/1999", "10:30", nullptr, "01/15/99"},
      {"12/31/99", "", nullptr, "12/31/99"},
  };
  for (const Row &r : rows) {
    NxDialogScript script;
    script.Expect(163, [&](NxDialogDriver &dlg) {
      EXPECT_EQ(std::string("Find ") + Column("date")->GetLongTitle(), CaptionFind(dlg));
      dlg.Type(1045, r.date);
      dlg.Type(1046, r.time);
      if (r.message) {
        boxes.Answer(IDOK);
        dlg.Click(IDOK);
        EXPECT_FALSE(dlg.Dialog()->IsEnded()) << r.date;
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_NE(std::string::npos, boxes.Shown().back().text.find(r.message)) << r.date << " " << r.time;
        dlg.Click(IDCANCEL);
      } else {
        dlg.Click(IDOK);
      }
    });
    NxSet *out = nullptr;
    int result = RunColumnFind(Column("date"), &out);
    if (r.message) {
      EXPECT_EQ(0, result) << r.date;
      EXPECT_EQ(nullptr, out);
      continue;
    }
    ASSERT_EQ(1, result) << r.date;
    EXPECT_EQ("find_goto", std::string(out->Name().Text()));
    EXPECT_EQ("date", LeafFind(out, "field"));
    EXPECT_EQ(r.stored, LeafFind(out, "date")) << r.date;
    EXPECT_EQ(r.time, LeafFind(out, "time"));
    nxset_release(out);
  }
  // The date column's next find starts from the last date, and the server
  // jumps to the first record at or after it.
  NxDialogScript script;
  script.Expect(163, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("12/31/99", std::string(dlg.Text(1045)));
    dlg.Type(1045, "01/02/26");
    dlg.Type(1046, "09:00:30");
    dlg.Click(IDOK);
  });
  std::string body = FindBy(ID_FIND_FIRST + UINT(Index("date")));
  EXPECT_NE(std::string::npos, body.find("date (\"01/02/2026\")")) << body;
  EXPECT_EQ("28810", Num(0));
  EXPECT_EQ("01/02/26", Field(0, "date"));
  EXPECT_EQ("09:00:30", Field(0, "time"));
}

}  // namespace

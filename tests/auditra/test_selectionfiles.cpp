// Opening a selection file that is no selection: the viewer says what is
// wrong with the file and keeps the selection it had, edits included.
#include "auditrafixture.h"

#include <fstream>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/nxbaseobj.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"

namespace {

class SelectionFileTest : public AuditraFixture {
protected:
  std::string logPropsText()
  {
    NxSet *props = app->m_pDoc->GetLogProps();
    const char *t = props ? nxset_to_string(nullptr, 0, props) : nullptr;
    return t ? t : "<none>";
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

}  // namespace

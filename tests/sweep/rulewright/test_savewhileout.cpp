// A Save while an object's save is out: the object edited in its manager
// (renamed, or its comment changed), its save held by the server past its
// time-out ("No response", the not-known box), the policy saved on one of
// the ways a person saves it, and then the held save refused. The Save
// stored the tables and rules as the editor held them, with the change:
// the refusal puts the change back here, its box says that the server
// keeps what that Save stored rather than that it was taken back, the
// editor asks "Save changes?" at Exit, and the next Save stores the object
// on the server as it was. An object the Save does not store (a user
// group's comment) is taken back here as before. One row for each
// category the managers edit, each saved another way. Judged by what the
// server's files hold and what the boxes say.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/policywarning.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/adtrrouting.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/sweep/harness/sweep.h"

namespace savewhileout {

// The ways a person saves the policy.
enum class SaveWay { CtrlS, FileSave, ToolButton, SaveChangesYes, InstallFirst };

const char *SaveWayName(SaveWay way)
{
  switch (way) {
  case SaveWay::CtrlS: return "Ctrl+S";
  case SaveWay::FileSave: return "File > Save";
  case SaveWay::ToolButton: return "the tool bar's Save";
  case SaveWay::SaveChangesYes: return "File > Open, \"Save changes?\" Yes";
  case SaveWay::InstallFirst: return "Policy > Install, which saves first";
  }
  return "";
}

struct Row {
  const char *what;
  UINT manager;
  const char *object;
  const char *field;  // the label of the field typed over
  const char *typed;
  const char *subject;  // the object's save
  const char *file;     // where the server keeps it
  const char *table;    // its table there (none: the file is the list)
  SaveWay way;
  // Whether the Save stores the object, or, renamed, the rules that name it.
  bool savedByTheSave;
};

// The object called name in a served file: its name when there, and its
// comment ("" when not there).
std::pair<bool, std::string> ServedObject(const std::string &folder, const Row &row, const std::string &name)
{
  std::ifstream in(folder + "/" + row.file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  NxSet *top = nxset_from_string(text.c_str());
  if (!top)
    return {false, "(unreadable " + std::string(row.file) + ")"};
  nxset_addref(top);
  std::pair<bool, std::string> found{false, ""};
  NxSet *list = row.table ? top->Find(NxAtom(row.table)) : top;
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && name == list->ValueAt(i)->Name().Text()) {
      const char *comment = GetAttrString(list->ValueAt(i), NxAtom("comments"));
      found = {true, comment ? comment : ""};
    }
  nxset_release(top);
  return found;
}

// Boxes answered as their default button says, "Save changes?" as asked.
class SaveBoxes : public NxMessageBoxService {
public:
  SaveBoxes() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~SaveBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *, UINT type) override
  {
    texts.emplace_back(text ? text : "");
    if (texts.back() == "Save changes?")
      return saveChanges;
    return NxDefaultButton(type);
  }
  std::string Joined(size_t from = 0) const
  {
    std::string out;
    for (size_t i = from; i < texts.size(); ++i)
      out += "[" + texts[i] + "] ";
    return out;
  }
  std::vector<std::string> texts;
  int saveChanges = IDCANCEL;

private:
  NxMessageBoxService *m_prev;
};

// Modal windows handed to onWindow with their depth.
class SaveWindows : public NxModalHook {
public:
  SaveWindows() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }
  ~SaveWindows() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    ++m_depth;
    if (onWindow)
      onWindow(wnd, templateId, m_depth);
    Leave(wnd);
    --m_depth;
  }
  // Cancel, else the close box, as a person who wants nothing of it.
  static void Leave(CWnd *wnd)
  {
    sweep::LeaveWindow(wnd);
  }
  std::function<void(CWnd *, UINT, int)> onWindow;

private:
  NxModalHook *m_prev;
  int m_depth = 0;
};

class SaveWhileOut : public EditorServerFixture<AppFixture> {
protected:
  std::string served;
  CNxSession *session = nullptr;

  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    session = GetSession();
    ASSERT_NE(session, nullptr);
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  CMainFrame *Frame() { return app->GetMainFrame(); }
  std::string Status()
  {
    auto *bar = Frame() ? DYNAMIC_DOWNCAST(CStatusBar, Frame()->GetMessageBar()) : nullptr;
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string();
  }
  std::string ServedRules()
  {
    std::ifstream in(served + "/rules.nxs");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The row's object edited in its manager as a person edits it, its save
  // held and refused by the server once let go, its wait run into its
  // time-out: true when the editor holds the change.
  bool EditHeld(const Row &row, const std::string &name)
  {
    bool edited = false;
    SaveWindows windows;
    windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
      NxUiDriver ui(wnd);
      if (depth == 1 && templateId == IDD_ADD_OBJECT) {
        auto *list = dynamic_cast<CListBox *>(wnd->GetDlgItem(IDC_ADDOBJ_LIST));
        const int at = list ? list->FindStringExact(-1, row.object) : -1;
        EXPECT_GE(at, 0) << row.object << " is not listed";
        if (at >= 0) {
          ui.ClickRow(IDC_ADDOBJ_LIST, at);
          ui.Click(IDC_ADDOBJ_EDIT);
        }
        if (NxDialogDriver(wnd).IsOpen())
          ui.Click(IDOK);
      } else if (templateId == IDD_REMOVE_OBJECT) {
        // The rename's question about what names the object: Yes.
        ui.Click(IDC_REMOVE_YES);
      } else if (depth == 2 && !edited) {
        CWnd *field = OkEveryWindow::FieldAfterLabel(wnd, row.field);
        EXPECT_NE(field, nullptr) << "no field " << row.field;
        if (!field)
          return;
        ui.KeyIn(field->GetDlgCtrlID(), 'A', MK_CONTROL);
        ui.Type(row.typed);
        EXPECT_EQ("ok", server->Command(std::string("rule subject=") + row.subject +
                                        " count=1 status=error code=9 errtext=held%20and%20refused mode=hold"));
        TimeOutEachRequestOnceHeld(session, row.subject);
        ui.Click(IDOK);
        edited = !NxDialogDriver(wnd).IsOpen();
        EXPECT_TRUE(edited) << "the editor of " << row.object << " did not take OK";
      }
    };
    EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(row.manager));
    NxSetIdleHandler(nullptr);
    CNxObjectStore *store = app->GetStore();
    for (int c = 0; c < NXCAT_COUNT; ++c)
      if (CNxObject *o = store->GetCategory(c)->Lookup(name.c_str())) {
        const char *comment = GetAttrString(o->GetSet(), NxAtom("comments"));
        return edited && (std::string(row.field) == "Name:" || (comment && std::string(comment) == row.typed));
      }
    return false;
  }
  // The policy saved the row's way; anything else its windows ask is left.
  void SaveTheWay(SaveWay way, SaveBoxes &boxes)
  {
    SaveWindows windows;
    windows.onWindow = [](CWnd *wnd, UINT templateId, int depth) {
      // The warnings on the way to Install's targets are read and passed.
      if (depth == 1 && (templateId == IDD_ADTR_ROUTING || templateId == IDD_POLICY_WARNING))
        NxUiDriver(wnd).Click(IDOK);
    };
    NxUiDriver ui(Frame());
    boxes.saveChanges = IDYES;
    switch (way) {
    case SaveWay::CtrlS:
      ui.Key('S', MK_CONTROL);
      break;
    case SaveWay::FileSave:
      EXPECT_TRUE(ui.PickMenu(ID_FILE_SAVE));
      break;
    case SaveWay::ToolButton:
      EXPECT_TRUE(ui.PressToolButton(ID_FILE_SAVE));
      break;
    case SaveWay::SaveChangesYes:
      EXPECT_TRUE(ui.PickMenu(ID_FILE_OPEN));
      break;
    case SaveWay::InstallFirst:
      EXPECT_TRUE(ui.PickMenu(32772));
      break;
    }
    NxUiDriver::Settle();
    boxes.saveChanges = IDCANCEL;
  }
  // One row: its object's save held and refused after a policy Save the
  // row's way, what the editor says and holds, and the next Save. last: the
  // table's last row, after which Exit asks nothing more.
  void RunRow(const Row &row, bool last)
  {
    ASSERT_NE(Frame(), nullptr) << "the editor ended in an earlier row";
    const bool renamed = std::string(row.field) == "Name:";
    const std::string name = renamed ? row.typed : row.object;
    const auto before = ServedObject(served, row, row.object);
    ASSERT_TRUE(before.first) << row.object << " is not on the server";
    SaveBoxes boxes;
    ASSERT_TRUE(EditHeld(row, name)) << "the edit was not given: " << boxes.Joined();
    EXPECT_NE(boxes.Joined().find("whether it saved " + name + " is not known"), std::string::npos) << boxes.Joined();

    // The Save, with the object's save still out.
    size_t from = boxes.texts.size();
    SaveTheWay(row.way, boxes);
    EXPECT_EQ(Status(), "Save completed successfully!") << boxes.Joined(from);
    if (row.way == SaveWay::SaveChangesYes) {
      // The question names the save whose answer is out, as Exit's does.
      EXPECT_NE(boxes.Joined(from).find("[Save changes?\n\nNot known, the server has not answered yet: the save of " +
                                        name + ".]"),
                std::string::npos)
          << boxes.Joined(from);
    }
    if (row.savedByTheSave) {
      if (renamed && std::string(row.file) == "objects.nxs") {
        EXPECT_TRUE(ServedObject(served, row, name).first) << "the Save did not store " << name;
      } else if (!renamed) {
        EXPECT_EQ(ServedObject(served, row, row.object).second, row.typed) << "the Save did not store the comment";
      }
      if (renamed && row.manager != ID_MANAGE_NETOBJ) {
        EXPECT_NE(ServedRules().find(name), std::string::npos) << "the stored rules do not name " << name;
      }
    }

    // The server refuses the held save.
    from = boxes.texts.size();
    EXPECT_EQ("ok", server->Command("release"));
    EXPECT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    const std::string told = boxes.Joined(from);
    std::cout << row.what << ", " << SaveWayName(row.way) << ": " << told << std::endl;
    ASSERT_EQ(boxes.texts.size(), from + 1) << told;
    EXPECT_NE(told.find("held and refused"), std::string::npos) << told;
    EXPECT_NE(told.find("the save of " + name), std::string::npos) << told;
    if (row.savedByTheSave) {
      EXPECT_EQ(told.find("Taken back"), std::string::npos) << "taken back, of what the server keeps: " << told;
      EXPECT_NE(told.find("the server keeps that until the next Save"), std::string::npos) << told;
    } else {
      EXPECT_NE(told.find("Taken back here"), std::string::npos) << told;
    }
    // The editor holds the object as before.
    CNxObjectStore *store = app->GetStore();
    bool shownAsBefore = false;
    for (int c = 0; c < NXCAT_COUNT; ++c)
      if (CNxObject *o = store->GetCategory(c)->Lookup(row.object)) {
        const char *comment = GetAttrString(o->GetSet(), NxAtom("comments"));
        shownAsBefore = (comment ? comment : "") == before.second;
      }
    EXPECT_TRUE(shownAsBefore) << row.object << " is not as before in the editor";

    // What the server holds otherwise is unsaved work: Exit asks (Cancel
    // keeps the editor), and the next Save stores the object as before.
    if (row.savedByTheSave) {
      from = boxes.texts.size();
      ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_APP_EXIT));
      NxUiDriver::Settle();
      ASSERT_NE(Frame(), nullptr) << "the editor ended without asking: " << boxes.Joined(from);
      EXPECT_EQ(boxes.Joined(from), "[Save changes?] ");
    }
    NxUiDriver(Frame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(ServedObject(served, row, row.object), before) << "the server does not hold " << row.object
                                                               << " as before";
    if (renamed) {
      EXPECT_FALSE(ServedObject(served, row, name).first) << "the server still holds " << name;
      EXPECT_EQ(ServedRules().find(name), std::string::npos) << "the stored rules still name " << name;
    }
    // Nothing is left unsaved: Exit asks nothing more (Cancel'd if it does).
    from = boxes.texts.size();
    if (!last)
      return;
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_APP_EXIT));
    NxUiDriver::Settle();
    EXPECT_EQ(boxes.Joined(from), "") << "asked at Exit with nothing unsaved";
    EXPECT_EQ(Frame(), nullptr);
  }
};

TEST_F(SaveWhileOut, ARefusalAfterASaveStaysMarkedForTheNextSave)
{
  const Row rows[] = {
      {"Network Objects > mail-srv renamed mail-srv2", ID_MANAGE_NETOBJ, "mail-srv", "Name:", "mail-srv2",
       "modify-net-obj", "objects.nxs", "netobj", SaveWay::CtrlS, true},
      {"Services > http renamed http2", ID_MANAGE_SERVICES, "http", "Name:", "http2", "modify-srv-obj", "objects.nxs",
       "servobj", SaveWay::FileSave, true},
      {"Resources > ftp-downloads, its comment", ID_MANAGE_RESOURCES, "ftp-downloads", "Comment:", "held-comment",
       "modify-res-obj", "objects.nxs", "resourcesobj", SaveWay::ToolButton, true},
      {"Servers > radius-main, its comment", ID_MANAGE_SERVERS, "radius-main", "Comment:", "held-comment",
       "modify-server-obj", "objects.nxs", "servers", SaveWay::SaveChangesYes, true},
      {"Time > work-hours, its comment", ID_MANAGE_TIME, "work-hours", "Comment:", "held-comment", "modify-time-obj",
       "objects.nxs", "timeobj", SaveWay::InstallFirst, true},
      {"Users > ops renamed ops2", ID_MANAGE_USERS, "ops", "Name:", "ops2", "set-user-group", "users.nxs", nullptr,
       SaveWay::CtrlS, true},
      {"Users > ops, its comment", ID_MANAGE_USERS, "ops", "Comment:", "held-comment", "set-user-group", "users.nxs",
       nullptr, SaveWay::FileSave, false},
  };
  // Each row runs and reports on its own: a fatal failure of one ends
  // that row's steps only, and the rows after it still run.
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.what) + ", saved by " + SaveWayName(row.way));
    RunRow(row, &row == &rows[std::size(rows) - 1]);
  }
}

}  // namespace savewhileout

// The log viewer started for a test: a temporary registry and working
// folder (with the shipped selection files), a manual clock, scripted boxes
// and dialogs, and the test management server serving a generated log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "auditra/auditraapp.h"
#include "auditra/auditradoc.h"
#include "auditra/auditraview.h"
#include "auditra/columnlayout.h"
#include "auditra/mainfrm.h"
#include "auditra/res/auditrares.h"
#include "common/nxbaseobj.h"
#include "common/nxobjlist.h"
#include "common/registryfuncs.h"
#include "common/registry.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/print.h"
#include "platform/test/waitbound.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

inline const std::string kAlicePw = "s3cret-pw";

class AuditraFixture : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxTestMessageBoxes boxes;
  nxtest::ServerProcess server;
  std::unique_ptr<CAuditraApp> app;
  std::string oldCwd;
  std::string work;
  std::string savedHome;
  bool homeSet = false, hadHome = false;

  void SetUp() override
  {
    NxQtEnsureApplication();
    NxResetQueue();
    char buf[4096];
    oldCwd = getcwd(buf, sizeof buf) ? buf : ".";
    work = reg.dir() + "/work";
    std::filesystem::create_directories(work);
    for (const char *f : {"logview.nx", "logaccount.nx", "logactive.nx", "logview.dat"})
      std::filesystem::copy_file(std::string(NX_AUDITRA_RES) + "/" + f, work + "/" + f);
    ASSERT_EQ(0, chdir(work.c_str()));
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    ASSERT_EQ("ok", server.Command("login users=" + std::string(NX_FIXTURES) + "/login/users.nxs key=" + reg.dir() +
                                   "/server.key"));
    ASSERT_EQ("ok", server.Command("log nx.log=1000000"));
    ASSERT_EQ("ok ", server.Command("database " + std::string(NX_FIXTURES) + "/auditra/db").substr(0, 3));
  }

  void TearDown() override
  {
    if (app) {
      if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        app->m_pMainWnd->DestroyWindow();
      NxResetQueue();
      app->ExitInstance();
      app.reset();
    }
    NxSetIdleHandler(nullptr);
    NxResetQueue();
    [[maybe_unused]] int rc = chdir(oldCwd.c_str());
    if (homeSet) {
      if (hadHome)
        setenv("HOME", savedHome.c_str(), 1);
      else
        unsetenv("HOME");
    }
  }

  // The person's home for the rest of the test: HOME set to dir, the test
  // runner's own put back at the end.
  void SetHome(const std::string &dir)
  {
    if (!homeSet) {
      homeSet = true;
      if (const char *h = getenv("HOME")) {
        hadHome = true;
        savedHome = h;
      }
    }
    setenv("HOME", dir.c_str(), 1);
  }

  bool MainWindowOpen() { return app->m_pMainWnd && app->m_pMainWnd->m_hWnd; }
  // Ends the viewer (its main window, when still open, closed first) and
  // empties the queue after it, so that the next round starts a new one.
  void EndViewer()
  {
    if (MainWindowOpen())
      app->m_pMainWnd->DestroyWindow();
    NxResetQueue();
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }

  // File > Exit as a person picks it, the program ended.
  void ExitByMenu(NxUiDriver &ui)
  {
    ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
    NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); });
    ASSERT_FALSE(MainWindowOpen()) << "Exit did not end the program";
    EndViewer();
  }

  // Starts the viewer with a command line; its InitInstance's result.
  BOOL Start(std::vector<CString> args)
  {
    app = std::make_unique<CAuditraApp>();
    app->m_args = std::move(args);
    return app->InitInstance();
  }
  BOOL StartAlice() { return Start({"connect", "127.0.0.1", "alice", kAlicePw.c_str()}); }

  CAuditraView *View() { return app->m_pView; }
  CAuditraRecordClient &Client() { return View()->Client(); }
  CMainFrame *Frame() { return app->m_pFrame; }
  // Rows per printed page, and the strips of columns a page of records
  // prints in, as the view counts them on the printer's DC.
  int RowsPerPrintedPage()
  {
    CPrintDialog measure(FALSE);
    return View()->PrintedRows(CDC::FromHandle(measure.NxPreviewDC()));
  }
  size_t PrintedStripCount()
  {
    CPrintDialog measure(FALSE);
    return View()->PrintStrips(CDC::FromHandle(measure.NxPreviewDC())).size();
  }

  // Dispatches until pred holds; a minute of real time without it fails the test.
  template <class P> void PumpUntil(P pred)
  {
    ASSERT_TRUE(NxPumpUntil(pred)) << "condition never held";
  }
  // Until the client has no request out and nothing deferred.
  void Settle()
  {
    PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0 && Client().QueueLength() == 0; });
  }

  // The bodies of the "move-and-get-records" requests the server received, in text form.
  std::vector<std::string> MoveBodies()
  {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      if (!s)
        continue;
      nxset_addref(s);
      if (std::string(nxobj_get(s, "subject")) == "move-and-get-records")
        if (NxSet *b = s->Find(NxAtom("body"))) {
          const char *t = nxset_to_string(nullptr, 0, b);
          out.push_back(t ? t : "");
        }
      nxset_release(s);
    }
    return out;
  }
  std::vector<std::string> Subjects()
  {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      if (!s)
        continue;
      nxset_addref(s);
      out.push_back(nxobj_get(s, "subject"));
      nxset_release(s);
    }
    return out;
  }
  // Right-click on field's header, Selection..., step in the criterion's
  // dialog (templateId).
  // A right-click on the header of field's column, scrolled into sight as
  // a person scrolls: what the header's menu does is the caller's script.
  void RightClickColumnHeader(NxUiDriver &ui, const char *field)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn(field), left = 0;
    ASSERT_GE(index, 0);
    for (int i = 0; i < index; ++i)
      left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
    CRect client;
    View()->GetClientRect(&client);
    while (left + 10 - View()->GetScrollPosition().x >= client.Width())
      ASSERT_TRUE(ui.ClickScrollBar(View(), false, SB_PAGEDOWN));
    ui.RightClick(View(), CPoint(left + 10 - View()->GetScrollPosition().x, 10));
  }
  void SelectThroughTheColumnMenu(NxUiDriver &ui, const char *field, UINT templateId, NxDialogScript::Step step)
  {
    NxPopupMenuPicks popups;
    popups.Pick(ID_COLUMN_SELECTION);
    NxDialogScript script;
    script.Expect(templateId, std::move(step));
    ASSERT_NO_FATAL_FAILURE(RightClickColumnHeader(ui, field));
    NxUiDriver::Settle();
    Settle();
    EXPECT_EQ(0u, script.Remaining());
  }
  // A value criterion's dialog, as a person answers it: the box of the value
  // named name ticked in the list of values, then OK.
  static NxDialogScript::Step TickValueAndOk(const char *name)
  {
    return [name](NxDialogDriver &dlg) {
      auto *list = static_cast<CNxObjSelectListbox *>(dlg.Item(1108));
      int at = -1;
      for (int i = 0; i < list->GetCount(); ++i) {
        auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i));
        if (o && !strcmp(o->GetName(), name))
          at = i;
      }
      ASSERT_GE(at, 0) << name << " is not offered";
      dlg.ClickItem(1108, at, 2);  // in its check box
      ASSERT_EQ(1, list->GetCheck(at));
      dlg.Click(IDOK);
    };
  }
  // Options, Resolve Addresses ticked unless it is, OK: as blocking needs
  // the names resolved. ticked is the box's state at OK.
  void ResolveAddressesThroughOptions(NxUiDriver &ui, int &ticked)
  {
    NxDialogScript script;
    script.Expect(0, [&](NxDialogDriver &d) {
      NxUiDriver sheet(d.Window());
      if (sheet.Check(1029) == 0)
        sheet.Click(1029);
      ticked = sheet.Check(1029);
      sheet.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_OPTIONS));
    Settle();
    EXPECT_EQ(0u, script.Remaining()) << "the Options did not open";
  }
  std::string Num(int slot) { const char *n = Client().GetRecord(slot).GetField("num"); return n ? n : "-"; }
};

// The body's keys in order with their leaf values, compact: "goto(goto_type=By-Records,val=5) user_event=...".
std::string Shape(const std::string &bodyText);

// The shape of a records request's position keys and fixed tail.
inline std::string Move(const char *gotoType, const std::string &val, const char *event, long count, const char *send)
{
  return "goto(" + std::string(gotoType) + "," + val + ") user_event=" + event +
         " number_of_records=" + std::to_string(count) + " send_the_goto_record=" + send +
         " reply_per_record=false order_of_records=forward";
}

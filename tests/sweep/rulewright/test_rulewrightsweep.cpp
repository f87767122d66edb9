// The policy editor's command and dialog sweep: every menu item and tool
// button on the bundled policy in local mode, and logged in to the test
// server as the writer, as a second (read-only) editor, as alice and as
// nobw; one start each.
#include <algorithm>
#include <sstream>

#include "common/nxobjcategory.h"
#include "nxset/nxsetio.h"
#include "rules/model/ruletab.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/sweep/knownfaults.h"

namespace {

class RulewrightSweep : public EditorServerFixture<AppFixture> {
protected:
  // Every attribute of a set, one line per leaf: its path of keys (an
  // unnamed entry counts as "*") and its value.
  static void Leaves(NxSet *set, const std::string &prefix, std::vector<std::string> &out, int depth)
  {
    if (!set || depth > 12)
      return;
    if (set->Count() == 0) {
      out.push_back(prefix + "=" + set->Name().Text());
      return;
    }
    for (int i = 0; i < set->Count(); ++i) {
      const char *key = set->KeyAt(i).Text();
      NxSet *value = set->ValueAt(i);
      std::string path = prefix + "/" + (key && *key ? key : "*");
      if (value && value->Count() == 0) {
        out.push_back(path + "=" + value->Name().Text());
      } else if (value) {
        // An unnamed entry is named by what it refers to (a group's member),
        // whether it is written as the name alone or with the member's copy.
        if (!(key && *key)) {
          out.push_back(path + "=" + value->Name().Text());
          path += "/" + std::string(value->Name().Text());
        }
        Leaves(value, path, out, depth + 1);
      }
    }
  }
  // The objects of every category with their attributes, and the rules of
  // every rule base: what a dialog's Cancel must leave as it found, and
  // what an untouched OK may only add to (the fields it writes).
  std::string Model()
  {
    std::vector<std::string> lines;
    CNxObjectStore *store = app ? app->GetStore() : nullptr;
    if (!store)
      return "";
    for (int c = 0; c < NXCAT_COUNT; ++c) {
      CNxObjectCategory *cat = store->GetCategory(c);
      for (POSITION pos = cat->GetStartPosition(); pos;) {
        CNxObject *o = nullptr;
        cat->GetNextObject(pos, o);
        if (!o)
          continue;
        std::string name = std::to_string(c) + " " + o->GetName();
        lines.push_back("object " + name);
        std::vector<std::string> leaves;
        Leaves(o->GetSet(), "", leaves, 0);
        for (const std::string &l : leaves)
          lines.push_back(name + " " + l);
      }
    }
    if (CNxRulesDoc *doc = app->GetRulesDoc())
      for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < doc->GetRuleBaseCount(kind); ++i) {
          CRuleBase *rb = doc->GetRuleBase(i, kind);
          // The copy kept to revert to is what was last saved, not what a
          // person edits: a save (Install saves first) rightly renews it.
          if (rb == doc->GetRevertCopy(kind))
            continue;
          std::string line = "object rulebase " + std::to_string(kind) + " " + rb->GetName().GetString();
          for (int t = 0; t < rb->GetTabCount(); ++t)
            line += " " + std::to_string(rb->GetTab(t) ? rb->GetTab(t)->GetRuleCount() : -1);
          lines.push_back(line);
        }
    // The order a category keeps its objects in is not what a person edits.
    std::sort(lines.begin(), lines.end());
    std::ostringstream out;
    for (const std::string &l : lines)
      out << l << '\n';
    return out.str();
  }
  sweep::Program Describe(const char *state)
  {
    sweep::Program p;
    p.name = "rulewright";
    p.state = state;
    p.frame = [this]() -> CFrameWnd * { return app ? app->GetMainFrame() : nullptr; };
    p.requests = [this] { return server->Requests().size(); };
    p.model = [this] { return Model(); };
    p.folders = {policy};
    return p;
  }
  void Serve()
  {
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  void Run(sweep::Sweep &s)
  {
    // Exit ends the program: picked last, its effect is the window going
    // (after its questions, answered with their defaults).
    s.Ending(ID_APP_EXIT);
    // New, Open and Delete put another policy (or none) in place of the one
    // the rest of the sweep looks at: they come after everything else.
    s.Late(ID_FILE_NEW);
    s.Late(ID_FILE_OPEN);
    s.Late(ID_POLICY_DELETE);
    // Copy puts the rule on the editor's own clipboard: a person sees it
    // only when pasting, which the Paste items after it do.
    s.Invisible(ID_EDIT_COPY, "the copy is seen when pasted");
    s.Run();
    for (const std::string &line : s.Log())
      std::cout << line << "\n";
    s.Expect(sweep::kKnownFaults);
  }
};

TEST_F(RulewrightSweep, LocalPolicy)
{
  ASSERT_TRUE(StartLocal());
  sweep::Sweep s(Describe("local policy"));
  Run(s);
}

TEST_F(RulewrightSweep, Writer)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  sweep::Sweep s(Describe("editor"));
  Run(s);
}

TEST_F(RulewrightSweep, SecondEditorReadOnly)
{
  Serve();
  // Another editor holds the lock: this one is granted the read-only word.
  ASSERT_EQ("ok", server->Command("rule subject=lock-database body=(body :granted-permissions (1240))"));
  boxes.AllowUnscriptedOk(true);  // the note that the permissions were reduced
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  boxes.AllowUnscriptedOk(false);
  ASSERT_EQ(0x1240u, app->GetStore()->GetPermissions());
  sweep::Sweep s(Describe("second editor"));
  Run(s);
}

TEST_F(RulewrightSweep, Alice)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "alice", "s3cret-pw"}));
  sweep::Sweep s(Describe("alice"));
  Run(s);
}

TEST_F(RulewrightSweep, NoBandwidth)
{
  Serve();
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "nobw", "nobw-pw"}));
  sweep::Sweep s(Describe("nobw"));
  Run(s);
}

}  // namespace

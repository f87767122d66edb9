// The user sheet from the users manager of the running editor: locally on a
// copy of the bundled policy (File > Save writes users.nxs), and against the
// test management server (each OK sends one "set-user"; a rename replaces
// the server's entry).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/crypt.h"
#include "objdlg/res/rwuserres.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Edits users through the main frame of the running editor and checks the result where it ends up:
// in the users.nxs written by File > Save, or in the requests and users.nxs of the test server.
// EditFromManager scripts the manager and the sheet it opens, and TypePassword works inside that
// sheet. A server test calls ServeAndConnect first, then clears the requests again before a second
// edit that it wants to count.
constexpr UINT kManageUsers = 32818;

// Gives null when the file cannot be opened. Otherwise the caller owns a reference and gives it
// back with nxset_release.
NxSet *ReadSetFile(const std::string &path)
{
  FILE *f = fopen(path.c_str(), "r");
  if (!f)
    return nullptr;
  NxSet *set = nxset_addref(nxset_read_nodefs(f));
  fclose(f);
  return set;
}

// The names of the entries of a users file, in order.
std::vector<std::string> EntryNames(NxSet *users)
{
  std::vector<std::string> names;
  // Entries are the elements with an empty key; elements with a key are skipped. A null set gives
  // an empty list.
  for (int i = 0; users && i < users->Count(); ++i)
    if (!*users->KeyAt(i).Text())
      names.push_back(users->ValueAt(i)->Name().Text());
  return names;
}

// The result is borrowed from users, so it is used before users is released. A null set or an
// unknown name gives null.
NxSet *Entry(NxSet *users, const char *name)
{
  for (int i = 0; users && i < users->Count(); ++i)
    if (users->ValueAt(i)->Name() == NxAtom(name))
      return users->ValueAt(i);
  return nullptr;
}

class UserServerTest : public EditorServerFixture<AppFixture> {
protected:
  std::string serverDir;

  // The server answers from a copy of the policy, whose folder is kept.
  void ServeAndConnect()
  {
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    // Drops the three characters of "ok "; the rest of the answer is the folder of the server's
    // copy.
    serverDir = answer.substr(3);
    // The port has to be in the registry before the editor starts and connects.
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_TRUE(StartConnected());
    boxes.AllowUnscriptedOk(false);
    // Forgets what connecting itself sent, so later counts cover the edits only.
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // Manage > Users, Edit on the user, the sheet's step, then Close.
  void EditFromManager(const char *user, std::function<void(NxDialogDriver &)> step)
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      std::vector<std::string> listed = AddObjectListed(d);
      int row = -1;
      for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i] == user)
          row = int(i);
      ASSERT_GE(row, 0) << user;
      d.Select(IDC_ADDOBJ_LIST, row);
      // The sheet is modal: its step runs inside this click, and the manager is closed only
      // afterwards.
      d.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    script.Expect("User Properties", step);
    ASSERT_TRUE(driver.Command(kManageUsers));
    // Zero shows that both the manager and the sheet really appeared.
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // On the Authentication page: the internal password scheme and a typed password.
  static void TypePassword(NxDialogDriver &d, const char *password)
  {
    std::vector<std::string> tabs;
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      tabs.push_back(d.Sheet()->GetPage(i)->GetCaption().GetString());
    // Guards the fixed page index 2 used next.
    EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Groups", "Authentication", "Location", "Time",
                                              "Encryption"}));
    d.SelectTab(2);
    d.Select(IDC_USRAUTH_SCHEME, 3);
    d.Type(IDC_INTERNAL_PASSWORD, password);
  }
  static void ExpectHashOf(NxSet *user, const char *password)
  {
    ASSERT_NE(user, nullptr);
    std::string hash = GetAttrString(user, NxAtom("internal_password"));
    ASSERT_EQ(hash.size(), 13u) << hash;
    // The hash begins with its two-character salt, so hashing the typed password with that salt
    // must give the same 13 characters.
    EXPECT_EQ(hash, nx_crypt(password, hash.substr(0, 2).c_str()));
  }
};

TEST_F(UserServerTest, LocallyAPasswordTypedForAliceIsSavedAsItsHash)
{
  ASSERT_TRUE(StartLocal());
  // The sheet's OK is disabled without the user permission, so rights are set before the manager
  // opens.
  app->GetStore()->SetPermissions(0x7fffffff);
  EditFromManager("alice", [](NxDialogDriver &d) {
    TypePassword(d, "n3w-pass");
    d.Click(IDOK);
  });
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  NxSet *users = ReadSetFile(policy + "/users.nxs");
  ASSERT_NE(users, nullptr);
  ExpectHashOf(Entry(users, "alice"), "n3w-pass");
  // Searches the text of the whole file, not just alice's entry.
  EXPECT_EQ(std::string(nxset_to_string(nullptr, 0, users)).find("n3w-pass"), std::string::npos);
  nxset_release(users);
}

TEST_F(UserServerTest, EachOkSendsOneSetUserAndARenameReplacesTheEntry)
{
  ServeAndConnect();
  EditFromManager("alice", [](NxDialogDriver &d) {
    TypePassword(d, "s3cr3t");
    d.Click(IDOK);
  });
  std::vector<NxSet *> sent = Requests("set-user");
  ASSERT_EQ(sent.size(), 1u);
  NxSet *body = sent[0]->Find(NxAtom("body"));
  NxSet *user = body ? body->Find(NxAtom("user")) : nullptr;
  ExpectHashOf(user, "s3cr3t");
  // body and user lie inside the sent sets, so these are released only after the checks.
  for (NxSet *s : sent)
    nxset_release(s);

  ASSERT_EQ("ok", server->Command("clear-requests"));
  EditFromManager("alice", [](NxDialogDriver &d) {
    d.Type(IDC_USRGEN_NAME, "alicia");
    d.Click(IDOK);
  });
  sent = Requests("set-user");
  ASSERT_EQ(sent.size(), 1u);
  user = sent[0]->Find(NxAtom("body"))->Find(NxAtom("user"));
  EXPECT_STREQ(user->Name().Text(), "alicia");
  // The request carries both names, so the entry stored as alice can be replaced by alicia.
  EXPECT_STREQ(GetAttrString(user, NxAtom("old-name")), "alice");
  EXPECT_STREQ(GetAttrString(user, NxAtom("name")), "alicia");
  for (NxSet *s : sent)
    nxset_release(s);
  NxSet *users = ReadSetFile(serverDir + "/users.nxs");
  ASSERT_NE(users, nullptr);
  std::vector<std::string> names = EntryNames(users);
  EXPECT_EQ(std::count(names.begin(), names.end(), "alicia"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "alice"), 0);
  // The hash from the first edit must survive the rename.
  ExpectHashOf(Entry(users, "alicia"), "s3cr3t");
  nxset_release(users);
}

}  // namespace

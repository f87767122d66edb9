// The marker an object carries while it is edited (`#oldname`, naming it as
// it was when its editing began) goes to no file and to no request that the
// server stores as sent: users, user groups, templates and keys OK'd in
// their managers reach the test server's users.nxs and keys.nxs as they
// are, and so do they reach the local files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nxset/nxset.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/support/filetext.h"

namespace {

struct Okd {
  UINT manager;
  const char *name;
};
// A user, a user group, an external group, a template and a key of the
// bundled policy.
const Okd kOkd[] = {{ID_MANAGE_USERS, "alice"},   {ID_MANAGE_USERS, "ops"}, {ID_MANAGE_USERS, "dir-staff"},
                    {ID_MANAGE_USERS, "Default"}, {ID_MANAGE_KEYS, "0x1000"}};

class RenameMarkerTest : public EditorServerFixture<AppFixture> {
protected:
  std::string database;  // the server's own copy of the policy

  void Serve()
  {
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // The object picked in its manager with the mouse, Edit, every window it
  // opens OK'd untouched, then Close. How many windows opened.
  int OkUntouched(const Okd &okd)
  {
    OkedEdit edit = OkEveryWindowThroughManager([&] { return NxUiDriver(app->GetMainFrame()).PickMenu(okd.manager); },
                                                okd.name, true);
    EXPECT_TRUE(edit.opened);
    EXPECT_TRUE(edit.listed) << okd.name;
    EXPECT_EQ(edit.refused, std::vector<std::string>{});
    return int(edit.captions.size());
  }
};

// Each OK sends its object; neither the request nor the file the server
// keeps it in holds the marker, and a new session reads them back without it.
TEST_F(RenameMarkerTest, ObjectsOkdOnTheServerAreStoredWithoutTheMarker)
{
  Serve();
  for (const Okd &okd : kOkd) {
    SCOPED_TRACE(okd.name);
    EXPECT_GT(OkUntouched(okd), 0) << "no editor opened";
  }
  int sent = 0;
  for (auto &request : server->Requests()) {
    if (request.second.find("subject (set-") == std::string::npos)
      continue;
    ++sent;
    EXPECT_EQ(request.second.find("#oldname"), std::string::npos) << request.second;
  }
  EXPECT_GE(sent, 5);
  for (auto [file, held] : {std::pair{"/users.nxs", "alice"}, std::pair{"/keys.nxs", "0x1000"}}) {
    std::string text = nxtest::FileText(database + file);
    EXPECT_NE(text.find(held), std::string::npos) << file;
    EXPECT_EQ(text.find("#oldname"), std::string::npos) << file << "\n" << text;
  }
}

// Locally the same OKs and a Save leave the users and keys files without it.
TEST_F(RenameMarkerTest, ObjectsOkdLocallyAreSavedWithoutTheMarker)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  for (const Okd &okd : kOkd) {
    SCOPED_TRACE(okd.name);
    EXPECT_GT(OkUntouched(okd), 0) << "no editor opened";
  }
  app->GetStore()->SetObjectsModified(1);
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  for (const char *file : {"/users.nxs", "/keys.nxs", "/objects.nxs"}) {
    std::string text = nxtest::FileText(policy + file);
    EXPECT_FALSE(text.empty()) << file;
    EXPECT_EQ(text.find("#oldname"), std::string::npos) << file << "\n" << text;
  }
}

}  // namespace

// A log viewer started in the installation's folder (as the status viewer's
// Window menu used to start it): the selection it saves goes into the
// person's folder, and the one shipped beside the program stays as shipped
// for everybody's next start.
#include "auditrafixture.h"

#include <fstream>
#include <sstream>

#include "platform/qt/filedlg.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string &path)
{
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

class PersonFolderTest : public AuditraFixture {
protected:
  std::string install, home, otherHome;

  void SetUp() override
  {
    AuditraFixture::SetUp();
    // The installation: the programs' folder with the shipped selections.
    install = reg.dir() + "/install";
    home = reg.dir() + "/home";
    otherHome = reg.dir() + "/other";
    for (const std::string &dir : {install, home, otherHome})
      fs::create_directories(dir);
    for (const char *f : {"logview.nx", "logaccount.nx", "logactive.nx", "logview.dat"})
      fs::copy_file(std::string(NX_AUDITRA_RES) + "/" + f, install + "/" + f);
    HKEY key = RegOpenAppPathsKey("Rulewright41.EXE");
    ASSERT_NE(nullptr, key);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(install.c_str()),
                                           DWORD(install.size() + 1)));
    RegCloseKey(key);
  }
  // A person whose home is personHome starts the viewer in the
  // installation's folder.
  void StartAs(const std::string &personHome)
  {
    SetHome(personHome);
    ASSERT_EQ(0, chdir(install.c_str()));
    ASSERT_TRUE(StartAlice());
    Settle();
  }
  // Whether the selection in hand has a criterion (the shipped one has none).
  bool SelectsActions()
  {
    NxSet *selections = View()->GetSelections();
    return selections && selections->Count() > 0;
  }
  // The criteria of a selection file.
  static int CriteriaIn(const std::string &path)
  {
    FILE *f = fopen(path.c_str(), "r");
    NxSet *set = f ? nxset_read(f, nullptr) : nullptr;
    if (f)
      fclose(f);
    if (!set)
      return -1;
    nxset_addref(set);
    NxSet *props = set->Find(NxAtom("log-props"));
    NxSet *selections = props ? props->Find(NxAtom("selections")) : nullptr;
    int count = selections ? selections->Count() : -1;
    nxset_release(set);
    return count;
  }
};

TEST_F(PersonFolderTest, ASelectionReadFromBesideTheProgramIsSavedInThePersonsFolder)
{
  const std::string shipped = ReadWhole(install + "/logview.nx");
  ASSERT_FALSE(shipped.empty());
  StartAs(home);
  ASSERT_FALSE(SelectsActions());

  // Action > Selection..., drop, OK.
  NxUiDriver ui(Frame());
  SelectThroughTheColumnMenu(ui, "action", 226, TickValueAndOk("drop"));
  ASSERT_TRUE(SelectsActions());

  // File > Exit: the question names the file Yes writes, in the person's folder.
  boxes.Answer(IDYES);
  ExitByMenu(ui);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Save changes to Selection: " + home + "/logview.nx?\n", boxes.Shown()[0].text);
  EXPECT_EQ(shipped, ReadWhole(install + "/logview.nx")) << "the shipped default was replaced";
  EXPECT_EQ(1, CriteriaIn(home + "/logview.nx"));
  EXPECT_EQ(0, CriteriaIn(install + "/logview.nx"));
  EXPECT_FALSE(fs::exists(install + "/logview.nx.tmp"));

  // Another person's next viewer starts from the shipped default.
  StartAs(otherHome);
  EXPECT_FALSE(SelectsActions());
  NxUiDriver other(Frame());
  ExitByMenu(other);

  // The person's own next start finds the selection they saved.
  StartAs(home);
  EXPECT_TRUE(SelectsActions());

  // Save Selection As... into the installation's folder is refused, and
  // the shipped file stays.
  boxes.Clear();
  boxes.Answer(IDYES).Answer(IDOK);
  NxDialogScript script;
  std::string proposedFolder;
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) {
    auto *files = dynamic_cast<CFileDialog *>(d.Window());
    ASSERT_NE(nullptr, files);
    if (files->m_ofn.lpstrInitialDir)
      proposedFolder = files->m_ofn.lpstrInitialDir;
    d.ChooseFile((install + "/logview.nx").c_str());
  });
  NxUiDriver again(Frame());
  ASSERT_TRUE(again.PickMenu(ID_SELECTION_SAVE_AS));
  NxUiDriver::Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(home, proposedFolder);
  // The file dialog's own question first, then the refusal.
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[1].text.find("beside the program")) << boxes.Shown()[1].text;
  EXPECT_EQ("logview.nx", std::string(app->m_pDoc->GetSelectionPath()));
  EXPECT_EQ(shipped, ReadWhole(install + "/logview.nx"));
}

}  // namespace

// When the rule-base wizard and the templates are offered: the permission,
// global rules, and the template objects and template file in the current
// folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rules/model/rulemodelhost.h"
#include "tests/rulewright/wizards/wizfixture.h"

namespace {

// Gives each test a fresh temporary folder as its current folder, so files can be written under
// plain relative names; the earlier folder is kept in cwd for TearDown to return to.
class RuleBaseTemplates : public WizardFixture {
protected:
  std::filesystem::path dir;
  char cwd[4096] = {};
  void SetUp() override
  {
    WizardFixture::SetUp();
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // mkdtemp writes the real name over the X's, so this must be a writable array, and it holds
    // the folder's path afterwards.
    char pattern[] = "/tmp/rbtemplXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(0, chdir(pattern));
  }
  void TearDown() override
  {
    // Step out first, so the process does not stay in a folder that is being deleted.
    EXPECT_EQ(0, chdir(cwd));
    std::filesystem::remove_all(dir);
    WizardFixture::TearDown();
  }
};

TEST_F(RuleBaseTemplates, OfferedOnlyWithRightFilesAndNoGlobalRules)
{
  std::ofstream("objects.nxt") << "(objects)\n";
  std::ofstream("rulebases.ws") << "(templates)\n";
  std::filesystem::create_directory("sub");
  // This file really exists, so the "sub/t" case cannot be refused merely for a missing file.
  std::ofstream("sub/t") << "(templates)\n";
  struct Case {
    const char *name;
    // The refused case has 0xFFFBFFFF, every bit but 0x40000, so no other permission can stand in
    // for it.
    DWORD permissions;
    int global;
    const char *wizfile;  // null: no attribute
    bool objects;
    bool offered;
  } cases[] = {
      {"everything there", 0x40000, 0, "rulebases.ws", true, true},
      {"no permission", 0xFFFFFFFF & ~0x40000u, 0, "rulebases.ws", true, false},
      {"global rules loaded", 0x40000, 1, "rulebases.ws", true, false},
      {"objects.nxt missing", 0x40000, 0, "rulebases.ws", false, false},
      {"no template file named", 0x40000, 0, nullptr, true, false},
      {"template file missing", 0x40000, 0, "none.ws", true, false},
      {"template file outside the folder", 0x40000, 0, "../t", true, false},
      {"template file in a sub-folder", 0x40000, 0, "sub/t", true, false},
  };
  // Each pass sets all four inputs again, objects.nxt included, so no case inherits the state of
  // the one before.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    store.SetPermissions(c.permissions);
    host.m_globalRulesLoaded = c.global;
    if (c.wizfile)
      SetAttrString(store.GetSetupSet(), NxAtom("default_wizfile"), c.wizfile);
    else
      RemoveAttr(store.GetSetupSet(), NxAtom("default_wizfile"));
    if (c.objects)
      std::ofstream("objects.nxt") << "(objects)\n";
    else
      std::filesystem::remove("objects.nxt");
    EXPECT_EQ(c.offered, CanRunRuleBaseWizard() != FALSE);
  }
  host.m_globalRulesLoaded = 0;
}

}  // namespace

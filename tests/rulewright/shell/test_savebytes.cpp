// The bytes a Save writes for a large policy shaped like the program's own:
// the bundled policy with a generated objects database, groups and a rule
// base of plain and unusual rules. Save may get faster, but the same policy
// must keep going out as the same files; the revert copy a Save leaves
// behind must write them again once reverted to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/objects_db.h"
#include "bench/policy_folder.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "common/nxsetfilebatch.h"
#include "common/nxsetsource.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

uint64_t Fnv1a(const std::string &bytes)
{
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

int OpenDescriptors()
{
  int n = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

std::string ReadAll(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Rules the generator does not write: negated cells, a name the store lacks,
// a user group, a disabled rule with a quoted comment, an empty source entry,
// translation methods and an empty translated entry.
const char kUnusualRules[] =
    "\t\t:rule (\n"
    "\t\t\t:src (\n\t\t\t\t: (ops)\n\t\t\t\t: (corp-lan)\n\t\t\t\t:op (\"not in\")\n\t\t\t)\n"
    "\t\t\t:dst (\n\t\t\t\t: (ghost-host)\n\t\t\t)\n"
    "\t\t\t:services (\n\t\t\t\t: (http)\n\t\t\t\t: (https)\n\t\t\t\t:op (\"not in\")\n\t\t\t)\n"
    "\t\t\t:action (\n\t\t\t\t: (reject)\n\t\t\t)\n"
    "\t\t\t:track (\n\t\t\t\t: (Long)\n\t\t\t)\n"
    "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n"
    "\t\t\t:time (\n\t\t\t\t: (Any)\n\t\t\t)\n"
    "\t\t\t:comments (\"Closed for 'maintenance' (weekends)\")\n"
    "\t\t\t:disabled (true)\n"
    "\t\t\t:id (9001)\n"
    "\t\t)\n"
    "\t\t:rule (\n"
    "\t\t\t:src ()\n"
    "\t\t\t:dst (\n\t\t\t\t: (dmz-servers)\n\t\t\t)\n"
    "\t\t\t:services (\n\t\t\t\t: (smtp)\n\t\t\t)\n"
    "\t\t\t:action (\n\t\t\t\t: (accept)\n\t\t\t)\n"
    "\t\t\t:track (\n\t\t\t\t: (Short)\n\t\t\t)\n"
    "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n"
    "\t\t\t:time (\n\t\t\t\t: (Any)\n\t\t\t)\n"
    "\t\t)\n"
    "\t\t:rule_adtr (\n"
    "\t\t\t:src_adtr (\n\t\t\t\t: (corp-lan)\n\t\t\t)\n"
    "\t\t\t:dst_adtr (\n\t\t\t\t: (Any)\n\t\t\t)\n"
    "\t\t\t:services_adtr (\n\t\t\t\t: (http)\n\t\t\t)\n"
    "\t\t\t:src_adtr_translated (\n\t\t\t\t: (dmz-servers)\n\t\t\t\t:adtr_method (adtr_method_hide)\n\t\t\t)\n"
    "\t\t\t:dst_adtr_translated (\n\t\t\t\t:adtr_method (adtr_method_static)\n\t\t\t)\n"
    "\t\t\t:services_adtr_translated (\n\t\t\t\t: (ghost-service)\n\t\t\t)\n"
    "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n"
    "\t\t\t:comments (\"translated\")\n"
    "\t\t)\n";

class SaveBytesTest : public AppFixture {
protected:
  // The bundled objects with a generated database and large groups merged
  // in, and a generated rule base with the unusual rules among its own.
  void MakeLargePolicy()
  {
    NxSet *objects = bench::ReadSetFile(policy + "/objects.nxs");
    ASSERT_NE(nullptr, objects);
    NxSet *db = nxset_addref(bench::objects_db_build_store(68, 1500));
    bench::MergeTables(objects, db);
    nxset_release(db);
    NxSet *netobj = objects->Find(NxAtom("netobj"));
    ASSERT_NE(nullptr, netobj);
    std::vector<NxSet *> members;
    for (int i = 0; i < netobj->Count(); ++i)
      if (!IsAttrValue(netobj->ValueAt(i), NxAtom("type"), "group"))
        members.push_back(netobj->ValueAt(i));
    ASSERT_GT(members.size(), 100u);
    bench::ObjectsDbRandom r(5);
    for (int g = 0; g < 12; ++g) {
      NxSet *group = new NxSet(NxAtom(("grp-" + std::to_string(g)).c_str()));
      bench::objects_db_put(group, "type", "group");
      bench::objects_db_put(group, "color", "black");
      for (int m = 0; m < 10 + 7 * g; ++m)
        group->Add(NxAtom(""), members[r.Below(unsigned(members.size()))]);
      netobj->Add(NxAtom(""), group);
    }
    ASSERT_TRUE(bench::WriteSetFile(policy + "/objects.nxs", objects));
    std::vector<std::string> nets = bench::TableNames(netobj);
    std::vector<std::string> services = bench::TableNames(objects->Find(NxAtom("servobj")));
    nxset_release(objects);

    bench::RulesShape shape;
    shape.rules = 300;
    shape.adtrRules = 120;
    shape.named = "grp-3";
    shape.namedEvery = 9;
    ASSERT_TRUE(bench::WriteRulesFile(policy + "/rules.nxs", shape, nets, services));
    std::string rules = ReadAll(policy + "/rules.nxs");
    size_t firstAdtr = rules.find("\t\t:rule_adtr (");
    ASSERT_NE(std::string::npos, firstAdtr);
    rules.insert(firstAdtr, kUnusualRules);
    std::ofstream(policy + "/rules.nxs", std::ios::binary | std::ios::trunc) << rules;
  }

  struct Written {
    const char *file;
    size_t size;
    uint64_t digest;
  };
  std::vector<Written> Files()
  {
    std::vector<Written> out;
    for (const char *file : {"objects.nxs", "rules.nxs", "qdrules.nxs", "cmprules.nxs", "users.nxs"}) {
      std::string bytes = ReadAll(policy + "/" + file);
      out.push_back(Written{file, bytes.size(), Fnv1a(bytes)});
    }
    return out;
  }
  void SaveEverything()
  {
    CNxRulesDoc *doc = app->GetRulesDoc();
    app->GetStore()->SetObjectsModified(1);
    for (int kind = 0; kind < 3; ++kind)
      doc->SetModifiedFlag(kind, 1);
    ASSERT_TRUE(doc->OnSaveDocument(nullptr));
    EXPECT_FALSE(doc->IsModified());
  }
};

TEST_F(SaveBytesTest, ALargePolicyIsWrittenAsItAlwaysWasAndItsRevertCopyWritesItAgain)
{
  MakeLargePolicy();
  // The names the store lacks are told once, as the rule base is read; the
  // copies made of it (and the saves below) say nothing more.
  for (int i = 0; i < 2; ++i)
    boxes.Answer(IDOK);
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("ghost-host"));
  EXPECT_NE(std::string::npos, boxes.Shown()[1].text.find("ghost-service"));
  CNxRulesDoc *doc = app->GetRulesDoc();
  ASSERT_EQ(300 + 2, doc->GetSelected(0)->GetTab(0)->GetRuleCount()) << "every rule is read, none kept aside";

  SaveEverything();
  // As this editor writes them: the rule files name every object ("Any"
  // and the user groups too), they hold no definition.
  const Written known[] = {
      // Every group names its members, changed or not; the bundled objects
      // carry what an untouched OK of each writes.
      {"objects.nxs", 755975, 0xc8e7396e9cad649fULL},
      {"rules.nxs", 151878, 0x9f3d276fb0f9f3c9ULL},
      {"qdrules.nxs", 2065, 0x8bfb3a8ea5629a87ULL},
      {"cmprules.nxs", 1637, 0x6f748140e872307aULL},
      // Named "(users" at the top as the bundled file is, with its users
      // and groups as an untouched OK leaves them.
      {"users.nxs", 1192, 0x4f92fd056e940643ULL},
  };
  for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
    std::string text = ReadAll(policy + "/" + file);
    EXPECT_EQ(std::string::npos, text.find(":color (")) << file;
    EXPECT_EQ(std::string::npos, text.find(":type (")) << file;
  }
  std::vector<Written> first = Files();
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].file);
    EXPECT_EQ(known[i].size, first[i].size);
    EXPECT_EQ(known[i].digest, first[i].digest);
  }

  // The revert copy made after the save stands in for the rule bases and is
  // saved: the same files again.
  for (int kind = 0; kind < 3; ++kind) {
    ASSERT_NE(nullptr, doc->GetRevertCopy(kind)) << kind;
    doc->SetModifiedFlag(kind, 1);
    doc->RevertKind(kind);
  }
  SaveEverything();
  EXPECT_EQ(2u, boxes.Shown().size());
  std::vector<Written> again = Files();
  for (size_t i = 0; i < first.size(); ++i) {
    // Bandwidth rules number their objects afresh as they are loaded: the
    // copy writes other numbers.
    if (!strcmp(first[i].file, "qdrules.nxs"))
      continue;
    SCOPED_TRACE(first[i].file);
    EXPECT_EQ(first[i].size, again[i].size);
    EXPECT_EQ(first[i].digest, again[i].digest);
  }
}

// A restart on the same files writes the same files: the numbers the bandwidth
// and compression rules are written with count from the program's start,
// not from whatever an earlier program in this process made.
TEST_F(SaveBytesTest, ARestartSavesTheBandwidthAndCompressionRulesAsTheFirstStartDid)
{
  ASSERT_TRUE(StartLocal());
  SaveEverything();
  std::string bandwidth = ReadAll(policy + "/qdrules.nxs"), compression = ReadAll(policy + "/cmprules.nxs");
  ASSERT_NE(std::string::npos, bandwidth.find(":objid ("));
  app.reset();
  NxResetQueue();
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(StartLocal());
    SaveEverything();
    EXPECT_EQ(bandwidth, ReadAll(policy + "/qdrules.nxs"));
    EXPECT_EQ(compression, ReadAll(policy + "/cmprules.nxs"));
    app.reset();
    NxResetQueue();
  }
}

// The files of a save go to the disk while the next is made and are waited
// for once, before the renames: whether the save completes or stops before
// its renames, every descriptor it opened is closed again and no temporary
// stays behind a completed save.
TEST_F(SaveBytesTest, ASaveClosesWhatItOpensWhetherItCompletesOrStops)
{
  ASSERT_TRUE(StartLocal());
  auto temporaries = [&] {
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(policy))
      if (entry.path().filename().string().find(".nxs.") != std::string::npos ||
          entry.path().filename().string().find(".old.") != std::string::npos)
        ++n;
    return n;
  };
  int before = OpenDescriptors();
  SaveEverything();
  // The files the renames replaced are let go on a thread of their own.
  CNxSetFileBatch::WaitForReleasedFiles();
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_EQ(0, temporaries());
  std::string rules = ReadAll(policy + "/rules.nxs");
  EXPECT_NE(std::string::npos, rules.find(":rule-base (\"##Standard\"")) << rules.substr(0, 200);

  // Stopped before its second rename, as a kill would stop it.
  CNxSetFileBatch::SetRenameHook([](int) { return false; });
  app->GetStore()->SetObjectsModified(1);
  app->GetRulesDoc()->SetModifiedFlag(0, 1);
  EXPECT_FALSE(app->GetRulesDoc()->OnSaveDocument(nullptr));
  CNxSetFileBatch::SetRenameHook(nullptr);
  CNxSetFileBatch::WaitForReleasedFiles();
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_GT(temporaries(), 0) << "the files not renamed stay as a kill leaves them";

  // A batch given up before its commit (a later file failed) removes what
  // it was handed, descriptors and temporaries.
  std::filesystem::create_directory(policy + "/alone");
  {
    CNxSetFileBatch batch;
    CNxSetFileSource source((policy + "/alone/one.nxs").c_str(), 1);
    ASSERT_TRUE(source.IsOpen());
    NxSet *set = nxset_addref(nxset_from_string("(one :a (b))"));
    EXPECT_TRUE(source.Write(set, nullptr));
    nxset_release(set);
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(policy + "/alone"), {}));
  }
  EXPECT_EQ(before, OpenDescriptors());
  EXPECT_TRUE(std::filesystem::is_empty(policy + "/alone"));
}

}  // namespace

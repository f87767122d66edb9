// The product handlers and the module status table, on real sets and image lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodeboard/res/nbres.h"
#include "nodeboard/ssmodtable.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/qt/qtqueue.h"

namespace {

// Parses nested-set texts and feeds them to the four product handlers, alone or through a module
// table, then compares the cells, rows, columns, tiles and detail sheet that come out. A candidate
// list goes in through LoadModules and sets rows and cluster names; notifications built by Info
// then go through ApplyProductInfo, which updates one module's record. Results are read back by
// display row, and a row number holds only until the display is built again, so the tests look it
// up by module name. SetHolder owns each parsed set for the length of a scope, and the fixture
// gives each test its own table with icons loaded.
struct SetHolder {
  // Holders are passed by their set or by reference: an implicit copy would add no reference, yet
  // its destructor would still release one.
  NxSet *set;
  explicit SetHolder(const std::string &text) : set(nxset_from_string(text.c_str())) { nxset_addref(set); }
  ~SetHolder() { nxset_release(set); }
};

// A "product-info" notification for one module with the given product entries.
std::string Info(const char *module, const std::string &products, const char *ok = "true")
{
  // The arguments go into the text unquoted, so the module must be a plain word and products must
  // be complete ":product (...)" entries. An empty products string leaves a result that names the
  // module and nothing else.
  return std::string("(notification :type (notification) :subject (product-info) :body (body :operation-ok (") + ok +
         ") :result (r :object (" + module + ") " + products + ")))";
}

// Each test starts without candidates and loads its own, because row order, the cluster column and
// the row count all depend on the list.
class TableTest : public ::testing::Test {
protected:
  CSsModuleTable table;
  void SetUp() override
  {
    // The application object and the resources are set up before the icons are loaded, and later
    // steps compare against the icon indexes handed out here.
    NxQtEnsureApplication();
    NbInstallResources();
    table.LoadIcons();
  }
  // Indexes 0 to 3 are the order used by InfoCase, by IconIndex and by ProductDescriptor. A
  // handler moved in the table would have to move in those places too.
  CSsProductHandler *handler(int i) { return table.Handlers().Handler(i); }
};

// The union of both handler classes' icon names, so that one case table can serve them. Only kNone
// and kDisconnected exist for both; the other names belong to one class each.
enum Icon { kNone, kInstalled, kNotInstalled, kDisconnected, kUntrusted, kActive, kAttention, kNotActive, kStandBy };

// Translates a case's icon into the image index that the handler was given. The index varies per
// handler, since each one has its own run of images in the shared icon table.
int IconIndex(CSsProductHandler *h, int handlerIndex, Icon which)
{
  // The index alone decides the cast, and static_cast checks nothing at run time: handler 3 has to
  // be the high-availability one and 0 to 2 state handlers.
  if (handlerIndex == 3) {
    auto *ha = static_cast<CSsHAProductHandler *>(h);
    switch (which) {
      case kNone: return ha->Icon(CSsHAProductHandler::kNone);
      case kDisconnected: return ha->Icon(CSsHAProductHandler::kDisconnected);
      case kActive: return ha->Icon(CSsHAProductHandler::kActive);
      case kAttention: return ha->Icon(CSsHAProductHandler::kActiveAttention);
      case kNotActive: return ha->Icon(CSsHAProductHandler::kNotActive);
      case kStandBy: return ha->Icon(CSsHAProductHandler::kStandBy);
      // An icon this handler lacks, such as kInstalled here, gives a number that is no image
      // index, so a wrongly written case fails at the comparison with the cell.
      default: return -100;
    }
  }
  auto *s = static_cast<CSsStateProductHandler *>(h);
  switch (which) {
    case kNone: return s->Icon(CSsStateProductHandler::kNone);
    case kInstalled: return s->Icon(CSsStateProductHandler::kInstalled);
    case kNotInstalled: return s->Icon(CSsStateProductHandler::kNotInstalled);
    case kDisconnected: return s->Icon(CSsStateProductHandler::kDisconnected);
    case kUntrusted: return s->Icon(CSsStateProductHandler::kUntrusted);
    default: return -100;
  }
}

// One run of a handler: the module text decides whether the product is expected, the product
// entries are the answer, and the remaining members are what must come out.
struct InfoCase {
  const char *what;
  int handler;  // 0 firewall, 1 bandwidth, 2 compression, 3 high availability
  const char *module;
  std::string products;  // the notification's product entries ("" and noResult: none at all)
  // Replaces the whole notification by one without a :result part, so products is then not used.
  // That differs from an empty products string, which still yields a result naming the module.
  bool noResult;
  // 1 when the answer settles the product's state, or when the module does not have the product; 0
  // when the product is expected and no entry settles it as working.
  int result;
  const char *status;
  Icon icon;
  // Expected value of the status cell. It is not the same as result: an active member with a
  // blocking problem gives result 1 but good 0.
  int good;
  // The length is checked as well: a handler must have exactly two cells more than are listed
  // here, so compression, with only icon and status, lists none.
  std::vector<const char *> fields;  // cells 2 onwards
};

// Ends up in the firewall's cells as policy in 2, date in 3, then 120, 7 and 3 in cells 4 to 6.
// The date is quoted because it contains a space.
const std::string kNxInstalled =
    ":product (p :product_name (nexora) :state (installed) :policy_name (Standard) :date (\"12Mar2005 10:00:01\") "
    ":accepted (120) :rejected (7) :logged (3))";

// Starts with a space so that it can be appended to kNxInstalled, giving one notification that
// carries two products.
const std::string kHaActive =
    " :product (p :product_name (high-availability) :started (true) :state (active) :identifier (1))";
const std::string kHaStandBy =
    " :product (p :product_name (high-availability) :started (true) :state (stand-by) :identifier (2))";

TEST_F(TableTest, EachHandlerReadsItsProductEntry)
{
  // Repeated entries are read in turn: "not installed", then "untrusted", then "rebooting" ends as
  // Untrusted, because an unknown state does not replace a known one, while "installed" ends the
  // search. High availability first looks at :started. With true, the priority cell comes from
  // :identifier; with false, it comes from :ha_identifier, so 9 is shown although the member is
  // not running. A :started that is neither leaves the cells empty and gives 0.
  const InfoCase cases[] = {
      {"firewall not installed is never read", 0, "(gw :firewall (no))", kNxInstalled, false, 1, "", kNone, 0,
       {"", "", "", "", ""}},
      {"firewall installed, entry missing", 0, "(gw :firewall (installed))",
       ":product (p :product_name (quaydam) :state (installed))", false, 0, "Disconnected", kDisconnected, 0,
       {"", "", "", "", ""}},
      {"firewall installed, counters as sent", 0, "(gw :firewall (installed))", kNxInstalled, false, 1, "Installed",
       kInstalled, 1, {"Standard", "12Mar2005 10:00:01", "120", "7", "3"}},
      {"several entries: the first installed wins", 0, "(gw :firewall (installed))",
       ":product (p :product_name (nexora) :state (disconnected)) " + kNxInstalled +
           " :product (p :product_name (nexora) :state (\"not installed\"))",
       false, 1, "Installed", kInstalled, 1, {"Standard", "12Mar2005 10:00:01", "120", "7", "3"}},
      {"several entries: the last known state stays", 0, "(gw :firewall (installed))",
       ":product (p :product_name (nexora) :state (\"not installed\")) :product (p :product_name (nexora) :state "
       "(untrusted)) :product (p :product_name (nexora) :state (rebooting))",
       false, 0, "Untrusted", kUntrusted, 0, {"", "", "", "", ""}},
      {"product names compare with case", 0, "(gw :firewall (installed))",
       ":product (p :product_name (Nexora) :state (installed))", false, 0, "Disconnected", kDisconnected, 0,
       {"", "", "", "", ""}},
      {"no result at all", 0, "(gw :firewall (installed))", "", true, 0, "Disconnected", kDisconnected, 0,
       {"", "", "", "", ""}},
      {"bandwidth installed", 1, "(gw :quaydam (installed))",
       ":product (p :product_name (quaydam) :state (installed) :policy_name (qos) :conversations (4) "
       ":pending_packets (5) :pending_bytes (600))",
       false, 1, "Installed", kInstalled, 1, {"qos", "4", "5", "600"}},
      {"compression installed", 2, "(gw :compression (installed))",
       ":product (p :product_name (compression) :state (installed))", false, 1, "Installed", kInstalled, 1, {}},
      {"compression not installed state", 2, "(gw :compression (installed))",
       ":product (p :product_name (compression) :state (\"not installed\"))", false, 0, "Not Installed", kNotInstalled, 0,
       {}},
      {"high availability started, active", 3, "(gw :cluster_member (true))",
       ":product (p :product_name (high-availability) :started (true) :state (active) :identifier (2))", false, 1,
       "Active", kActive, 1, {"Yes", "2"}},
      {"high availability started, active with a problem", 3, "(gw :cluster_member (true))",
       ":product (p :product_name (high-availability) :started (true) :state (active) :blocking_state (problem) "
       ":identifier (1))",
       false, 1, "Active Attention", kAttention, 0, {"Yes", "1"}},
      {"high availability stand-by", 3, "(gw :cluster_member (true))",
       ":product (p :product_name (high-availability) :started (true) :state (stand-by) :identifier (3))", false, 1,
       "Standby", kStandBy, 1, {"Yes", "3"}},
      {"high availability not started", 3, "(gw :cluster_member (true))",
       ":product (p :product_name (high-availability) :started (false) :ha_identifier (9))", false, 1, "", kNone, 0,
       {"No", "9"}},
      {"high availability started, unknown state keeps the cell", 3, "(gw :cluster_member (true))",
       ":product (p :product_name (high-availability) :started (true) :state (sleeping) :identifier (4))", false, 1,
       "Disconnected", kDisconnected, 0, {"Yes", "4"}},
      {"high availability with no deciding entry", 3, "(gw :cluster_member (true))",
       ":product (p :product_name (high-availability) :started (maybe))", false, 0, "", kNone, 0, {"", ""}},
  };
  for (const InfoCase &c : cases) {
    SCOPED_TRACE(c.what);
    CSsProductHandler *h = handler(c.handler);
    SetHolder module(c.module);
    // The module's set goes to InitCells only. What it finds travels on in present and cells, so
    // InitCells has to run before ReadProductInfo.
    int present = -1;
    CSsCells cells;
    h->InitCells(module.set, present, cells);
    // A fatal check, since the lines below index the cells directly.
    ASSERT_EQ(int(cells.size()), h->ColumnCount());
    std::string text = c.noResult ? "(notification :body (body :operation-ok (true)))" : Info("gw", c.products);
    SetHolder info(text);
    EXPECT_EQ(c.result, h->ReadProductInfo(info.set, present, cells) ? 1 : 0);
    EXPECT_STREQ(c.status, cells[1].text);
    EXPECT_EQ(IconIndex(h, c.handler, c.icon), cells[0].value);
    EXPECT_EQ(c.good, cells[1].value);
    // Stops the case before the loop could read past the last cell when a handler and its expected
    // fields disagree in number.
    ASSERT_EQ(cells.size(), c.fields.size() + 2);
    for (size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_STREQ(c.fields[i], cells[i + 2].text) << "cell " << i + 2;
  }
}

TEST_F(TableTest, HandlersHaveTheirOwnIconsAndColumns)
{
  // Four base icons, then 6 + 6 + 6 + 8: every index distinct inside a handler.
  EXPECT_EQ(4 + 6 + 6 + 6 + 8, table.IconTable().Count());
  // Icon numbers are used as image numbers, so the count the table keeps and the images really in
  // the list must agree, here at 30.
  EXPECT_EQ(table.IconTable().Count(), table.IconTable().Images().GetImageCount());
  const char *names[] = {"Tunvara && Nexora", "Quaydam", "Compression", "High Availability"};
  // Their sum, 19, is the products' share of ColumnCount when nothing is collapsed; the column
  // tests below add the general columns to it.
  const int columns[] = {7, 6, 2, 4};
  ASSERT_EQ(4, table.ProductCount());
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(names[i], table.ProductDescriptor(i)->displayName);
    EXPECT_EQ(columns[i], table.ProductDescriptor(i)->columnCount);
    EXPECT_EQ(1, table.ProductDescriptor(i)->columns[0].iconColumn);
    EXPECT_EQ(1, table.ProductDescriptor(i)->expanded);
  }
  auto *nx = static_cast<CSsStateProductHandler *>(handler(0));
  auto *qd = static_cast<CSsStateProductHandler *>(handler(1));
  // The base icons take 0 to 3, so the first handler starts at 4 and, with its six images, the
  // second at 4 + 6 = 10. kNone is the first image of a handler's run.
  EXPECT_EQ(4, nx->Icon(CSsStateProductHandler::kNone));
  EXPECT_EQ(10, qd->Icon(CSsStateProductHandler::kNone));
  EXPECT_NE(nx->Icon(CSsStateProductHandler::kInstalled), nx->Icon(CSsStateProductHandler::kDisconnected));
  EXPECT_EQ(table.ProductDescriptor(3)->smallIcon,
            static_cast<CSsHAProductHandler *>(handler(3))->Icon(CSsHAProductHandler::kProduct));
}

// Candidates: two members of cluster "zeta", one of "alpha", two plain modules.
const char kCandidates[] =
    "(candidates"
    " : (plain1 :ipaddr (10.0.0.1) :comments (first) :firewall (installed))"
    " : (z1 :ipaddr (10.0.1.1) :cluster_member (true) :gateway_cluster (\n:type (refobj) :refname (\"#_zeta\")) :firewall (installed))"
    " : (plain2 :ipaddr (10.0.0.2) :quaydam (installed))"
    " : (a1 :ipaddr (10.0.2.1) :cluster_member (true) :gateway_cluster (\n:type (refobj) :refname (\"#_alpha\")))"
    " : (z2 :ipaddr (10.0.1.2) :cluster_member (true) :gateway_cluster (\n:type (refobj) :refname (\"#_zeta\"))))";

// Copies the names in row order, so a list taken earlier can still be compared after the display
// has been built again.
std::vector<std::string> DisplayNames(const CSsModuleTable &t)
{
  std::vector<std::string> out;
  for (int i = 0; i < t.DisplayCount(); ++i)
    out.push_back(t.DisplayRecord(i)->name.GetString());
  return out;
}

// Clusters are ordered by name, not by arrival: "alpha" precedes "zeta" although z1 comes before
// a1 in the candidates. Modules outside a cluster follow.
TEST_F(TableTest, DisplayOrderPutsClusterMembersFirstAndLeavesHiddenOut)
{
  SetHolder candidates(kCandidates);
  table.LoadModules(candidates.set);
  EXPECT_EQ((std::vector<std::string>{"a1", "z1", "z2", "plain1", "plain2"}), DisplayNames(table));
  // A cluster with two members is named once.
  EXPECT_EQ((std::vector<CString>{"alpha", "zeta"}), table.ClusterNames());

  // The only member of "alpha" hidden: its cluster name goes too.
  table.SetShown("a1", 0);
  EXPECT_EQ((std::vector<std::string>{"z1", "z2", "plain1", "plain2"}), DisplayNames(table));
  EXPECT_EQ((std::vector<CString>{"zeta"}), table.ClusterNames());
  table.SetShown("plain1", 0);
  // A reload keeps the choices.
  table.LoadModules(candidates.set);
  EXPECT_EQ((std::vector<std::string>{"z1", "z2", "plain2"}), DisplayNames(table));
  EXPECT_EQ(0, table.IsShown("a1"));
  // A name without a stored choice counts as shown, which is why a module that first appears in a
  // later list gets a row without further steps.
  EXPECT_EQ(1, table.IsShown("never-heard-of"));
}

// The table "one" holds nothing back and serves as the reference: it takes the same choices
// singly, and after each batch both tables must look alike.
TEST_F(TableTest, HeldShownChoicesGiveTheDisplayOfOneChoiceAtATimeWithOneBuild)
{
  SetHolder candidates(kCandidates);
  CSsModuleTable one;
  one.LoadIcons();
  one.LoadModules(candidates.set);
  table.LoadModules(candidates.set);
  struct Choice {
    const char *name;
    int shown;
  };
  // Hiding, showing again, a name that is no candidate, a cluster emptied.
  const std::vector<std::vector<Choice>> batches = {
      {{"plain1", 0}, {"z1", 0}, {"a1", 0}},
      {{"a1", 1}, {"nobody", 0}, {"plain1", 1}, {"z2", 0}},
      {{"z1", 1}, {"z2", 1}, {"plain2", 0}, {"plain2", 1}, {"plain2", 0}},
  };
  // Batches build on each other. After the first, z2 and plain2 are left; after the second, a1,
  // plain1 and plain2, with "zeta" empty; after the third, a1, z1, z2 and plain1.
  for (size_t b = 0; b < batches.size(); ++b) {
    int builds = table.DisplayBuildCount();
    table.HoldDisplay();
    table.HoldDisplay();  // holds nest: the outer one decides
    for (const Choice &c : batches[b]) {
      table.SetShown(c.name, c.shown);
      one.SetShown(c.name, c.shown);
    }
    table.ReleaseDisplay();
    // The inner release must not build, or a caller that holds around another holder would get its
    // display built midway.
    EXPECT_EQ(builds, table.DisplayBuildCount()) << b;
    table.ReleaseDisplay();
    // One build for the whole batch, even for the third, where plain2 changes three times.
    EXPECT_EQ(builds + 1, table.DisplayBuildCount()) << b;
    EXPECT_EQ(DisplayNames(one), DisplayNames(table)) << b;
    EXPECT_EQ(one.ClusterNames(), table.ClusterNames()) << b;
    // The column count can change with the choices, since the cluster name column depends on
    // cluster members.
    EXPECT_EQ(one.ColumnCount(), table.ColumnCount()) << b;
    for (const char *name : {"a1", "z1", "z2", "plain1", "plain2", "nobody"}) {
      EXPECT_EQ(one.DisplayRowOf(name), table.DisplayRowOf(name)) << b << " " << name;
      EXPECT_EQ(one.IsShown(name), table.IsShown(name)) << b << " " << name;
    }
  }
  // A release with nothing changed builds nothing.
  int builds = table.DisplayBuildCount();
  table.HoldDisplay();
  table.ReleaseDisplay();
  table.ReleaseDisplay();  // one too many: ignored
  EXPECT_EQ(builds, table.DisplayBuildCount());
  // plain1 was shown after the last batch, so this is a real change. Building at once also proves
  // that the surplus release did not upset the count of holds.
  table.SetShown("plain1", 0);
  EXPECT_EQ(builds + 1, table.DisplayBuildCount());
}

TEST_F(TableTest, NoClusterMembersKeepCandidatesOrderWithoutClusterColumn)
{
  // The third module says "yes" instead of "true" and so is no cluster member, in spite of its
  // cluster reference. Listing "b" before "a" shows that plain modules are not sorted.
  SetHolder candidates("(c : (b :firewall (installed)) : (a) : (c :cluster_member (yes) :gateway_cluster (\n:type (refobj) :refname (\"#_x\"))))");
  table.LoadModules(candidates.set);
  EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), DisplayNames(table));
  std::vector<CSsColumnDescriptor> cols;
  table.ColumnDescriptors(cols);
  // Five general columns, then the four products' own. With cluster members there would be a
  // sixth, Cluster Name, at index 3, where Comment stands here.
  EXPECT_EQ(5 + 7 + 6 + 2 + 4, table.ColumnCount());
  ASSERT_EQ(size_t(table.ColumnCount()), cols.size());
  EXPECT_STREQ("Comment", cols[3].title);
  std::vector<CSsGroupDescriptor> groups;
  table.GroupDescriptors(groups);
  // Groups count list columns, which leave out the Connected descriptor, so five general
  // descriptors make list columns 0 to 3 and the firewall starts at 4.
  EXPECT_EQ(3, groups[0].last);
  EXPECT_EQ(4, groups[1].first);
}

TEST_F(TableTest, CollapsedProductShowsOneColumnAndOneColumnGroup)
{
  SetHolder candidates(kCandidates);
  table.LoadModules(candidates.set);
  int full = table.ColumnCount();
  EXPECT_EQ(6 + 7 + 6 + 2 + 4, full);
  table.SetExpanded("Quaydam", 0);
  // Of the bandwidth product's six columns only the icon column stays, so 25 becomes 20.
  EXPECT_EQ(full - 5, table.ColumnCount());

  std::vector<CSsColumnDescriptor> cols;
  table.ColumnDescriptors(cols);
  std::vector<std::string> titles;
  for (auto &c : cols)
    titles.push_back(c.title.GetString());
  // An open product begins with two columns titled Status, the icon and then the text. Bandwidth
  // has just one between the firewall's seven and compression's two.
  EXPECT_EQ((std::vector<std::string>{"Name", "Connected", "IP Address", "Cluster Name", "Comment", "Updated",
                                      "Status", "Status", "Policy Name", "Installed At", "Accepted", "Dropped",
                                      "Logged", "Status", "Status", "Status", "Status", "Status", "Started", "Priority"}),
            titles);
  EXPECT_EQ(1, cols[1].iconColumn);
  EXPECT_EQ(1, cols[13].iconColumn);  // the collapsed bandwidth product keeps its icon column
  EXPECT_EQ(0, cols[15].iconColumn);

  // List columns (descriptor 1 is the row's image): General 0..4, firewall
  // 5..11, bandwidth 12 alone, compression 13..14, high availability 15..18.
  std::vector<CSsGroupDescriptor> groups;
  // From the third descriptor on, a list column is the descriptor index less one: the firewall's
  // descriptors 6 to 12 become 5 to 11.
  table.GroupDescriptors(groups);
  ASSERT_EQ(5u, groups.size());
  struct G {
    const char *name, *shortName;
    int first, last;
  } expected[] = {{"General", "Gen", 0, 4}, {"Tunvara && Nexora", "Nexora", 5, 11}, {"Quaydam", "QD-1", 12, 12},
                  {"Compression", "Cmp", 13, 14}, {"High Availability", "HA", 15, 18}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(expected[i].name, groups[i].name);
    EXPECT_STREQ(expected[i].shortName, groups[i].shortName);
    EXPECT_EQ(expected[i].first, groups[i].first) << i;
    EXPECT_EQ(expected[i].last, groups[i].last) << i;
  }
  EXPECT_EQ(-1, groups[0].icon);
  EXPECT_EQ(table.ProductDescriptor(1)->smallIcon, groups[2].icon);

  CSsCells cells;
  table.RowCells(table.DisplayRowOf("z1"), cells);
  // Cells and descriptors run in parallel, also while a product is collapsed, so an index found in
  // cols is valid in cells.
  ASSERT_EQ(cols.size(), cells.size());
  EXPECT_STREQ("z1", cells[0].text);
  EXPECT_EQ(SS_ICON_WAITING, cells[1].value);
  EXPECT_STREQ("zeta", cells[3].text);
  EXPECT_STREQ("Disconnected", cells[7].text);  // firewall installed, no status yet
  EXPECT_STREQ("", cells[15].text);             // compression not installed

  // Expanding again restores the same columns.
  table.SetExpanded("Quaydam", 1);
  EXPECT_EQ(full, table.ColumnCount());
}

TEST_F(TableTest, ProductInfoChangesOnlyItsModuleAndItsDisplayCopy)
{
  SetHolder candidates(kCandidates);
  table.LoadModules(candidates.set);
  std::vector<std::string> before = DisplayNames(table);

  // z1 has the firewall and is a cluster member, so both entries are needed for the read state;
  // with one missing the module would show a problem.
  SetHolder info(Info("z1", kNxInstalled + kHaActive));
  int row = table.ApplyProductInfo(info.set);
  EXPECT_EQ(table.DisplayRowOf("z1"), row);
  // Row 0 is a1, as "alpha" sorts before "zeta". Row 2, checked below, is z2 of the same cluster,
  // which must keep waiting.
  EXPECT_EQ(1, row);
  EXPECT_EQ(before, DisplayNames(table));
  EXPECT_EQ(SS_ICON_READ, table.DisplayRecord(row)->state);
  EXPECT_STREQ("Installed", table.DisplayRecord(row)->cells[0][1].text);
  EXPECT_EQ(SS_ICON_WAITING, table.DisplayRecord(2)->state);

  // plain1 has the firewall but the answer lacks it: a problem.
  SetHolder missing(Info("plain1", ":product (p :product_name (quaydam) :state (installed))"));
  row = table.ApplyProductInfo(missing.set);
  EXPECT_EQ(SS_ICON_PROBLEM, table.DisplayRecord(row)->state);

  // Not valid, or for a module the table does not hold: nothing changes.
  SetHolder damaged(Info("z2", kNxInstalled, "false"));
  EXPECT_EQ(-1, table.ApplyProductInfo(damaged.set));
  SetHolder stranger(Info("nobody", kNxInstalled));
  EXPECT_EQ(-1, table.ApplyProductInfo(stranger.set));
  EXPECT_EQ(SS_ICON_WAITING, table.DisplayRecord(table.DisplayRowOf("z2"))->state);

  // A hidden module is still updated, and shows its status once shown again.
  table.SetShown("plain2", 0);
  SetHolder qd(Info("plain2", ":product (p :product_name (quaydam) :state (installed) :policy_name (q))"));
  // Here -1 means only that there is no row to redraw. The record has been updated, unlike in the
  // two cases above, so a caller cannot take -1 for "nothing happened".
  EXPECT_EQ(-1, table.ApplyProductInfo(qd.set));
  table.SetShown("plain2", 1);
  EXPECT_EQ(SS_ICON_READ, table.DisplayRecord(table.DisplayRowOf("plain2"))->state);
}

// Every field of a record, as one text.
std::string Snapshot(const CSsModuleRecord *r)
{
  // A missing row becomes a text that differs from a real record's, so the comparison fails with a
  // readable message instead of following a null pointer.
  if (!r)
    return "(none)";
  std::string out = std::string(r->name) + "|" + r->ipaddr.GetString() + "|" + r->comments.GetString() + "|" +
                    r->updated.GetString() + "|" + std::to_string(r->state) + "|" + r->clusterName.GetString() + "|" +
                    std::to_string(r->clusterMember) + "|";
  for (int p : r->present)
    out += std::to_string(p) + ",";
  // Brackets keep the products apart, so a cell that moved from one product to the next changes
  // the text. An installed firewall's status cell reads "Installed:1;".
  for (const CSsCells &cells : r->cells) {
    out += "[";
    for (const CSsCell &c : cells)
      out += std::string(c.text) + ":" + std::to_string(c.value) + ";";
    out += "]";
  }
  return out;
}

// The display shows each shown module once, with all of its record as the
// table holds it; hidden modules have no row.
void ExpectDisplayShowsTheRecords(const CSsModuleTable &table, const char *step)
{
  // Counts how many modules claim each row. Together with the total at the end, this proves one
  // row per shown module and no row left over.
  std::vector<int> seen(size_t(table.DisplayCount()), 0);
  int shown = 0;
  for (int i = 0; i < table.ModuleCount(); ++i) {
    const CSsModuleRecord *m = table.Module(i);
    int row = table.DisplayRowOf(m->name);
    if (!table.IsShown(m->name)) {
      EXPECT_EQ(-1, row) << step << " " << m->name;
      continue;
    }
    ++shown;
    // A failed ASSERT leaves only this helper, not the calling test. It is needed here because row
    // indexes the counters next.
    ASSERT_GE(row, 0) << step << " " << m->name;
    ASSERT_LT(row, table.DisplayCount()) << step << " " << m->name;
    ++seen[size_t(row)];
    EXPECT_EQ(Snapshot(m), Snapshot(table.DisplayRecord(row))) << step;
  }
  EXPECT_EQ(shown, table.DisplayCount()) << step;
  EXPECT_EQ(std::vector<int>(seen.size(), 1), seen) << step;
  // One past the last row is a valid question and is answered with null.
  EXPECT_EQ(nullptr, table.DisplayRecord(table.DisplayCount())) << step;
}

// Compares whole records rather than names after each kind of change, since a display copy could
// keep its place and still hold old cells.
TEST_F(TableTest, DisplayRowsShowTheirModulesRecordsThroughStatusesChoicesAndReloads)
{
  SetHolder candidates(kCandidates);
  table.LoadModules(candidates.set);
  ExpectDisplayShowsTheRecords(table, "loaded");

  SetHolder z1(Info("z1", kNxInstalled + kHaActive));
  ASSERT_GE(table.ApplyProductInfo(z1.set), 0);
  SetHolder plain1(Info("plain1", ":product (p :product_name (quaydam) :state (installed))"));
  ASSERT_GE(table.ApplyProductInfo(plain1.set), 0);
  ExpectDisplayShowsTheRecords(table, "statuses");

  // A status for a hidden module shows once the module is shown again.
  table.SetShown("plain2", 0);
  table.SetShown("z1", 0);
  SetHolder plain2(Info("plain2", ":product (p :product_name (quaydam) :state (installed) :policy_name (q))"));
  EXPECT_EQ(-1, table.ApplyProductInfo(plain2.set));
  ExpectDisplayShowsTheRecords(table, "hidden");
  table.HoldDisplay();
  table.SetShown("plain2", 1);
  table.SetShown("z1", 1);
  table.SetShown("a1", 0);
  table.ReleaseDisplay();
  ExpectDisplayShowsTheRecords(table, "shown again");
  EXPECT_EQ(SS_ICON_READ, table.DisplayRecord(table.DisplayRowOf("plain2"))->state);

  // Another candidate list: a module gone, new ones in a new cluster.
  SetHolder other("(candidates"
                  " : (b1 :ipaddr (10.0.3.1) :cluster_member (true) :gateway_cluster (\n:type (refobj) :refname (\"#_beta\")) :firewall (installed))"
                  " : (plain2 :ipaddr (10.0.0.2) :quaydam (installed))"
                  " : (z1 :ipaddr (10.0.1.1) :cluster_member (true) :gateway_cluster (\n:type (refobj) :refname (\"#_zeta\")) :firewall (installed))"
                  " : (plain3 :ipaddr (10.0.0.3) :comments (third)))");
  // z1 and plain2 stay, a1, z2 and plain1 go, b1 and plain3 are new. Choices made earlier still
  // apply to names that stay or return.
  table.LoadModules(other.set);
  ExpectDisplayShowsTheRecords(table, "reloaded");
  SetHolder b1(Info("b1", kNxInstalled));
  int row = table.ApplyProductInfo(b1.set);
  EXPECT_EQ(table.DisplayRowOf("b1"), row);
  // "beta" sorts before "zeta", so the new module takes the first row although z1 was there before
  // it.
  EXPECT_EQ(0, row);
  ExpectDisplayShowsTheRecords(table, "new module's status");
  table.LoadModules(candidates.set);
  ExpectDisplayShowsTheRecords(table, "first list again");
}

TEST_F(TableTest, TilesListProductLinesInHandlerOrder)
{
  SetHolder candidates(kCandidates);
  table.LoadModules(candidates.set);
  SetHolder info(Info("z1", kNxInstalled + kHaStandBy));
  table.ApplyProductInfo(info.set);
  std::vector<CSsTileEntry> tile;
  table.TileData(table.DisplayRowOf("z1"), tile);
  // One line for the module and one per handler, whether or not the module has the product, so
  // line i + 1 belongs to handler i.
  ASSERT_EQ(5u, tile.size());
  EXPECT_EQ(SS_ICON_MODULE, tile[0].icon);
  EXPECT_STREQ("z1", tile[0].text);
  EXPECT_STREQ("Installed", tile[1].text);
  EXPECT_EQ(1, tile[1].normalColour);
  EXPECT_EQ(table.ProductDescriptor(0)->smallIcon, tile[1].icon);
  EXPECT_STREQ("", tile[2].text);  // no bandwidth product: an empty line, which the tile skips
  EXPECT_STREQ("Standby", tile[4].text);
  EXPECT_EQ(1, tile[4].normalColour);
  // A cluster member whose answer lacks the high-availability entry has a problem.
  SetHolder partial(Info("z2", kNxInstalled));
  // z2 does not list a firewall, so the entry sent for it does not count; the absent
  // high-availability entry alone decides.
  EXPECT_EQ(SS_ICON_PROBLEM, table.DisplayRecord(table.ApplyProductInfo(partial.set))->state);
}

}  // namespace

#include "nodeboard/sspages.h"
#include "platform/test/dialogscript.h"
#include "platform/test/windowshot.h"

namespace {

// DoModal does not return until its dialog closes, so what to check and how to close it is queued
// in the script before each sheet is opened.
TEST_F(TableTest, DetailSheetShowsGeneralOnlyUntilTheFirstStatus)
{
  SetHolder candidates(kCandidates);
  table.LoadModules(candidates.set);
  NxDialogScript script;
  // plain1: no status yet, not a cluster member. The cluster line is hidden
  // and Esc closes the sheet.
  script.Expect(0, [](NxDialogDriver &d) {
    ASSERT_EQ(1, d.Sheet()->GetPageCount());
    EXPECT_STREQ("plain1", d.Text(IDC_PP_NAME));
    EXPECT_STREQ("10.0.0.1", d.Text(IDC_PP_IPADDR));
    EXPECT_STREQ("first", d.Text(IDC_PP_COMMENT));
    EXPECT_EQ(1, d.Check(IDC_PP_FW_INSTALLED));
    EXPECT_EQ(0, d.Check(IDC_PP_QD_INSTALLED));
    // The product boxes report what the module has and cannot be changed by the person.
    EXPECT_FALSE(d.Enabled(IDC_PP_FW_INSTALLED));
    EXPECT_FALSE(d.Visible(IDC_PP_CLUSTER));
    EXPECT_FALSE(d.Visible(IDC_PP_CLUSTER_LABEL));
    EXPECT_EQ(nullptr, d.Sheet()->GetDlgItem(IDCANCEL));
    EXPECT_EQ(nullptr, d.Sheet()->GetDlgItem(12321));
    EXPECT_FALSE(d.Enabled(9));  // Help stays beside the close button, grey: no help is written for it
    d.Key(IDC_PP_NAME, VK_ESCAPE);
  });
  {
    CSSPropertySheet sheet;
    table.BuildSheet(&sheet, table.DisplayRowOf("plain1"));
    // Esc gives IDOK, the same answer as the button, so a caller cannot tell the two ways of
    // closing apart.
    EXPECT_EQ(IDOK, sheet.DoModal());
  }
  // z1 after its status: General, then the firewall and high-availability
  // pages (compression and bandwidth are not on it); each shows its own data.
  SetHolder info(Info("z1", kNxInstalled + kHaActive));
  table.ApplyProductInfo(info.set);
  script.Expect(0, [](NxDialogDriver &d) {
    // Pages are chosen from the record when the sheet is built, so the status has to be applied
    // before BuildSheet.
    ASSERT_EQ(3, d.Sheet()->GetPageCount());
    EXPECT_STREQ("z1", d.Text(IDC_PP_NAME));
    EXPECT_TRUE(d.Visible(IDC_PP_CLUSTER));
    EXPECT_STREQ("zeta", d.Text(IDC_PP_CLUSTER));
    // A picture of the sheet at its size for a person to look at, and its page no smaller than laid out.
    d.Sheet()->ShowWindow(SW_SHOW);
    EXPECT_NE(std::string(NxSaveWindowPng(d.Sheet(), "nodeboard_module_sheet.png")), "");
    CRect page;
    d.Sheet()->GetActivePage()->GetClientRect(&page);
    EXPECT_GT(page.Height(), 200) << "the General page's rows at their height";
    // The product pages share control ids, IDC_PP_STATUS among them, so the tab must be selected
    // before its texts are read.
    d.SelectTab(1);
    EXPECT_STREQ("Policy installed", d.Text(IDC_PP_STATUS));
    EXPECT_STREQ("Standard", d.Text(IDC_PP_POLICY));
    // The figure sent as :rejected appears as dropped, here and in the table's column title.
    EXPECT_STREQ("7", d.Text(IDC_PP_DROPPED));
    d.SelectTab(2);
    EXPECT_STREQ("Active", d.Text(IDC_PP_STATUS));
    EXPECT_STREQ("Yes", d.Text(IDC_PP_STARTED));
    d.Click(IDOK);
  });
  {
    CSSPropertySheet sheet;
    table.BuildSheet(&sheet, table.DisplayRowOf("z1"));
    EXPECT_EQ(IDOK, sheet.DoModal());
  }
  // Nothing left in the script proves that both sheets really opened and their checks ran.
  EXPECT_EQ(0u, script.Remaining());
}

}  // namespace

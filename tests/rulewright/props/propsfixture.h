// The editor started on a copy of the bundled policy, with helpers that run
// Policy > Properties as the user does and read the policy's properties.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "props/propbindings.h"
#include "props/propsheet.h"
#include "tests/rulewright/support/appfixture.h"

enum : UINT { kPropertiesCommand = 32819 };

template <class Base>
class PropsFixtureOf : public Base {
protected:
  NxSet *Props() { return this->app->GetStore()->GetObjectsSet()->Find(NxAtom("props")); }
  // The policy without any property.
  void ClearProps() { this->app->GetStore()->GetObjectsSet()->Set(NxAtom("props"), new NxSet(NxAtom("props"))); }
  void SetProp(const char *key, const char *value) { SetAttrString(Props(), NxAtom(key), value); }
  // The bundled policy's gateway cluster and its members taken out: the
  // high-availability options may be turned off only without them.
  void WithoutClusters()
  {
    CNxObjectCategory *netobj = this->app->GetStore()->GetCategory(NXCAT_NETOBJ);
    for (const char *name : {"gw-cluster", "cl-node-a", "cl-node-b"})
      if (CNxObject *object = netobj->Lookup(name)) {
        netobj->Remove(object, nullptr);
        delete object;
      }
  }
  // A property's text (a reference's name), or "<absent>".
  std::string Prop(const char *key)
  {
    NxSet *value = Props() ? Props()->Find(NxAtom(key)) : nullptr;
    return value ? value->Name().Text() : "<absent>";
  }
  // Policy > Properties from the main frame; step answers the sheet.
  void RunSheet(std::function<void(NxDialogDriver &)> step, std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxDialogScript script;
    script.Expect("Properties Setup", step);
    if (more)
      more(script);
    NxFrameDriver driver(this->app->GetMainFrame());
    EXPECT_TRUE(driver.Command(kPropertiesCommand)) << "Properties is disabled";
  }
  // The tab of a page, by its template id; -1 when the sheet lacks it.
  static int TabOf(UINT page)
  {
    std::vector<UINT> pages = RwPolicyPropertiesPages();
    auto at = std::find(pages.begin(), pages.end(), page);
    return at == pages.end() ? -1 : int(at - pages.begin());
  }
  static void SelectPage(NxDialogDriver &d, UINT page)
  {
    int tab = TabOf(page);
    ASSERT_GE(tab, 0) << "no page " << page;
    d.SelectTab(tab);
    ASSERT_EQ(d.Sheet()->GetActiveIndex(), tab) << "the page before refused to go";
  }
  // What a row's control shows, in the form of the table's absentShows.
  static std::string Shown(NxDialogDriver &d, const RwPropBinding &row)
  {
    switch (row.kind) {
    case RWP_CHECK:
      return std::to_string(d.Check(row.control));
    case RWP_RADIO:
    case RWP_TRACK:
      for (int i = 0; i < row.count; ++i)
        if (d.Check(row.buttons[i]) == 1)
          return std::to_string(i);
      return "-1";
    default:
      return d.Text(row.control).GetString();
    }
  }
};

using PropsTest = PropsFixtureOf<AppFixture>;

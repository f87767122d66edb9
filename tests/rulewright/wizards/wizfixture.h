// The fixture store with the editor's resources and the wizards installed,
// a setup whose `wizard_data` names every wizard, and helpers that file a
// wizard object and run wizard actions as the starters do.
#pragma once

#include <memory>
#include <string>

#include "common/nxedwizard.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxsrvrobj.h"
#include "common/nxwiz.h"
#include "common/wizardaction.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/rulefixture.h"
#include "wizards/res/rwwizres.h"
#include "wizards/wizactions.h"
#include "wizards/wizsgroup.h"

class WizardFixture : public RuleStoreTest {
protected:
  void SetUp() override
  {
    RuleStoreTest::SetUp();
    NxQtEnsureApplication();
    RwInstallResources();
    RwRegisterWizards();
    store.SetPermissions(0xFFFFFFFF);
    NxSet *data = ParseSet(R"((wizard_data
        :host (h :default (machine_wizard) :adtr (adtr_wizard) :hide (adtr_hide_wizard))
        :gateway (g :default (gateway_wizard) :enc (gateway_enc_wizard) :antispoof (gateway_antispoof_wizard))
        :network (n :default (network_wizard))
        :group (gr :default (SERVICE_GROUP_WIZARD) :networks (network_group_wizard) :old (group_wizard))
        :time (t :default (time_hours_wizard) :days (time_weekdays_wizard))
        :radius (ra :default (radius_wizard))
        :router (r)
    ))");
    ASSERT_NE(data, nullptr);
    store.GetSetupSet()->Set(NxAtom("wizard_data"), data);
  }
  void TearDown() override
  {
    CWizServiceGroupTab::ResetSharedState();
    RuleStoreTest::TearDown();
  }
  // A wizard object of the network-object category (filed, with its entry
  // in the category's server table when it has one) from a set text.
  CNxObject *WizardObject(const std::string &text, int category = NXCAT_NETOBJ, bool wizard = true)
  {
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    if (!set)
      return nullptr;
    const char *type = GetAttrString(set, NxAtom("type"));
    std::string kind = type;
    CNxObject *object = kind == "group" ? new CNxGroupObj : kind == "radius" ? new CNxRadiusObj : new CNxObject;
    object->AttachSet(set);
    object->OnLoaded();
    if (wizard)
      object->MarkAsWizard();
    CNxObjectCategory *c = store.GetCategory(category);
    c->Add(object, nullptr);
    if (c->GetTable())
      c->GetTable()->Add(NxAtom(""), set);
    return object;
  }
  // The action of an object as the starters make it (the mark taken off
  // first); owned by the caller.
  std::unique_ptr<CNxWizardActionGen> Action(CNxObject *object, const char *kind = nullptr)
  {
    object->UnmarkWizard();
    object->ClearFlags(NXOBJ_WIZARD);
    return std::unique_ptr<CNxWizardActionGen>(CreateWizardAction(object->GetSet(), object, kind));
  }
  static NxSet *Working(NxDialogDriver &d) { return static_cast<CNxWizardSheet *>(d.Sheet())->m_working; }
  static const char *Attr(NxSet *set, const char *key) { return GetAttrString(set, NxAtom(key)); }
};

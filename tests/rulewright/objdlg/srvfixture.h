// The fixture store with the service editors registered: services made of a
// class and a set text, edited through their Edit as the rule cells do, and
// the application mode the pages read.
#pragma once

#include <string>

#include "common/nxsrvobj.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/srveditors.h"
#include "rules/rulesview.h"
#include "shell/appconf.h"
#include "tests/rulewright/support/sheetfixture.h"

class ServiceSheetFixture : public NetObjSheetFixture {
protected:
  CAppConf conf;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    RwRegisterServiceEditors();
    conf.SetMode(0xFFFF);
    RwGridSetAppConf(&conf);
  }
  void TearDown() override
  {
    RwGridSetAppConf(nullptr);
    NetObjSheetFixture::TearDown();
  }
  // A new service of the class filed in the table (services by default).
  CNxObject *Make(const CRuntimeClass *cls, const std::string &text, int table = NXCAT_SERVOBJ)
  {
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    object->AttachSet(set);
    EXPECT_TRUE(store.GetCategory(table)->Add(object, nullptr)) << text;
    return object;
  }
  CNxObject *Tcp(const std::string &text) { return Make(RUNTIME_CLASS(CNxTCPsrvObj), text); }
  static std::string Attr(CNxObject *object, const char *key)
  {
    NxSet *value = object->GetSet()->Find(NxAtom(key));
    return value ? value->Name().Text() : "<absent>";
  }
};

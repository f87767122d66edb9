// The fixture store with the resource editors registered, the setup set's
// exception-track menus of the resource kinds and a CVP server to choose:
// resources made of a set text, edited through their Edit as the rule cells
// and the managers do.
#pragma once

#include <string>

#include "common/nxobjclasses.h"
#include "common/nxresobj.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/reseditors.h"
#include "tests/rulewright/support/sheetfixture.h"

class ResourceSheetFixture : public NetObjSheetFixture {
protected:
  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    RwRegisterResourceEditors();
    NxSet *setup = store.GetSetupSet();
    for (const char *menu : {"uri_alertmenu", "smtp_alertmenu", "ftp_alertmenu"}) {
      std::string text = std::string("(") + menu +
                         " : (\"\" :type (refobj) :refname (\"#_\"))"
                         " : (\"Exception Log\" :type (refobj) :refname (\"#_Exception Log\"))"
                         " : (\"Exception Alert\" :type (refobj) :refname (\"#_Exception Alert\")))";
      NxSet *list = ParseSet(text);
      ASSERT_NE(list, nullptr);
      setup->Set(NxAtom(menu), list);
    }
    cvp = File(NXCAT_SERVERS, g_nxServerClasses, "(virus-scan :type (cvp) :color (black))");
  }
  // A new object of the class its type names, filed in the table.
  CNxObject *File(int table, const NxTypeClassRow *classes, const std::string &text)
  {
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    if (!set)
      return nullptr;
    const CRuntimeClass *cls = NxFindTypeClass(classes, GetAttrString(set, "type"));
    CNxObject *object = static_cast<CNxObject *>((cls ? cls : RUNTIME_CLASS(CNxObject))->CreateObject());
    object->AttachSet(set);
    EXPECT_TRUE(store.GetCategory(table)->Add(object, nullptr)) << text;
    return object;
  }
  CNxObject *Resource(const std::string &text) { return File(NXCAT_RESOURCES, g_nxResourceClasses, text); }
  static std::string Attr(NxSet *set, const char *key)
  {
    NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
    return value ? value->Name().Text() : "<absent>";
  }
  static std::string Attr(CNxObject *object, const char *key) { return Attr(object->GetSet(), key); }
  // The names of a list attribute's elements, joined by ",".
  static std::string List(NxSet *set, const char *key)
  {
    NxSet *list = set ? set->Find(NxAtom(key)) : nullptr;
    if (!list)
      return "<absent>";
    std::string out;
    for (int i = 0; i < list->Count(); ++i)
      out += (i ? "," : "") + std::string(list->ValueAt(i)->Name().Text());
    return out;
  }
  // The texts of the list entry named so (the last one), joined by "|".
  static std::string Fields(NxSet *set, const char *name)
  {
    std::string out = "<absent>";
    for (int i = 0; set && i < set->Count(); ++i) {
      NxSet *entry = set->ValueAt(i);
      if (set->KeyAt(i).Text()[0] || entry->Name().Text() != std::string(name))
        continue;
      out.clear();
      for (int j = 0; j < entry->Count(); ++j)
        out += (j ? "|" : "") + std::string(entry->ValueAt(j)->Name().Text());
    }
    return out;
  }
  // The text of the last message box, or "" when none was shown.
  std::string LastBox() { return boxes.Shown().empty() ? "" : boxes.Shown().back().text; }

  CNxObject *cvp = nullptr;
};

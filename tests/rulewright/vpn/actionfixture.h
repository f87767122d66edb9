// The fixture store with the action editors registered and an encryption-
// method set offering every scheme: actions made of a class and a set text,
// edited through their Edit as the Action cell does.
#pragma once

#include <string>

#include "common/nxedenc.h"
#include "common/nxencobj.h"
#include "common/nxkeyobj.h"
#include "common/nxmenuobj.h"
#include "common/nxobjcategory.h"
#include "tests/rulewright/support/sheetfixture.h"
#include "vpn/actioneditors.h"
#include "vpn/actionschemes.h"
#include "vpn/res/rwactres.h"

inline const char kAllSchemes[] =
    "(methods :default_method (NXZ) : (NXZ1) : (Clear) : (DES)"
    " :isakmp_encryption (:encryption_defined (true) :encryption_algorithm (: (3DES) : (DES) : (NULL)))"
    " :manual_ipsec_encryption (:encryption_defined (true))"
    " :skip_encryption (:encryption_defined (true) :kijmenu (:default_method (3DES) : (DES) : (3DES))"
    " :macmenu (: (MD5) : (SHA1)) :dataencmenu (: (DES) : (3DES))))";

class ActionSheetFixture : public NetObjSheetFixture {
protected:
  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    RwRegisterActionEditors();
    Methods(kAllSchemes);
  }
  void TearDown() override
  {
    store.SetEncryptionMethods(nullptr);
    BuildEncryptionSchemeTable();
    NetObjSheetFixture::TearDown();
  }
  void Methods(const char *text)
  {
    store.SetEncryptionMethods(text ? ParseSet(text) : nullptr);
    BuildEncryptionSchemeTable();
  }
  // An action (or any object) of the class over the set text; owned by the test.
  std::unique_ptr<CNxObject> Make(const CRuntimeClass *cls, const std::string &text)
  {
    std::unique_ptr<CNxObject> object(static_cast<CNxObject *>(cls->CreateObject()));
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    object->AttachSet(set);
    return object;
  }
  // An object filed in a store category (the category owns it).
  CNxObject *File(int category, const CRuntimeClass *cls, const std::string &text)
  {
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    object->AttachSet(ParseSet(text));
    EXPECT_TRUE(store.GetCategory(category)->Add(object, nullptr)) << text;
    return object;
  }
  // Runs the object's Edit with the step answering the sheet of that caption.
  int Run(CNxObject *object, const std::string &caption, std::function<void(NxDialogDriver &)> step,
          std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxDialogScript script;
    script.Expect(caption, step);
    if (more)
      more(script);
    return object->Edit();
  }
  static std::string Attr(NxSet *set, const char *key)
  {
    NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
    return value ? value->Name().Text() : "<absent>";
  }
  static std::string Attr(CNxObject *object, const char *key) { return Attr(object->GetSet(), key); }
  // The texts of the boxes shown so far, then forgotten.
  std::vector<std::string> TakeBoxes()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    return texts;
  }
  static CComboBox *Combo(NxDialogDriver &d, int id) { return dynamic_cast<CComboBox *>(d.Item(id)); }
  static std::string Shown(NxDialogDriver &d, int id)
  {
    CComboBox *combo = Combo(d, id);
    if (!combo || combo->GetCurSel() < 0)
      return "<none>";
    CString text;
    combo->GetLBText(combo->GetCurSel(), text);
    return text.GetString();
  }
  // The name of the object a combo shows, or "<none>".
  static std::string Chosen(NxDialogDriver &d, int id)
  {
    CComboBox *combo = Combo(d, id);
    int at = combo ? combo->GetCurSel() : -1;
    if (at < 0)
      return "<none>";
    auto *object = reinterpret_cast<CNxObject *>(combo->GetItemData(at));
    return object ? object->GetName() : "<no object>";
  }
  // Selects the item of a combo whose object has the name.
  static void ChooseObject(NxDialogDriver &d, int id, const char *name)
  {
    CComboBox *combo = Combo(d, id);
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto *object = reinterpret_cast<CNxObject *>(combo->GetItemData(i));
      if (object && std::string(object->GetName()) == name) {
        d.Select(id, i);
        return;
      }
    }
    ADD_FAILURE() << "no " << name << " in combo " << id;
  }
  static void ChooseText(NxDialogDriver &d, int id, const char *text)
  {
    CComboBox *combo = Combo(d, id);
    ASSERT_NE(combo, nullptr);
    int at = combo->FindStringExact(-1, text);
    ASSERT_GE(at, 0) << text;
    d.Select(id, at);
  }
};

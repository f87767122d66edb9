// The fixture store with the user editor registered: users, templates and
// user groups in the users category (read whole, as a local policy's
// users.nxs is), the network objects and servers the pages list, the
// encryption methods of the bundled policy, and the application mode the
// sheet reads.
#pragma once

#include <string>
#include <vector>

#include "common/nxedenc.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "objdlg/res/rwuserres.h"
#include "objdlg/userpages.h"
#include "objdlg/usersheet.h"
#include "tests/rulewright/objdlg/srvfixture.h"

class UserSheetFixture : public ServiceSheetFixture {
protected:
  void SetUp() override
  {
    ServiceSheetFixture::SetUp();
    RwRegisterUserEditors();
    Methods(BundledMethods());
    store.SetUsersLevel(3);
    Make(RUNTIME_CLASS(CNxUserGroupObj), "(ops :type (usrgroup) :color (black))", NXCAT_USERS);
    Make(RUNTIME_CLASS(CNxUserGroupObj), "(sales :type (usrgroup) :color (black))", NXCAT_USERS);
    Make(RUNTIME_CLASS(CNxUserTemplateObj), "(Default :type (template) :auth_method (\"Internal Password\"))",
         NXCAT_USERS);
    Make(RUNTIME_CLASS(CNxRadiusObj), "(radius-main :type (radius) :ipaddr (10.1.0.5))", NXCAT_SERVERS);
    Make(RUNTIME_CLASS(CNxTacacsObj), "(tacacs-main :type (tacacs) :ipaddr (10.1.0.6))", NXCAT_SERVERS);
    // A module an S/Key chain can be installed on.
    Replace("gw", "(gw :type (gateway) :firewall (installed) :location (internal) :ipaddr (10.0.0.1))");
  }
  void TearDown() override
  {
    store.SetEncryptionMethods(nullptr);
    BuildEncryptionMethodList();
    ServiceSheetFixture::TearDown();
  }
  static std::string BundledMethods()
  {
    std::string path = NX_SOURCE_DIR "/policy/encrypt.nxs";
    FILE *f = fopen(path.c_str(), "r");
    NxSet *set = f ? nxset_read_nodefs(f) : nullptr;
    if (f)
      fclose(f);
    std::string text = set ? SetText(set) : "";
    nxset_release(set);
    return text;
  }
  // The server's encryption methods (empty text: none loaded).
  void Methods(const std::string &text)
  {
    store.SetEncryptionMethods(text.empty() ? nullptr : ParseSet(text));
    BuildEncryptionMethodList();
  }
  CNxObject *User(const std::string &text) { return Make(RUNTIME_CLASS(CNxUserObj), text, NXCAT_USERS); }
  CNxObject *Template(const std::string &text) { return Make(RUNTIME_CLASS(CNxUserTemplateObj), text, NXCAT_USERS); }
  // Edits as the users manager does: the object leaves its category meanwhile.
  int EditUser(CNxObject *user, std::function<void(NxDialogDriver &)> step,
               std::function<void(NxDialogScript &)> more = nullptr)
  {
    bool isTemplate = user->IsKindOf(RUNTIME_CLASS(CNxUserTemplateObj)) && !user->IsKindOf(RUNTIME_CLASS(CNxUserObj));
    return EditObject(user, isTemplate ? "User Definition Template" : "User Properties", step, more);
  }
  // Selects the tab of that title; false when the sheet has none.
  static bool Tab(NxDialogDriver &d, const char *title)
  {
    Row tabs = Tabs(d);
    for (size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == title) {
        d.SelectTab(int(i));
        return true;
      }
    ADD_FAILURE() << "no tab " << title;
    return false;
  }
  // The names a list or combo box shows, in order.
  static Row Names(NxDialogDriver &d, int id)
  {
    Row names;
    CWnd *w = d.Item(id);
    if (auto *list = dynamic_cast<CListBox *>(w)) {
      for (int i = 0; i < list->GetCount(); ++i)
        if (auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i)))
          names.push_back(o->GetName());
    } else if (auto *combo = dynamic_cast<CComboBox *>(w)) {
      for (int i = 0; i < combo->GetCount(); ++i)
        if (auto *o = reinterpret_cast<CNxObject *>(combo->GetItemData(i)))
          names.push_back(o->GetName());
    }
    return names;
  }
  // Selects the list's items of those names (and only them): the first as
  // the user clicks it, the others added to the selection.
  static void Pick(NxDialogDriver &d, int id, const Row &names)
  {
    auto *list = dynamic_cast<CListBox *>(d.Item(id));
    ASSERT_NE(list, nullptr);
    for (size_t n = 0; n < names.size(); ++n) {
      int at = -1;
      for (int i = 0; i < list->GetCount() && at < 0; ++i)
        if (auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i)); o && names[n] == o->GetName())
          at = i;
      ASSERT_GE(at, 0) << names[n];
      if (n == 0)
        d.Select(id, at);
      else
        list->SetSel(at, TRUE);
    }
  }
  // The element names of a list attribute (empty when absent).
  static Row List(CNxObject *object, const char *attr) { return Elements(object->GetSet()->Find(NxAtom(attr))); }
};

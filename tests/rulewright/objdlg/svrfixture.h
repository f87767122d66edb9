// The fixture store with the server editors and the certificate dialogs
// registered, and what the server pages choose from: services, hosts and
// gateways (one fit for a policy server), user groups and an external group.
#pragma once

#include <string>

#include "common/nxobjclasses.h"
#include "common/nxsrvrobj.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/svreditors.h"
#include "tests/rulewright/support/sheetfixture.h"
#include "vpn/certdlgs.h"

class ServerSheetFixture : public NetObjSheetFixture {
protected:
  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    RwRegisterServerEditors();
    RwRegisterCertificateDialogs();
    store.SetUsersLevel(3);
    File(NXCAT_SERVOBJ, g_nxServiceClasses, "(RADIUS :type (udp) :port (1645))");
    File(NXCAT_SERVOBJ, g_nxServiceClasses, "(TACACS :type (udp) :port (49))");
    File(NXCAT_SERVOBJ, g_nxServiceClasses, "(NX1_ufp :type (tcp) :port (18182))");
    File(NXCAT_SERVOBJ, g_nxServiceClasses, "(NX1_cvp :type (tcp) :port (18181))");
    File(NXCAT_NETOBJ, g_nxNetworkClasses,
         "(lms-gw :type (gateway) :ipaddr (10.0.1.1) :nxver (\"4.1\") :firewall (installed) :location (internal))");
    File(NXCAT_USERS, g_nxUserClasses, "(ops :type (usrgroup))");
    File(NXCAT_USERS, g_nxUserClasses, "(dir-group :type (extusrgroup) :au (:type (refobj) :refname (\"#_corp-au\")))");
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
  CNxObject *Server(const std::string &text) { return File(NXCAT_SERVERS, g_nxServerClasses, text); }
  static std::string Attr(NxSet *set, const char *key)
  {
    NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
    return value ? value->Name().Text() : "<absent>";
  }
  static std::string Attr(CNxObject *object, const char *key) { return Attr(object->GetSet(), key); }
};

// Server objects: the authentication, content-inspection, certificate and
// policy servers of the servers table. Each class fixes the type word, the
// symbol and the editor; saving and removing are the base object's.
#pragma once

#include "common/nxbaseobj.h"

class CNxSrvrObj : public CNxObject {
  DECLARE_DYNCREATE(CNxSrvrObj)
};

#define NX_SRVR_CLASS(cls) NX_SYMBOL_CLASS(cls, CNxSrvrObj)
NX_SRVR_CLASS(CNxUfpSrvrObj)
NX_SRVR_CLASS(CNxCvpObj)
NX_SRVR_CLASS(CNxRadiusObj)
NX_SRVR_CLASS(CNxTacacsObj)
NX_SRVR_CLASS(CNxDefenderObj)
NX_SRVR_CLASS(CNxCAObj)
NX_SRVR_CLASS(CNxLmsObj)
#undef NX_SRVR_CLASS

// An LDAP account unit: a directory whose branches hold users and groups.
// Beside its sheet it starts the external account-management program on
// itself (common/nxedaccount.cpp).
class CNxLdapAuObj : public CNxSrvrObj {
  DECLARE_DYNCREATE(CNxLdapAuObj)
public:
  NX_SYMBOL_MEMBERS
  // unit: the account unit's set, or null for the object's own set;
  // passwordScrambled: `login_password` holds the stored (scrambled) form,
  // else the plain text. Starts the program or shows why not.
  void StartAccountManagementProgram(NxSet *unit, int passwordScrambled);
};

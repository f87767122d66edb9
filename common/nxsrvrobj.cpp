#include "common/nxsrvrobj.h"

#include "common/nxclassdefs.h"

IMPLEMENT_DYNCREATE(CNxSrvrObj, CNxObject)

// UFP and CVP servers draw the URI and FTP resource symbols (names match
// without regard to case), each class in its own symbol record.
#define NX_SRVR_IMPL(cls, typeName, bitmapName) NX_SYMBOL_CLASS_IMPL(cls, CNxSrvrObj, typeName, bitmapName)

NX_SRVR_IMPL(CNxUfpSrvrObj, "ufp", "symbol_uri_resource")
NX_SRVR_IMPL(CNxCvpObj, "cvp", "symbol_ftp_resource")
NX_SRVR_IMPL(CNxRadiusObj, "radius", "symbol_radius")
NX_SRVR_IMPL(CNxTacacsObj, "tacacs", "symbol_tacacs")
NX_SRVR_IMPL(CNxLdapAuObj, "ldap_au", "symbol_ldap_au")
NX_SRVR_IMPL(CNxDefenderObj, "defender", "symbol_defender")
NX_SRVR_IMPL(CNxCAObj, "ca", "symbol_ca")
NX_SRVR_IMPL(CNxLmsObj, "lms_server", "symbol_lms_server")

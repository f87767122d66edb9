/*
 * Maps type texts to run-time classes, one list for each family of objects, and finds a class by
 * scanning a list from the top. The caller picks the list, and the choice matters: "group" yields
 * CNxResGroupObj for resources but CNxGroupObj for networks, services, times and servers. Two
 * texts may also share a class, so the class alone need not tell an object's type. A new row has
 * to stand before the closing null row, because the scan stops there.
 */
#include "common/nxobjclasses.h"

#include <strings.h>

#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxqueryobj.h"
#include "common/nxkeyobj.h"
#include "common/nxmenuobj.h"
#include "common/nxresobj.h"
#include "common/nxsrvobj.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"

// "gateway" gives CNxHostNetObj just as "host" does, and "net" and "network" share a class too, so
// code that must tell such objects apart has to read the type text.
const NxTypeClassRow g_nxNetworkClasses[] = {
    {"net", RUNTIME_CLASS(CNxNetworkNetObj)},
    {"network", RUNTIME_CLASS(CNxNetworkNetObj)},
    {"host", RUNTIME_CLASS(CNxHostNetObj)},
    {"gateway_cluster", RUNTIME_CLASS(CNxGatewayClusterNetObj)},
    {"router", RUNTIME_CLASS(CNxRouterNetObj)},
    {"gateway", RUNTIME_CLASS(CNxHostNetObj)},
    {"switch", RUNTIME_CLASS(CNxSwitchNetObj)},
    {"domain", RUNTIME_CLASS(CNxDomainNetObj)},
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {"logical", RUNTIME_CLASS(CNxLogicalServerObj)},
    {"machines_range", RUNTIME_CLASS(CNxMachinesRangeNetObj)},
    {"blackbox", RUNTIME_CLASS(CNxBlackboxNetObj)},
    {"network_without_ip", RUNTIME_CLASS(CNxNetworkWithoutIpNetObj)},
    {"internet_cloud", RUNTIME_CLASS(CNxInternetCloudNetObj)},
    {"network_cloud", RUNTIME_CLASS(CNxNetworkCloudObj)},
    {nullptr, nullptr},
};

// Rows match on the whole text, so "tcp_subservice" is not caught by the "Tcp" row above it, while
// "TCP" and "tcp" both find that row.
const NxTypeClassRow g_nxServiceClasses[] = {
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {"Tcp", RUNTIME_CLASS(CNxTCPsrvObj)},
    {"tcp_subservice", RUNTIME_CLASS(CNxCompTCPsrvObj)},
    {"udp", RUNTIME_CLASS(CNxUDPsrvObj)},
    {"Rpc", RUNTIME_CLASS(CNxRPCsrvObj)},
    {"icmp", RUNTIME_CLASS(CNxICMPsrvObj)},
    {"other", RUNTIME_CLASS(CNxOtherSrvObj)},
    {"ports_range", RUNTIME_CLASS(CNxPortsRangeSrvObj)},
    {nullptr, nullptr},
};

// User groups are listed as "usrgroup" and "extusrgroup"; a plain "group" finds nothing here.
const NxTypeClassRow g_nxUserClasses[] = {
    {"usrgroup", RUNTIME_CLASS(CNxUserGroupObj)},
    {"template", RUNTIME_CLASS(CNxUserTemplateObj)},
    {"user", RUNTIME_CLASS(CNxUserObj)},
    {"extusrgroup", RUNTIME_CLASS(CNxExternalUserGroupObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxTimeClasses[] = {
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {"time", RUNTIME_CLASS(CNxTimeObj)},
    {nullptr, nullptr},
};

// Even a list of one row needs the closing nulls: a key other than "spi" would otherwise take the
// scan past the array.
const NxTypeClassRow g_nxKeyClasses[] = {
    {"spi", RUNTIME_CLASS(CNxSpiKeyObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxQueryClasses[] = {
    {"query", RUNTIME_CLASS(CNxQueryObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxResourceClasses[] = {
    {"uri", RUNTIME_CLASS(CNxUriResObj)},
    {"etm-uri", RUNTIME_CLASS(CNxETMUriResObj)},
    {"smtp", RUNTIME_CLASS(CNxSmtpResObj)},
    {"ftp", RUNTIME_CLASS(CNxFtpResObj)},
    {"group", RUNTIME_CLASS(CNxResGroupObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxServerClasses[] = {
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {"ufp", RUNTIME_CLASS(CNxUfpSrvrObj)},
    {"cvp", RUNTIME_CLASS(CNxCvpObj)},
    {"radius", RUNTIME_CLASS(CNxRadiusObj)},
    {"tacacs", RUNTIME_CLASS(CNxTacacsObj)},
    {"ldap_au", RUNTIME_CLASS(CNxLdapAuObj)},
    {"defender", RUNTIME_CLASS(CNxDefenderObj)},
    {"ca", RUNTIME_CLASS(CNxCAObj)},
    {"lms_server", RUNTIME_CLASS(CNxLmsObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxActionClasses[] = {
    {"userc", RUNTIME_CLASS(CNxUserEncryptMenuObj)},
    {"encrypt", RUNTIME_CLASS(CNxEncryptMenuObj)},
    {"auth_user", RUNTIME_CLASS(CNxUserAuthMenuObj)},
    {"auth_client", RUNTIME_CLASS(CNxClientAuthMenuObj)},
    {"auth_session", RUNTIME_CLASS(CNxSessionAuthMenuObj)},
    {"accept", RUNTIME_CLASS(CNxAcceptMenuObj)},
    {"drop", RUNTIME_CLASS(CNxDropMenuObj)},
    {"reject", RUNTIME_CLASS(CNxRejectMenuObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxTrackClasses[] = {
    {"Short", RUNTIME_CLASS(CNxTrackShortMenuObj)},
    {"Long", RUNTIME_CLASS(CNxTrackLongMenuObj)},
    {"Account", RUNTIME_CLASS(CNxTrackAccountMenuObj)},
    {"Alert", RUNTIME_CLASS(CNxTrackAlertMenuObj)},
    {"Mail", RUNTIME_CLASS(CNxTrackMailMenuObj)},
    {"SnmpTrap", RUNTIME_CLASS(CNxTrackSnmpMenuObj)},
    {"UserDefined", RUNTIME_CLASS(CNxTrackUserMenuObj)},
    {"", RUNTIME_CLASS(CNxTrackEmptyMenuObj)},
    {nullptr, nullptr},
};

// "Integrated Firewalls" is found only with its single space; letter case is the one difference
// the scan overlooks.
const NxTypeClassRow g_nxInstallTargetClasses[] = {
    {"Gateways", RUNTIME_CLASS(CNxTargetGatwaysMenuObj)},
    // The setup names them crosswise: "Dst" is the Src target's entry and "Src" the Dst target's.
    {"Dst", RUNTIME_CLASS(CNxTargetSrcMenuObj)},
    {"Src", RUNTIME_CLASS(CNxTargetDstMenuObj)},
    {"Routers", RUNTIME_CLASS(CNxTargetRoutersMenuObj)},
    {"Integrated Firewalls", RUNTIME_CLASS(CNxTargetBlackboxMenuObj)},
    {"Targets", RUNTIME_CLASS(CNxTargetTargetsMenuObj)},
    {nullptr, nullptr},
};

// Null comes back for an unknown text as well as for a null argument, so the caller must be ready
// for a set that has no class here.
const CRuntimeClass *NxFindTypeClass(const NxTypeClassRow *list, const char *key) {
  // Tested before the scan because strcasecmp must not be given a null pointer.
  if (!list || !key) return nullptr;
  for (; list->type; ++list)
    if (!strcasecmp(list->type, key)) return list->cls;
  return nullptr;
}

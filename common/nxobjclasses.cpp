#include "common/nxobjclasses.h"

#include <strings.h>

#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxqueryobj.h"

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

const NxTypeClassRow g_nxServiceClasses[] = {
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxUserClasses[] = {
    {"usrgroup", RUNTIME_CLASS(CNxUserGroupObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxTimeClasses[] = {
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxKeyClasses[] = {
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxQueryClasses[] = {
    {"query", RUNTIME_CLASS(CNxQueryObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxResourceClasses[] = {
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxServerClasses[] = {
    {"group", RUNTIME_CLASS(CNxGroupObj)},
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxActionClasses[] = {
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxTrackClasses[] = {
    {nullptr, nullptr},
};

const NxTypeClassRow g_nxInstallTargetClasses[] = {
    {nullptr, nullptr},
};

const CRuntimeClass *NxFindTypeClass(const NxTypeClassRow *list, const char *key) {
  if (!list || !key) return nullptr;
  for (; list->type; ++list)
    if (!strcasecmp(list->type, key)) return list->cls;
  return nullptr;
}

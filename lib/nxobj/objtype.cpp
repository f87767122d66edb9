/*
 * Answers yes/no questions about one set by reading the words stored in its attributes. Nearly all
 * tests end in objtype_attr_in, which finds an attribute of the set and matches that element's
 * name against a comma-separated list, ignoring case. Small tests of type, vendor, location and
 * installed products are joined with && and || into the wider ones, so a word added to a basic
 * list also changes the tests built on it. Release tests first turn the stored release text into a
 * number and then compare it with thresholds. No state is kept between calls, and they may come in
 * any order.
 */
#include "nxobj/objtype.h"

#include "nxobj/nxobj.h"
#include "nxset/nxset.h"

#include <cstring>
#include <strings.h>

namespace {

// Used when objtype_is_managed_router gets no vendor list. Only commas separate items, so the
// blank inside the last one belongs to the word.
const char kDefaultRouterVendors[] = "steelhead,3Com,cisco,bay networks";

// The kind tests below rest on this, so a null set or one without a type fails them instead of
// crashing.
int type_in(NxSet *set, const char *list)
{
    return objtype_attr_in(set, "type", list);
}

int vendor_in(NxSet *set, const char *list)
{
    return objtype_attr_in(set, "vendor", list);
}

} // namespace

// For "udp" in "tcp,udp", the loop compares "tcp", moves past the comma and leaves "udp" for the
// final comparison. Blanks are not trimmed, so a space after a comma would become part of the next
// item. A text that itself holds a comma matches nothing.
int objtype_list_has(const char *text, const char *list)
{
    if (text == nullptr || list == nullptr)
        return 0;
    size_t tlen = std::strlen(text);
    const char *item = list;
    for (const char *comma; (comma = std::strchr(item, ',')) != nullptr; item = comma + 1) {
        // The lengths must agree before the characters are compared, otherwise "net" would match
        // the first three letters of an item such as "network".
        size_t ilen = static_cast<size_t>(comma - item);
        if (ilen == tlen && strncasecmp(item, text, ilen) == 0)
            return 1;
    }
    // The last item, or the only one, has no comma after it and ends at the terminator, so a plain
    // string comparison is enough.
    return strcasecmp(item, text) == 0;
}

int objtype_attr_in(NxSet *set, const char *attribute, const char *list)
{
    if (set == nullptr || attribute == nullptr)
        return 0;
    NxSet *v = set->Find(NxAtom(attribute));
    if (v == nullptr)
        return 0;
    return objtype_list_has(v->Name().Text(), list);
}

// The key itself is compared exactly; only its value is read without regard to case. A test added
// here that reads a new key through objtype_attr_in needs that key in this table, or
// objtype_word_is would read the same value case-sensitively.
int objtype_is_caseless_key(const char *attribute)
{
    // Every key the tests of this file read through objtype_attr_in.
    static const char *const kKeys[] = {"type",           "vendor",       "location",    "firewall",
                                        "quaydam",        "compression",  "exportable",  "ip_pool_farlink",
                                        "ip_pool_vpn",    "enforce_desktop_config",      "ports_range_type"};
    if (attribute == nullptr)
        return 0;
    for (const char *key : kKeys)
        if (std::strcmp(key, attribute) == 0)
            return 1;
    return 0;
}

// The word is compared whole and not split at commas, unlike the lists given to objtype_attr_in.
int objtype_word_is(NxSet *set, const char *attribute, const char *word)
{
    if (set == nullptr || attribute == nullptr || word == nullptr)
        return 0;
    NxSet *v = set->Find(NxAtom(attribute));
    if (v == nullptr)
        return 0;
    const char *text = v->Name().Text();
    return objtype_is_caseless_key(attribute) ? strcasecmp(text, word) == 0 : std::strcmp(text, word) == 0;
}

int objtype_is_tcp(NxSet *s) { return type_in(s, "tcp"); }
int objtype_is_udp(NxSet *s) { return type_in(s, "udp"); }
int objtype_is_rpc(NxSet *s) { return type_in(s, "rpc"); }
int objtype_is_tcp_or_udp(NxSet *s) { return type_in(s, "tcp,udp"); }
int objtype_is_ports_range(NxSet *s) { return type_in(s, "ports_range"); }
// A ports_range is not counted as a service here; it has its own test.
int objtype_is_service(NxSet *s) { return type_in(s, "tcp,udp,rpc,icmp,other"); }
int objtype_is_host(NxSet *s) { return type_in(s, "host"); }
int objtype_is_gateway(NxSet *s) { return type_in(s, "gateway"); }
// Clusters count here too, so tests built on this one must exclude gateway_cluster themselves if
// they want single machines only.
int objtype_is_host_or_gateway(NxSet *s) { return type_in(s, "host,gateway,gateway_cluster"); }
int objtype_is_blackbox(NxSet *s) { return type_in(s, "blackbox"); }
int objtype_is_network_device(NxSet *s)
{
    return type_in(s, "host,gateway,gateway_cluster,router,switch,blackbox,hostif");
}
int objtype_is_address_object(NxSet *s)
{
    return type_in(s, "host,gateway,router,switch,blackbox,net,network,hostif");
}
int objtype_is_network_object(NxSet *s)
{
    return type_in(s, "host,gateway,router,switch,blackbox,net,network,domain,hostif,logical,gateway_cluster");
}
// This is not simply objtype_is_network_object plus user groups: gateway_cluster is accepted there
// but not here.
int objtype_is_network_object_or_usrgroup(NxSet *s)
{
    return type_in(s, "host,gateway,router,switch,blackbox,net,network,domain,hostif,logical,usrgroup");
}
int objtype_is_plain_network_object(NxSet *s)
{
    return type_in(s, "host,gateway,router,switch,blackbox,net,network,domain,hostif,logical");
}
int objtype_is_network(NxSet *s) { return type_in(s, "net,network"); }
int objtype_is_domain(NxSet *s) { return type_in(s, "domain"); }
int objtype_is_router(NxSet *s) { return type_in(s, "router"); }
int objtype_is_logical(NxSet *s) { return type_in(s, "logical"); }
int objtype_is_hostif(NxSet *s) { return type_in(s, "hostif"); }
int objtype_is_switch(NxSet *s) { return type_in(s, "switch"); }
// The group walks use this wider test to decide which members to enter, while those that follow
// only plain groups use objtype_is_group.
int objtype_is_group_kind(NxSet *s) { return type_in(s, "group,usrgroup,extusrgroup"); }
int objtype_is_usrgroup(NxSet *s) { return type_in(s, "usrgroup"); }
int objtype_is_extusrgroup(NxSet *s) { return type_in(s, "extusrgroup"); }
int objtype_is_group(NxSet *s) { return type_in(s, "group"); }
int objtype_is_radius(NxSet *s) { return type_in(s, "radius"); }
int objtype_is_tacacs(NxSet *s) { return type_in(s, "tacacs"); }
int objtype_is_ufp(NxSet *s) { return type_in(s, "ufp"); }
int objtype_is_cvp(NxSet *s) { return type_in(s, "cvp"); }
int objtype_is_ca(NxSet *s) { return type_in(s, "ca"); }
int objtype_is_other(NxSet *s) { return type_in(s, "other"); }
int objtype_is_machines_range(NxSet *s) { return type_in(s, "machines_range"); }
int objtype_is_gateway_cluster(NxSet *s) { return type_in(s, "gateway_cluster"); }

int objtype_has_farlink_pool(NxSet *s) { return objtype_attr_in(s, "ip_pool_farlink", "true"); }
int objtype_has_vpn_pool(NxSet *s) { return objtype_attr_in(s, "ip_pool_vpn", "true"); }
int objtype_is_internal(NxSet *s) { return objtype_attr_in(s, "location", "internal"); }
int objtype_has_firewall(NxSet *s) { return objtype_attr_in(s, "firewall", "installed"); }
int objtype_has_quaydam(NxSet *s) { return objtype_attr_in(s, "quaydam", "installed"); }
int objtype_has_compression(NxSet *s) { return objtype_attr_in(s, "compression", "installed"); }
int objtype_enforces_desktop_config(NxSet *s) { return objtype_attr_in(s, "enforce_desktop_config", "true"); }

int objtype_is_cisco_router(NxSet *s) { return objtype_is_router(s) && vendor_in(s, "cisco"); }
// Two vendor words count here, while objtype_is_managed_bay_router accepts only the first of them.
int objtype_is_bay_router(NxSet *s) { return objtype_is_router(s) && vendor_in(s, "Bay Networks,wellfleet"); }
int objtype_is_xylan_switch(NxSet *s) { return objtype_is_switch(s) && vendor_in(s, "xylan"); }
int objtype_is_ces_blackbox(NxSet *s) { return objtype_is_blackbox(s) && vendor_in(s, "CES"); }
int objtype_is_ramp_blackbox(NxSet *s) { return objtype_is_blackbox(s) && vendor_in(s, "RAMP"); }
int objtype_is_timestep_blackbox(NxSet *s) { return objtype_is_blackbox(s) && vendor_in(s, "time step"); }
int objtype_is_3com_router(NxSet *s) { return objtype_is_router(s) && vendor_in(s, "3Com"); }
int objtype_is_steelhead_router(NxSet *s) { return objtype_is_router(s) && vendor_in(s, "steelhead"); }
int objtype_is_udp_ports_range(NxSet *s)
{
    return objtype_is_ports_range(s) && objtype_attr_in(s, "ports_range_type", "udp");
}
int objtype_is_tcp_ports_range(NxSet *s)
{
    return objtype_is_ports_range(s) && objtype_attr_in(s, "ports_range_type", "tcp");
}

// Looks at the set's own name, not at an attribute, so its type plays no part.
int objtype_is_all(NxSet *s)
{
    return s != nullptr && strcasecmp(s->Name().Text(), "all") == 0;
}

int objtype_is_or_has_service(NxSet *s)
{
    if (objtype_is_service(s))
        return 1;
    // The null check guards the Find call. If there is no such element, Find's null goes to
    // objtype_is_service, which answers 0.
    return s != nullptr && objtype_is_service(s->Find(NxAtom("service")));
}

int objtype_is_cluster_member(NxSet *s) { return nxobj_is_true(s, "cluster_member"); }
// The base of most module tests below: the firewall is installed and the location is internal,
// whatever the type.
int objtype_is_internal_module(NxSet *s) { return objtype_has_firewall(s) && objtype_is_internal(s); }
int objtype_is_internal_module_not_cluster(NxSet *s)
{
    return objtype_is_internal_module(s) && !objtype_is_gateway_cluster(s);
}
int objtype_is_internal_module_not_member(NxSet *s)
{
    return objtype_is_internal_module(s) && !objtype_is_cluster_member(s);
}
// Cluster membership rules out only the firewall branch; a cluster member with one of the other
// two products still passes.
int objtype_is_managed_internal(NxSet *s)
{
    return objtype_is_internal(s) &&
           ((objtype_has_firewall(s) && !objtype_is_cluster_member(s)) || objtype_has_quaydam(s) ||
            objtype_has_compression(s));
}

// A set with no vendor attribute fails even with the default list. A router with the firewall
// installed fails as well, but objtype_is_install_target still accepts an internal one through
// objtype_is_internal_module.
int objtype_is_managed_router(NxSet *s, const char *vendors)
{
    return vendor_in(s, vendors != nullptr ? vendors : kDefaultRouterVendors) && objtype_is_internal(s) &&
           objtype_is_router(s) && !objtype_has_firewall(s);
}
int objtype_is_managed_router_any(NxSet *s) { return objtype_is_managed_router(s, nullptr); }
int objtype_is_managed_bay_router(NxSet *s) { return objtype_is_managed_router(s, "bay networks"); }

int objtype_is_managed_blackbox(NxSet *s, const char *vendor)
{
    // Without a vendor argument the test is a negation, so a blackbox with no vendor attribute
    // passes; with an argument it fails.
    int by_vendor = vendor != nullptr ? vendor_in(s, vendor) : (s != nullptr && !vendor_in(s, "other"));
    return by_vendor && objtype_is_internal(s) && objtype_is_blackbox(s);
}
int objtype_is_managed_cisco_blackbox(NxSet *s) { return objtype_is_managed_blackbox(s, "cisco"); }
int objtype_is_managed_blackbox_any(NxSet *s) { return objtype_is_managed_blackbox(s, nullptr); }

// A cluster stands for its members: gateways marked as members are left out and the cluster set
// itself is accepted.
int objtype_is_gateway_unit(NxSet *s)
{
    return (objtype_is_gateway(s) && !objtype_is_cluster_member(s)) || objtype_is_gateway_cluster(s);
}
int objtype_is_install_target(NxSet *s)
{
    return objtype_is_managed_router_any(s) || objtype_is_managed_blackbox_any(s) || objtype_is_internal_module(s);
}
int objtype_is_internal_gateway_unit(NxSet *s)
{
    return objtype_is_internal_module(s) &&
           ((objtype_is_gateway(s) && !objtype_is_cluster_member(s)) || objtype_is_gateway_cluster(s));
}
int objtype_is_internal_router_module(NxSet *s) { return objtype_is_internal_module(s) && objtype_is_router(s); }
// The firewall runs on something other than a host, gateway or cluster, for example a router or
// switch. Location is not asked.
int objtype_is_embedded_module(NxSet *s)
{
    return objtype_has_firewall(s) && !(objtype_is_host_or_gateway(s) || objtype_is_gateway_cluster(s));
}
int objtype_is_internal_host_module(NxSet *s)
{
    return objtype_is_internal_module(s) && objtype_is_host_or_gateway(s);
}
int objtype_is_embedded_appliance(NxSet *s)
{
    return (objtype_is_bay_router(s) || objtype_is_ces_blackbox(s) || objtype_is_timestep_blackbox(s) ||
            objtype_is_xylan_switch(s)) &&
           objtype_is_embedded_module(s);
}
// The second branch accepts a cluster even if it carries the member flag, which would fail it in
// the first.
int objtype_is_internal_gateway_or_host_unit(NxSet *s)
{
    return objtype_is_internal_module(s) &&
           ((objtype_is_host_or_gateway(s) && !objtype_is_cluster_member(s)) || objtype_is_gateway_cluster(s));
}
int objtype_is_host_gateway_or_appliance(NxSet *s)
{
    return objtype_is_host_or_gateway(s) || objtype_is_bay_router(s) || objtype_is_xylan_switch(s);
}
// Same as an embedded module that is also internal, since clusters already count as hosts or
// gateways.
int objtype_is_internal_other_module(NxSet *s)
{
    return objtype_is_internal_module(s) && !objtype_is_internal_host_module(s);
}
int objtype_is_internal_other_module2(NxSet *s) { return objtype_is_internal_other_module(s); }
int objtype_is_internal_other_module_not_ramp(NxSet *s)
{
    return objtype_is_internal_module(s) && !objtype_is_internal_host_module(s) && !objtype_is_ramp_blackbox(s);
}
// The bay routers drop out at any release, the switches only up to 3000. A switch with no release
// text counts as 2000 and is dropped; one at "4.0" stays.
int objtype_is_internal_module_not_old_appliance(NxSet *s)
{
    return objtype_is_internal_module(s) && !objtype_is_bay_router(s) &&
           !(objtype_is_xylan_switch(s) && objtype_installed_version(s) <= 3000);
}
int objtype_is_host_or_gateway2(NxSet *s) { return objtype_is_host_or_gateway(s); }
int objtype_has_firewall_or_bay(NxSet *s) { return objtype_has_firewall(s) || objtype_is_bay_router(s); }
int objtype_is_router_switch_or_blackbox(NxSet *s)
{
    return objtype_is_router(s) || objtype_is_switch(s) || objtype_is_blackbox(s);
}
int objtype_is_router_or_switch(NxSet *s) { return objtype_is_router(s) || objtype_is_switch(s); }
int objtype_has_iiicom(NxSet *s) { return s != nullptr && nxobj_is_true(s, "has_iiicom"); }

// The texts are matched exactly, so "4.1" gives 4100 but "4.10" gives 9999. A new release needs
// its own branch here before a threshold can tell it from later ones.
int objtype_version(NxSet *s)
{
    const char *v = nxobj_get(s, "nxver");
    if (v == nullptr || *v == '\0')
        return 2000;
    if (std::strcmp(v, "3.0") == 0)
        return 3000;
    if (std::strcmp(v, "4.0") == 0)
        return 4000;
    if (std::strcmp(v, "4.1") == 0)
        return 4100;
    return 9999;   // unknown releases are newer than every threshold
}

// 0 lies below every number objtype_version returns, so it can mark a missing firewall.
int objtype_installed_version(NxSet *s) { return objtype_has_firewall(s) ? objtype_version(s) : 0; }

int objtype_is_v30_or_older(NxSet *s)
{
    int v = objtype_installed_version(s);
    // Without the check for 0, sets that have no firewall would pass as old ones.
    return v != 0 && v <= 3000;
}
int objtype_is_v40(NxSet *s) { return objtype_installed_version(s) == 4000; }
int objtype_is_v40_2(NxSet *s) { return objtype_is_v40(s); }
// Unlike objtype_is_v30_or_older, this does not exclude 0, so a set without the firewall also
// gives 1.
int objtype_is_before_v41(NxSet *s) { return objtype_installed_version(s) < 4100; }
// Reads objtype_version directly because the installed version would be 0 for a set that has only
// one of the other two products.
int objtype_is_v40_product_module(NxSet *s)
{
    return s != nullptr && (objtype_has_firewall(s) || objtype_has_quaydam(s) || objtype_has_compression(s)) &&
           objtype_is_internal(s) && objtype_version(s) >= 4000;
}
int objtype_is_v40_or_later(NxSet *s) { return objtype_installed_version(s) >= 4000; }
int objtype_is_v41_or_later(NxSet *s) { return objtype_installed_version(s) > 4099; }
int objtype_is_v41_or_later2(NxSet *s) { return objtype_is_v41_or_later(s); }

int objtype_is_global(NxSet *s)
{
    long level = 0;
    // The level is compared only after nxobj_get_long reports success; zero and negative levels
    // give 0.
    return s != nullptr && nxobj_get_long(s, "level", &level) && level > 0;
}

// Goes one level down, where nxobj_all_members follows nested plain groups. For a group holding a
// group of tcp services, objtype_is_tcp gives 0 here because the inner group's type is "group",
// but 1 there.
int objtype_all_members(NxObjPredicate predicate, NxSet *s)
{
    if (predicate == nullptr || s == nullptr)
        return 0;
    if (!objtype_is_group_kind(s))
        return predicate(s) ? 1 : 0;
    NxSetIter it(s, NxAtom(""));
    while (NxSet *member = it.Next())
        if (!predicate(member))
            return 0;
    return 1;
}

int objtype_is_exportable_host_module(NxSet *s)
{
    return objtype_attr_in(s, "exportable", "true") && objtype_is_internal_host_module(s);
}

// Has the NxObjPredicate signature, so it can be passed to objtype_all_members, where it gives 1
// only for an empty group.
int objtype_false(NxSet *) { return 0; }
int objtype_false2(NxSet *s) { return objtype_false(s); }
int objtype_false3(NxSet *) { return 0; }

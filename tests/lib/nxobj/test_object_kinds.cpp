/*
 * Checks the objtype predicates, which classify a set by its attributes: type, vendor, location,
 * installed products and release. Most tests are tables of parsed object texts with the expected
 * answers, and SCOPED_TRACE names the failing row. The word-list matching tested first reappears
 * in the vendor tests, where a list of accepted names is passed in. The release tests show how a
 * version text becomes a number and how that number counts only for an installed product. The last
 * test covers applying a predicate to the members of a group, and simple flags.
 */
#include "nxobj/objtype.h"
#include "nxobj_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ObjectKinds, WordListItemsMatchWhole)
{
    // Items are separated by commas and compared whole, ignoring case; spaces belong to the item.
    // An empty text matches an empty item, as between the two commas of "a,,b", and an empty list
    // counts as one empty item.
    const struct {
        const char *text, *list;
        int has;
    } cases[] = {
        {"tcp", "tcp,udp", 1},
        {"UDP", "tcp,udp", 1},
        {"tcp,udp", "tcp,udp", 0},   // no item is that long
        {"tc", "tcp,udp", 0},
        {"tcpx", "tcp,udp", 0},
        {"udpx", "tcp,udp", 0},
        {"bay networks", "Bay Networks,wellfleet", 1},
        {"", "", 1},
        {"x", "", 0},
        {"", "a,,b", 1},
        {"b", "a,,b", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.list);
        EXPECT_EQ(objtype_list_has(c.text, c.list), c.has);
    }
    EXPECT_EQ(objtype_list_has(nullptr, "a"), 0);

    // Sets up the difference between an attribute that is present with an empty value and one that
    // is missing: the first matches the empty list, the second does not.
    Obj s(parse("(s :type (tcp) :empty (\"\"))"));
    EXPECT_EQ(objtype_attr_in(s, "type", "tcp,udp"), 1);
    EXPECT_EQ(objtype_attr_in(s, "absent", ""), 0);   // absent is not empty
    EXPECT_EQ(objtype_attr_in(s, "empty", ""), 1);
    EXPECT_EQ(objtype_attr_in(nullptr, "type", "tcp"), 0);
}

TEST(ObjectKinds, TypeTests)
{
    // The upper-case type checks that case is ignored, while gate and gateways check that neither
    // a shorter nor a longer word passes for gateway.
    Obj cluster(parse("(c :type (GATEWAY_CLUSTER))"));
    Obj gate(parse("(g :type (gate))"));
    Obj gateways(parse("(g :type (gateways))"));
    Obj untyped(parse("(u :color (red))"));
    EXPECT_EQ(objtype_is_host_or_gateway(cluster), 1);
    EXPECT_EQ(objtype_is_host_or_gateway(gate), 0);
    EXPECT_EQ(objtype_is_host_or_gateway(gateways), 0);
    EXPECT_EQ(objtype_is_network_object(cluster), 1);
    // A cluster is a network object by the test above, yet the next two predicates exclude it, so
    // they cannot stand in for one another.
    EXPECT_EQ(objtype_is_network_object_or_usrgroup(cluster), 0);
    EXPECT_EQ(objtype_is_plain_network_object(cluster), 0);

    using Test = int (*)(NxSet *);
    // A set without a type and a null set must both give 0, so callers of these predicates need no
    // check of their own first.
    const Test kinds[] = {
        objtype_is_tcp, objtype_is_service, objtype_is_host, objtype_is_network_object,
        objtype_is_group_kind, objtype_is_network, objtype_is_gateway_cluster, objtype_is_router_or_switch,
    };
    for (Test t : kinds) {
        EXPECT_EQ(t(untyped), 0);
        EXPECT_EQ(t(nullptr), 0);
    }

    // This test goes by the name of the set, not its type; it ignores case and needs the whole
    // name.
    Obj all(parse("(ALL)")), other(parse("(alls)"));
    EXPECT_EQ(objtype_is_all(all), 1);
    EXPECT_EQ(objtype_is_all(other), 0);
    EXPECT_EQ(objtype_is_all(nullptr), 0);

    // The set itself is a compound, not a service; it passes the second test through its service
    // child, which has type tcp.
    Obj pair(parse("(p :type (compound) :service (http :type (tcp)))"));
    EXPECT_EQ(objtype_is_service(pair), 0);
    EXPECT_EQ(objtype_is_or_has_service(pair), 1);
    EXPECT_EQ(objtype_is_or_has_service(untyped), 0);

    // Two attributes decide here: the type says that it is a port range, and ports_range_type says
    // for which protocol, ignoring case.
    Obj range(parse("(r :type (ports_range) :ports_range_type (UDP))"));
    EXPECT_EQ(objtype_is_udp_ports_range(range), 1);
    EXPECT_EQ(objtype_is_tcp_ports_range(range), 0);
}

TEST(ObjectKinds, ModulesVendorsAndPlaces)
{
    const char *gw = "(gw :type (gateway) :location (internal) :firewall (installed))";
    // Differs from gw just in cluster_member, so a different answer for the two comes from that
    // flag.
    const char *member = "(m :type (gateway) :location (internal) :firewall (installed) :cluster_member (true))";
    const char *cl = "(cl :type (gateway_cluster) :location (internal) :firewall (installed))";
    const char *ext = "(x :type (gateway) :location (external) :firewall (installed))";
    // The firewall attribute is present but says "not installed", which makes this a managed
    // router, whereas bayfw with an installed one is an embedded module.
    const char *cisco = "(r :type (router) :vendor (Cisco) :location (internal) :firewall (\"not installed\"))";
    const char *bayfw = "(b :type (router) :vendor (wellfleet) :location (internal) :firewall (installed))";
    const char *ramp = "(bb :type (blackbox) :vendor (RAMP) :location (internal))";
    // An unlisted vendor fails the managed_blackbox_any test, while a blackbox with no vendor at
    // all passes it.
    const char *otherbb = "(bb :type (blackbox) :vendor (Other) :location (internal))";
    const char *novendor = "(bb :type (blackbox) :location (internal))";
    // Has no firewall attribute; the installed quaydam product is enough to make this host
    // managed.
    const char *qd = "(q :type (host) :location (internal) :quaydam (installed) :nxver (4.0))";
    // Each row pairs an object text with one predicate, its label for the trace, and the expected
    // answer. The rows come in contrasts: gw and bayfw are both internal modules, but one counts
    // as a host module and the other as an embedded one. bayfw has no nxver and so counts as
    // release 2000, which makes it an old appliance.
    const struct {
        const char *obj;
        int (*test)(NxSet *);
        const char *name;
        int expect;
    } cases[] = {
        {gw, objtype_is_internal_module, "internal_module", 1},
        {ext, objtype_is_internal_module, "internal_module", 0},
        {member, objtype_is_internal_module_not_member, "not_member", 0},
        {cl, objtype_is_internal_module_not_cluster, "not_cluster", 0},
        {gw, objtype_is_gateway_unit, "gateway_unit", 1},
        {member, objtype_is_gateway_unit, "gateway_unit", 0},
        {cl, objtype_is_internal_gateway_unit, "internal_gateway_unit", 1},
        {member, objtype_is_managed_internal, "managed_internal", 0},
        {qd, objtype_is_managed_internal, "managed_internal", 1},
        {cisco, objtype_is_cisco_router, "cisco_router", 1},
        {cisco, objtype_is_managed_router_any, "managed_router_any", 1},
        {cisco, objtype_is_managed_bay_router, "managed_bay_router", 0},
        {cisco, objtype_is_install_target, "install_target", 1},
        {bayfw, objtype_is_bay_router, "bay_router", 1},
        {bayfw, objtype_is_managed_router_any, "managed_router_any", 0},   // firewall installed
        {bayfw, objtype_is_embedded_module, "embedded_module", 1},
        {bayfw, objtype_is_embedded_appliance, "embedded_appliance", 1},
        {bayfw, objtype_is_internal_module_not_old_appliance, "not_old_appliance", 0},
        {gw, objtype_is_embedded_module, "embedded_module", 0},
        {gw, objtype_is_internal_host_module, "internal_host_module", 1},
        {gw, objtype_is_internal_other_module, "internal_other_module", 0},
        {bayfw, objtype_is_internal_other_module, "internal_other_module", 1},
        {ramp, objtype_is_managed_blackbox_any, "managed_blackbox_any", 1},
        {otherbb, objtype_is_managed_blackbox_any, "managed_blackbox_any", 0},
        {novendor, objtype_is_managed_blackbox_any, "managed_blackbox_any", 1},
        {ramp, objtype_is_managed_cisco_blackbox, "managed_cisco_blackbox", 0},
        {ramp, objtype_is_ramp_blackbox, "ramp_blackbox", 1},
        {qd, objtype_is_v40_product_module, "v40_product_module", 1},
        {gw, objtype_is_v40_product_module, "v40_product_module", 0},   // no nxver: 2000
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + c.obj);
        // Each row parses its own set, which Obj holds for the length of one pass.
        Obj s(parse(c.obj));
        EXPECT_EQ(c.test(s), c.expect);
    }
    Obj r(parse(cisco));
    // The vendor is looked up in the given list ignoring case, so Cisco matches the item cisco.
    EXPECT_EQ(objtype_is_managed_router(r, "3Com,cisco"), 1);
    EXPECT_EQ(objtype_is_managed_router(r, "3Com"), 0);
    Obj bb(parse(ramp));
    EXPECT_EQ(objtype_is_managed_blackbox(bb, "ramp"), 1);
    // A null object gives 0 even when the vendor list is null too.
    EXPECT_EQ(objtype_is_managed_blackbox(nullptr, nullptr), 0);
}

TEST(ObjectKinds, Releases)
{
    // The first number is the release as written: 4.1 gives 4100, a missing or empty nxver gives
    // 2000, and 4.1.2 gives 9999, which ranks above the other releases here. The second number is
    // 0 unless the firewall is installed. The flags follow the second one: for an uninstalled 4.1
    // it is 0, so before_v41 holds, but v30_or_older does not, because it needs an installed
    // product.
    const struct {
        const char *obj;
        int version, installed, v30_or_older, before_v41, v40, v40_or_later, v41_or_later;
    } cases[] = {
        {"(m :firewall (installed))", 2000, 2000, 1, 1, 0, 0, 0},
        {"(m :firewall (installed) :nxver (\"\"))", 2000, 2000, 1, 1, 0, 0, 0},
        {"(m :firewall (Installed) :nxver (3.0))", 3000, 3000, 1, 1, 0, 0, 0},
        {"(m :firewall (installed) :nxver (4.0))", 4000, 4000, 0, 1, 1, 1, 0},
        {"(m :firewall (installed) :nxver (4.1))", 4100, 4100, 0, 0, 0, 1, 1},
        {"(m :firewall (installed) :nxver (4.1.2))", 9999, 9999, 0, 0, 0, 1, 1},
        {"(m :firewall (\"not installed\") :nxver (4.1))", 4100, 0, 0, 1, 0, 0, 0},
        {"(m :nxver (3.0))", 3000, 0, 0, 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.obj);
        Obj s(parse(c.obj));
        EXPECT_EQ(objtype_version(s), c.version);
        EXPECT_EQ(objtype_installed_version(s), c.installed);
        EXPECT_EQ(objtype_is_v30_or_older(s), c.v30_or_older);
        EXPECT_EQ(objtype_is_before_v41(s), c.before_v41);
        EXPECT_EQ(objtype_is_v40(s), c.v40);
        EXPECT_EQ(objtype_is_v40_or_later(s), c.v40_or_later);
        EXPECT_EQ(objtype_is_v41_or_later(s), c.v41_or_later);
    }
    // The two sets differ just in release: a xylan switch at 3.0 is excluded as an old appliance
    // and one at 4.0 is accepted.
    Obj xylan_old(parse("(s :type (switch) :vendor (xylan) :location (internal) :firewall (installed) :nxver (3.0))"));
    Obj xylan_new(parse("(s :type (switch) :vendor (xylan) :location (internal) :firewall (installed) :nxver (4.0))"));
    EXPECT_EQ(objtype_is_internal_module_not_old_appliance(xylan_old), 0);
    EXPECT_EQ(objtype_is_internal_module_not_old_appliance(xylan_new), 1);
}

TEST(ObjectKinds, AllMembersGlobalAndFlags)
{
    // The groups refer to entries by bare name, and those entries stand earlier in the same table.
    Obj table(parse("(t"
                    " : (h1 :type (host)) : (h2 :type (host)) : (n1 :type (network))"
                    " : (hosts :type (group) : h1 : h2)"
                    " : (nested :type (group) : h1 : hosts)"
                    " : (mixed :type (usrgroup) : h1 : n1)"
                    " : (empty :type (group))"
                    ")"));
    auto get = [&](const char *n) { return nxobj_list_find(table, n); };
    EXPECT_EQ(objtype_all_members(objtype_is_host, get("hosts")), 1);
    EXPECT_EQ(objtype_all_members(objtype_is_host, get("mixed")), 0);
    // A group without members passes, since no member fails the predicate.
    EXPECT_EQ(objtype_all_members(objtype_is_host, get("empty")), 1);
    // A member group is tested itself, not opened.
    EXPECT_EQ(objtype_all_members(objtype_is_host, get("nested")), 0);
    // One member that fails is enough for 0: hosts is a group, but h1 is not.
    EXPECT_EQ(objtype_all_members(objtype_is_group_kind, get("nested")), 0);
    EXPECT_EQ(objtype_all_members(objtype_is_host, get("h1")), 1);   // not a group: the predicate itself
    EXPECT_EQ(objtype_all_members(objtype_is_host, get("n1")), 0);
    // A null predicate or a null set gives 0, unlike the empty group above, which gives 1.
    EXPECT_EQ(objtype_all_members(nullptr, get("hosts")), 0);
    EXPECT_EQ(objtype_all_members(objtype_is_host, nullptr), 0);

    // Level 2 counts as global; level 0 and a missing level do not.
    Obj global(parse("(g :level (2))")), local(parse("(l :level (0))")), none(parse("(n)"));
    EXPECT_EQ(objtype_is_global(global), 1);
    EXPECT_EQ(objtype_is_global(local), 0);
    EXPECT_EQ(objtype_is_global(none), 0);

    // The three spellings of true separate the two ways of reading a flag: a lower-case first
    // letter is needed for cluster_member, so True fails, while ip_pool_vpn accepts TRUE.
    Obj flags(parse("(f :has_iiicom (true) :cluster_member (True) :ip_pool_vpn (TRUE))"));
    EXPECT_EQ(objtype_has_iiicom(flags), 1);
    EXPECT_EQ(objtype_is_cluster_member(flags), 0);   // a flag is true when it begins with t
    EXPECT_EQ(objtype_has_vpn_pool(flags), 1);         // a word list ignores case
    EXPECT_EQ(objtype_has_iiicom(nullptr), 0);
    EXPECT_EQ(objtype_false(flags) + objtype_false2(flags) + objtype_false3(flags), 0);
}

} // namespace

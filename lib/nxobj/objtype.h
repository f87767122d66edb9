// Yes/no tests on object sets: what kind an object is (its `type`), whose
// device it is, which products a module runs, where it stands and which
// release it has. Each returns 1 or 0 and never changes the set; a null set
// is of no kind.
#pragma once

class NxSet;

using NxObjPredicate = int (*)(NxSet *);

// 1 when the text equals one whole item of a comma-separated word list, case
// ignored (items may hold blanks: "Bay Networks"). 0 for a null text or list;
// an empty list matches only the empty text.
int objtype_list_has(const char *text, const char *list);
// objtype_list_has of the attribute's value; 0 for a null set or an absent attribute.
int objtype_attr_in(NxSet *set, const char *attribute, const char *list);

// The words the tests below read without regard to case: 1 when `attribute`
// is a key whose value they compare so ("firewall", "location", "vendor",
// ...). Whoever else reads or writes such a word reads it through
// objtype_word_is, so that a stored "Installed" means to it what it means
// here.
int objtype_is_caseless_key(const char *attribute);
// Whether the attribute's value is `word`, read as the library reads that
// key: case ignored for a caseless key, exactly for any other. 0 for a null
// set or an absent attribute.
int objtype_word_is(NxSet *set, const char *attribute, const char *word);

// Kinds by `type`.
int objtype_is_tcp(NxSet *set);
int objtype_is_udp(NxSet *set);
int objtype_is_rpc(NxSet *set);
int objtype_is_tcp_or_udp(NxSet *set);
int objtype_is_ports_range(NxSet *set);
int objtype_is_service(NxSet *set);
int objtype_is_host(NxSet *set);
int objtype_is_gateway(NxSet *set);
int objtype_is_host_or_gateway(NxSet *set);
int objtype_is_blackbox(NxSet *set);
int objtype_is_network_device(NxSet *set);
int objtype_is_address_object(NxSet *set);
int objtype_is_network_object(NxSet *set);
int objtype_is_network_object_or_usrgroup(NxSet *set);
int objtype_is_plain_network_object(NxSet *set);
int objtype_is_network(NxSet *set);
int objtype_is_domain(NxSet *set);
int objtype_is_router(NxSet *set);
int objtype_is_logical(NxSet *set);
int objtype_is_hostif(NxSet *set);
int objtype_is_switch(NxSet *set);
int objtype_is_group_kind(NxSet *set);
int objtype_is_usrgroup(NxSet *set);
int objtype_is_extusrgroup(NxSet *set);
int objtype_is_group(NxSet *set);
int objtype_is_radius(NxSet *set);
int objtype_is_tacacs(NxSet *set);
int objtype_is_ufp(NxSet *set);
int objtype_is_cvp(NxSet *set);
int objtype_is_ca(NxSet *set);
int objtype_is_other(NxSet *set);
int objtype_is_machines_range(NxSet *set);
int objtype_is_gateway_cluster(NxSet *set);

// Single flags and places.
int objtype_has_farlink_pool(NxSet *set);
int objtype_has_vpn_pool(NxSet *set);
int objtype_is_internal(NxSet *set);
int objtype_has_firewall(NxSet *set);
int objtype_has_quaydam(NxSet *set);
int objtype_has_compression(NxSet *set);
int objtype_enforces_desktop_config(NxSet *set);

// Vendors' devices.
int objtype_is_cisco_router(NxSet *set);
int objtype_is_bay_router(NxSet *set);
int objtype_is_xylan_switch(NxSet *set);
int objtype_is_ces_blackbox(NxSet *set);
int objtype_is_ramp_blackbox(NxSet *set);
int objtype_is_timestep_blackbox(NxSet *set);
int objtype_is_3com_router(NxSet *set);
int objtype_is_steelhead_router(NxSet *set);
int objtype_is_udp_ports_range(NxSet *set);
int objtype_is_tcp_ports_range(NxSet *set);

// Combined tests; parts are evaluated left to right and stop once decided.
int objtype_is_all(NxSet *set);
int objtype_is_or_has_service(NxSet *set);
int objtype_is_cluster_member(NxSet *set);
int objtype_is_internal_module(NxSet *set);
int objtype_is_internal_module_not_cluster(NxSet *set);
int objtype_is_internal_module_not_member(NxSet *set);
int objtype_is_managed_internal(NxSet *set);
// vendors: a word list, or null for "steelhead,3Com,cisco,bay networks".
int objtype_is_managed_router(NxSet *set, const char *vendors);
int objtype_is_managed_router_any(NxSet *set);
int objtype_is_managed_bay_router(NxSet *set);
// vendor: a word list, or null for any vendor but "other".
int objtype_is_managed_blackbox(NxSet *set, const char *vendor);
int objtype_is_managed_cisco_blackbox(NxSet *set);
int objtype_is_managed_blackbox_any(NxSet *set);
int objtype_is_gateway_unit(NxSet *set);
int objtype_is_install_target(NxSet *set);
int objtype_is_internal_gateway_unit(NxSet *set);
int objtype_is_internal_router_module(NxSet *set);
int objtype_is_embedded_module(NxSet *set);
int objtype_is_internal_host_module(NxSet *set);
int objtype_is_embedded_appliance(NxSet *set);
int objtype_is_internal_gateway_or_host_unit(NxSet *set);
int objtype_is_host_gateway_or_appliance(NxSet *set);
int objtype_is_internal_other_module(NxSet *set);
int objtype_is_internal_other_module2(NxSet *set);
int objtype_is_internal_other_module_not_ramp(NxSet *set);
int objtype_is_internal_module_not_old_appliance(NxSet *set);
int objtype_is_host_or_gateway2(NxSet *set);
int objtype_has_firewall_or_bay(NxSet *set);
int objtype_is_router_switch_or_blackbox(NxSet *set);
int objtype_is_router_or_switch(NxSet *set);
int objtype_has_iiicom(NxSet *set);

// Releases: `nxver` absent or empty 2000, "3.0" 3000, "4.0" 4000, "4.1" 4100,
// any other text 9999. The installed version is that number when the firewall
// is installed, else 0.
int objtype_version(NxSet *set);
int objtype_installed_version(NxSet *set);
int objtype_is_v30_or_older(NxSet *set);
int objtype_is_v40(NxSet *set);
int objtype_is_v40_2(NxSet *set);
int objtype_is_before_v41(NxSet *set);
int objtype_is_v40_product_module(NxSet *set);
int objtype_is_v40_or_later(NxSet *set);
int objtype_is_v41_or_later(NxSet *set);
int objtype_is_v41_or_later2(NxSet *set);

int objtype_is_global(NxSet *set);
// For a group kind: 1 when every direct list element satisfies the predicate
// (an empty group gives 1; member groups are tested, not entered). For any
// other set: the predicate's result. 0 for a null set or predicate.
int objtype_all_members(NxObjPredicate predicate, NxSet *set);
int objtype_is_exportable_host_module(NxSet *set);
int objtype_false(NxSet *set);
int objtype_false2(NxSet *set);
int objtype_false3(NxSet *set);

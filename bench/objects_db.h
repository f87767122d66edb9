// A generated objects database for the benchmarks: about 20,000 policy objects
// (hosts, gateways, networks, address ranges, services, resources and groups
// whose members are the objects themselves, shared, plus reference sets), in
// the shape the object store keeps them: one unnamed set with one table per
// kind, each table a list of named objects. The same seed always gives the
// same tree, so runs and programs compare like with like. About 10 MB as text.
#pragma once

#include "nxset/nxset.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Turns a seed into a tree of sets, with one generator object passed by reference through the
// whole build. Each draw advances its state, so adding, dropping or moving a draw changes the
// objects generated after it. The build makes servers first, then plain objects, then groups,
// because later steps pick from the names and pointers that earlier ones collected. A second
// builder hangs the finished tables under other keys without copying them.
class ObjectsDbRandom {
public:
    // The state must not be zero, since shifts and xors would keep it there. The added constant
    // gives seed 0 a usable start, and the multiplication spreads neighbouring seeds apart.
    explicit ObjectsDbRandom(uint64_t seed) : s_(seed * 0x9e3779b97f4a7c15ULL + 0x2545f4914f6cdd1dULL) {}
    uint32_t Next()
    {
        // xorshift64*: small, fast and the same everywhere.
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        // The upper half of the product is returned; the multiplied value is not fed back into the
        // state.
        return static_cast<uint32_t>((s_ * 0x2545f4914f6cdd1dULL) >> 32);
    }
    // Gives 0 to n - 1. For n of 0 it returns 0 and draws nothing, so the sequence does not move.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
    // The array length is deduced, so entries can be added to a table without touching its
    // callers, though this shifts which entries a seed picks.
    template <typename T, size_t N> const T &Pick(const T (&a)[N]) { return a[Below(N)]; }

private:
    uint64_t s_;
};

inline NxSet *objects_db_leaf(const char *text)
{
    // A plain value is a set without members whose own name is the text; to_json recognises a leaf
    // by that zero count.
    return new NxSet(NxAtom(text));
}

inline void objects_db_put(NxSet *obj, const char *key, const char *text)
{
    obj->Add(NxAtom(key), objects_db_leaf(text));
}

inline void objects_db_put(NxSet *obj, const char *key, const std::string &text)
{
    objects_db_put(obj, key, text.c_str());
}

inline std::string objects_db_ip(ObjectsDbRandom &r, int prefix_bytes)
{
    char buf[32];
    // The first number runs from 10 to 209 and the last from 1 to 254, so a full address never
    // ends in 0 or 255. The declarators are initialised left to right, which fixes the order of
    // the four draws.
    unsigned a = 10 + r.Below(200), b = r.Below(256), c = r.Below(256), d = 1 + r.Below(254);
    // With a 3-byte prefix the last number becomes 0, as in 57.4.200.0. It was drawn all the same,
    // so both forms advance the generator by four steps.
    if (prefix_bytes == 3)
        d = 0;
    snprintf(buf, sizeof buf, "%u.%u.%u.%u", a, b, c, d);
    return buf;
}

// Builds the database: the caller owns the result (release it with
// nxset_release). `objects` is the number of policy objects, groups included.
inline NxSet *objects_db_build(uint64_t seed, int objects = 20000)
{
    static const char *const kColors[] = {"black", "red", "blue", "dark green", "orange", "firebrick",
                                          "navy blue", "magenta", "gold", "sienna"};
    static const char *const kWords[] = {"web", "mail", "dns", "db", "app", "proxy", "backup", "vpn",
                                         "ldap", "ntp", "build", "file", "print", "voip", "crm"};
    static const char *const kSites[] = {"hq", "lab", "dmz", "branch", "dc1", "dc2", "cloud"};
    static const char *const kComments[] = {
        "Primary server of the site", "Managed by the operations team", "Do not remove: used by audit",
        "Temporary object for the migration project", "Owner: network group, ticket #4711",
        "Reached through the \"backup\" link only", ""};
    static const char *const kProtocols[] = {"tcp", "udp"};
    static const char *const kVendors[] = {"nexora", "other", "generic"};

    ObjectsDbRandom r(seed);
    NxSet *db = new NxSet();
    NxSet *network = new NxSet(NxAtom("network_objects"));
    NxSet *services = new NxSet(NxAtom("services"));
    NxSet *resources = new NxSet(NxAtom("resources"));
    NxSet *servers = new NxSet(NxAtom("servers"));
    // The tables join the database while still empty; they are filled below through the same
    // pointers.
    db->Add(NxAtom("network_objects"), network);
    db->Add(NxAtom("services"), services);
    db->Add(NxAtom("resources"), resources);
    db->Add(NxAtom("servers"), servers);

    // These vectors hold plain pointers for picking group members later; the sets themselves hang
    // in the tables.
    std::vector<NxSet *> net_objs;
    std::vector<NxSet *> svc_objs;
    std::vector<std::string> auth_servers;
    char name[96];
    // List elements share this one key, so they are told apart by their own names and not by the
    // key.
    const NxAtom list_key("");

    // Authentication servers that hosts refer to with reference sets.
    for (int i = 0; i < 40; ++i) {
        // The index keeps the names distinct even when the same site is picked twice.
        snprintf(name, sizeof name, "radius-%s-%d", r.Pick(kSites), i);
        NxSet *s = new NxSet(NxAtom(name));
        objects_db_put(s, "type", "radius");
        objects_db_put(s, "server", objects_db_ip(r, 4));
        objects_db_put(s, "service", "RADIUS");
        objects_db_put(s, "priority", std::to_string(1 + r.Below(5)));
        objects_db_put(s, "version", "RADIUS Ver. 2.0 Compatible");
        servers->Add(list_key, s);
        auth_servers.push_back(name);
    }

    // A tenth of the total, rounded down, becomes groups: 20000 gives 2000 groups and 18000 plain
    // objects, while 9 gives no groups. The 40 servers come on top of this count.
    const int groups = objects / 10;
    const int plain = objects - groups;
    for (int i = 0; i < plain; ++i) {
        // One draw settles the kind by percentage: 0-7 gateway, 8-54 host, 55-61 address range,
        // 62-74 network, 75-94 service, 95-99 resource. The inner tests for gateway and range
        // reuse this same value, so their limits must stay inside their branch.
        uint32_t kind = r.Below(100);
        if (kind < 55) {
            // Hosts and gateways.
            bool gateway = kind < 8;
            snprintf(name, sizeof name, "%s-%s-%05d", r.Pick(kWords), r.Pick(kSites), i);
            NxSet *o = new NxSet(NxAtom(name));
            objects_db_put(o, "type", gateway ? "gateway" : "host");
            objects_db_put(o, "ipaddr", objects_db_ip(r, 4));
            objects_db_put(o, "color", r.Pick(kColors));
            objects_db_put(o, "comments", r.Pick(kComments));
            // A nonzero result counts as true, so three in four objects are internal; the similar
            // tests below work the same way.
            objects_db_put(o, "location", r.Below(4) ? "internal" : "external");
            objects_db_put(o, "is_in_group", "false");
            objects_db_put(o, "firewall", gateway ? "installed" : "not-installed");
            objects_db_put(o, "management", gateway ? "true" : "false");
            objects_db_put(o, "vendor", r.Pick(kVendors));
            objects_db_put(o, "add_adtr_rule", "false");
            objects_db_put(o, "NAT", r.Below(5) ? "false" : "true");
            objects_db_put(o, "SNMP", "false");
            objects_db_put(o, "os_name", r.Below(3) ? "linux" : "windows");
            objects_db_put(o, "os_version", std::to_string(2 + r.Below(10)) + "." + std::to_string(r.Below(20)));
            objects_db_put(o, "admin_contact", std::string(r.Pick(kWords)) + "-admins@example.com");
            objects_db_put(o, "uid", "{" + std::to_string(r.Next()) + "-" + std::to_string(r.Next()) + "}");
            NxSet *ifs = new NxSet();
            // A gateway gets two to four interfaces and a host one. The host case makes no draw
            // here.
            int nif = gateway ? 2 + static_cast<int>(r.Below(3)) : 1;
            for (int k = 0; k < nif; ++k) {
                // The name buffer is reused from here on, so the object's own name must already
                // have been taken from it, as it was above.
                snprintf(name, sizeof name, "eth%d", k);
                NxSet *itf = new NxSet(NxAtom(name));
                objects_db_put(itf, "ipaddr", objects_db_ip(r, 4));
                objects_db_put(itf, "netmask", "255.255.255.0");
                objects_db_put(itf, "security", r.Below(2) ? "others" : "this");
                ifs->Add(list_key, itf);
            }
            o->Add(NxAtom("interfaces"), ifs);
            // About one host or gateway in four gets a server reference.
            if (r.Below(4) == 0) {
                NxSet *auth = new NxSet();
                NxSet *ref = new NxSet();
                objects_db_put(ref, "type", "refobj");
                // The server is named by text, such as #_radius-lab-7, and not shared as a set the
                // way group members are. The list is never empty here, as the loop above filled
                // it.
                objects_db_put(ref, "refname", "#_" + auth_servers[r.Below(static_cast<uint32_t>(auth_servers.size()))]);
                auth->Add(list_key, ref);
                o->Add(NxAtom("custom_auth_servers"), auth);
            }
            network->Add(list_key, o);
            net_objs.push_back(o);
        } else if (kind < 75) {
            // Networks and address ranges.
            bool range = kind < 62;
            snprintf(name, sizeof name, "%s-%s-%05d", range ? "range" : "net", r.Pick(kSites), i);
            NxSet *o = new NxSet(NxAtom(name));
            objects_db_put(o, "type", range ? "machines_range" : "network");
            if (range) {
                objects_db_put(o, "ipaddr_first", objects_db_ip(r, 4));
                objects_db_put(o, "ipaddr_last", objects_db_ip(r, 4));
            } else {
                objects_db_put(o, "ipaddr", objects_db_ip(r, 3));
                objects_db_put(o, "netmask", "255.255.255.0");
                objects_db_put(o, "broadcast", "allow");
            }
            objects_db_put(o, "color", r.Pick(kColors));
            objects_db_put(o, "comments", r.Pick(kComments));
            objects_db_put(o, "location", "internal");
            objects_db_put(o, "is_in_group", "false");
            objects_db_put(o, "add_adtr_rule", "false");
            objects_db_put(o, "NAT", "false");
            objects_db_put(o, "admin_contact", std::string(r.Pick(kWords)) + "-admins@example.com");
            objects_db_put(o, "uid", "{" + std::to_string(r.Next()) + "-" + std::to_string(r.Next()) + "}");
            network->Add(list_key, o);
            net_objs.push_back(o);
        } else if (kind < 95) {
            // Services.
            const char *proto = r.Pick(kProtocols);
            // Ports run from 1 to 65000, and the port is kept in a variable because both the name
            // and the attribute need it.
            unsigned port = 1 + r.Below(65000);
            snprintf(name, sizeof name, "%s-%u-%05d", proto, port, i);
            NxSet *o = new NxSet(NxAtom(name));
            objects_db_put(o, "type", proto);
            objects_db_put(o, "port", std::to_string(port));
            objects_db_put(o, "color", r.Pick(kColors));
            objects_db_put(o, "comments", r.Pick(kComments));
            objects_db_put(o, "prohibit", "false");
            objects_db_put(o, "is_in_group", "false");
            objects_db_put(o, "timeout", std::to_string(r.Below(2) ? 3600 : 40));
            objects_db_put(o, "proto_type", r.Below(3) ? "" : "http");
            objects_db_put(o, "include_in_any", "true");
            // The first letter is enough to tell udp from tcp, the two entries of the protocol
            // table.
            objects_db_put(o, "replies", proto[0] == 'u' ? "true" : "false");
            objects_db_put(o, "exp", "");
            // The port, 1024 to 61023, is drawn only for about one service in four, so the number
            // of draws varies from service to service.
            objects_db_put(o, "src_port", r.Below(4) ? "" : std::to_string(1024 + r.Below(60000)));
            objects_db_put(o, "keep_connections", r.Below(2) ? "true" : "false");
            objects_db_put(o, "uid", "{" + std::to_string(r.Next()) + "-" + std::to_string(r.Next()) + "}");
            services->Add(list_key, o);
            svc_objs.push_back(o);
        } else {
            // Resources.
            snprintf(name, sizeof name, "uri-%s-%05d", r.Pick(kWords), i);
            NxSet *o = new NxSet(NxAtom(name));
            objects_db_put(o, "type", "uri");
            objects_db_put(o, "color", r.Pick(kColors));
            objects_db_put(o, "comments", r.Pick(kComments));
            objects_db_put(o, "match", "wildcards");
            objects_db_put(o, "host", "*." + std::string(r.Pick(kWords)) + ".example.com");
            objects_db_put(o, "path", "/" + std::string(r.Pick(kWords)) + "/*");
            objects_db_put(o, "methods", "GET POST");
            objects_db_put(o, "action", r.Below(2) ? "allow" : "strip");
            objects_db_put(o, "uid", "{" + std::to_string(r.Next()) + "-" + std::to_string(r.Next()) + "}");
            // Resources go into no pool, so no group ever has one as a member.
            resources->Add(list_key, o);
        }
    }

    // Groups: their members are the objects themselves (shared sets, so the
    // text form writes them by name); some groups hold earlier groups.
    std::vector<NxSet *> net_groups;
    for (int g = 0; g < groups; ++g) {
        // Every fourth group, g = 3, 7, 11 and so on, holds services, which makes 500 of 2000. If
        // no service was generated, it becomes a network group instead.
        bool svc = g % 4 == 3 && !svc_objs.empty();
        snprintf(name, sizeof name, "%s-grp-%s-%04d", svc ? "svc" : "net", r.Pick(kSites), g);
        NxSet *o = new NxSet(NxAtom(name));
        objects_db_put(o, "type", "group");
        objects_db_put(o, "color", r.Pick(kColors));
        objects_db_put(o, "comments", r.Pick(kComments));
        objects_db_put(o, "is_in_group", "false");
        // Asks for 3 to 22 members. Picks are independent, so the same object can be drawn twice,
        // and an empty pool leaves the group without members.
        int members = 3 + static_cast<int>(r.Below(20));
        std::vector<NxSet *> &pool = svc ? svc_objs : net_objs;
        for (int m = 0; m < members && !pool.empty(); ++m)
            o->Add(list_key, pool[r.Below(static_cast<uint32_t>(pool.size()))]);
        // About one network group in three also takes in a group made before it. Service groups do
        // not nest.
        if (!svc && !net_groups.empty() && r.Below(3) == 0)
            o->Add(list_key, net_groups[r.Below(static_cast<uint32_t>(net_groups.size()))]);
        (svc ? services : network)->Add(list_key, o);
        // The group is listed only after its own members are chosen, so it cannot contain itself
        // and nesting cannot form a cycle.
        if (!svc)
            net_groups.push_back(o);
    }
    return db;
}

// The same database as the object store keeps it in objects.nxs: its tables
// under the keys the store reads (netobj, servobj, resourcesobj, servers).
inline NxSet *objects_db_build_store(uint64_t seed, int objects = 20000)
{
    static const char *const kTables[][2] = {
        {"network_objects", "netobj"}, {"services", "servobj"}, {"resources", "resourcesobj"}, {"servers", "servers"}};
    // The extra reference is paired with the release below, which drops the outer set once its
    // tables are in the new one.
    NxSet *db = nxset_addref(objects_db_build(seed, objects));
    NxSet *store = new NxSet(NxAtom("objects"));
    // Tables are attached as they are, so objects shared between groups and tables stay shared. A
    // table that is not found is skipped.
    for (const auto &t : kTables)
        if (NxSet *table = db->Find(NxAtom(t[0])))
            store->Add(NxAtom(t[1]), table);
    nxset_release(db);
    return store;
}

} // namespace bench

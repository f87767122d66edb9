// The objects database as JSON, for the benchmarks that compare the set forms
// with RapidJSON on the same data.
#pragma once

#include "nxset/nxset.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>

namespace bench {

// The same tree as JSON: a leaf is its name as a string; any other set is
// {"name": ..., "attrs": [[key, value], ...]}; a set met again where the
// text form writes its bare name is {"ref": name}.
inline void to_json(rapidjson::Writer<rapidjson::StringBuffer> &w, NxSet *s, std::map<NxSet *, int> &seen)
{
    const char *name = s->Name().Text();
    if (s->Count() == 0) {
        w.String(name);
        return;
    }
    if (name[0] && seen.count(s)) {
        w.StartObject();
        w.Key("ref");
        w.String(name);
        w.EndObject();
        return;
    }
    w.StartObject();
    w.Key("name");
    w.String(name);
    w.Key("attrs");
    w.StartArray();
    NxSetIter it(s);
    while (NxSet *v = it.Next()) {
        w.StartArray();
        w.String(it.CurrentKey());
        to_json(w, v, seen);
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
    if (name[0] && (s->RefCount() & ~1) > 2)
        seen[s] = 1;
}

} // namespace bench

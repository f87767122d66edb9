// The login's key exchange on outside sets: a server's answer as the client
// reads it, and a client's request and password message as the server reads
// them. The input is one set in the text form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nxcrypto/dhkey.h"
#include "nxcrypto/nxkey_client.h"
#include "nxcrypto/nxkey_server.h"
#include "nxcrypto/nxkey_util.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace {
struct Peers {
    nxkey_client client;
    NxSet *request = nullptr;
    NxSet *serverKey = nullptr;
    Peers()
    {
        client.init("fuzz", "password-longer-than-8", 1);
        NxSet *obj = nxobj_new_unnamed();
        nxobj_set(obj, "type", "node");
        NxSet *entry = nxobj_new_unnamed();
        nxobj_put(entry, "obj", obj);
        NxSet *dst = nxset_addref(nxobj_new_unnamed());
        nxobj_append(dst, entry);
        request = nxset_addref(client.get_request(dst, nullptr));
        nxset_release(dst);
        serverKey = nxset_addref(DhKeySetNew("", 128, nullptr));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Peers peers;
    if (size > 1 << 14)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    NxSet *set = nxset_from_string(text.c_str());
    if (!set)
        return 0;
    nxset_addref(set);
    NxSet *keys = nullptr, *pw = nullptr;
    NxKeyRecord *key = peers.client.get_session_key(peers.request, set, &keys, &pw, 0);
    free(key);
    nxset_release(pw);
    int c, k, m;
    if (nxkey_server_choose(set, &c, &k, &m) == 0) {
        NxKeyRecord *session = random_key(c, m, 0, 0);
        nxset_release(nxkey_server_answer(set, peers.serverKey, c, k, m, session));
    }
    char out[NXKEY_PASSWORD_MAX + 1];
    nxkey_server_password(peers.request, set, peers.serverKey, out, sizeof out);
    nxkey_server_check_signature(peers.request, set, peers.serverKey, "x");
    DhKey imported(set);
    imported.GetHash();
    nxset_release(set);
    return 0;
}

/*
 * Holds one process-wide client pointer and forwards C calls to it. A create or copy has to come
 * first; until then the wrappers find a null pointer and return their failure value. Replacement
 * goes through replace_current, which deletes the former client, so a pointer obtained earlier
 * from nxuserc_current is dead once another client has taken its place or nxuserc_free has run.
 */
#include "nxcrypto/nxuserc.h"

#include <new>

#include "nxcrypto/nxkey_client.h"
#include "nxobj/nxobj.h"

namespace {

nxkey_client *g_current = nullptr;

// next must not be the current client, which would be deleted while still installed; the callers
// pass null or a fresh object. The pointer moves before the delete, so code reached from the
// destructor does not find the dying client as current.
void replace_current(nxkey_client *next)
{
    nxkey_client *old = g_current;
    g_current = next;
    delete old;
}

} // namespace

int nxkey_client::copy_from(const nxkey_client &other)
{
    if (&other == this)
        return 0;
    // The set is copied before any member changes, so a failed copy returns -1 with this object
    // untouched. A null set in other is no failure and makes user_ null too.
    NxSet *user = nullptr;
    if (other.user_) {
        user = nxobj_copy_deep(other.user_);
        if (!user)
            return -1;
    }
    nxobj_free(user_);
    user_ = user;
    password_.Set(other.password_.Get(), other.password_.GetLength());
    incomplete = other.incomplete;
    clear_password = other.clear_password;
    enciphered = other.enciphered;
    return 0;
}

extern "C" {

int nxuserc_create(void)
{
    replace_current(nullptr);
    g_current = new (std::nothrow) nxkey_client;
    return g_current ? 0 : -1;
}

void nxuserc_free(void)
{
    replace_current(nullptr);
}

int nxuserc_copy(const nxkey_client *from)
{
    if (!from)
        return -1;
    // Keeps the same object, so pointers to the current client stay valid.
    if (from == g_current)
        return 0;
    auto *copy = new (std::nothrow) nxkey_client;
    // The copy is completed before the switch, so a failure leaves g_current alone. The delete
    // below accepts the null of a failed allocation.
    if (!copy || copy->copy_from(*from) < 0) {
        delete copy;
        return -1;
    }
    replace_current(copy);
    return 0;
}

nxkey_client *nxuserc_current(void)
{
    return g_current;
}

int nxuserc_init(const char *user, const char *password, int enciphered)
{
    if (!g_current)
        return -1;
    g_current->init(user, password, enciphered);
    // The outcome is read from the flag on the client, not from a return value of init.
    return g_current->incomplete ? -1 : 0;
}

int nxuserc_incomplete(void)
{
    return g_current ? g_current->incomplete : 1;
}

const char *nxuserc_get_user_name(void)
{
    return g_current ? g_current->user_name() : nullptr;
}

const char *nxuserc_get_password(void)
{
    return g_current ? g_current->password() : nullptr;
}

int nxuserc_get_full_authentication(void)
{
    return g_current ? g_current->full_authentication() : 0;
}

NxSet *nxuserc_get_dhkey(void)
{
    return g_current ? g_current->dhkey() : nullptr;
}

NxSet *nxuserc_get_dhkey_public(void)
{
    return g_current ? g_current->dhkey_public() : nullptr;
}

int nxuserc_set_full_authentication(int on)
{
    if (!g_current)
        return -1;
    g_current->set_full_authentication(on);
    return 0;
}

int nxuserc_set_user_name(const char *name)
{
    if (!g_current)
        return -1;
    g_current->set_user_name(name);
    return 0;
}

int nxuserc_set_password(const char *password)
{
    if (!g_current)
        return -1;
    g_current->set_password(password);
    return 0;
}

int nxuserc_set_clear_password(const char *password)
{
    if (!g_current)
        return -1;
    g_current->set_clear_password(password);
    return 0;
}

int nxuserc_set_payload_hook(NxKeyPayloadHook *hook)
{
    if (!g_current)
        return -1;
    g_current->set_payload_hook(hook);
    return 0;
}

NxSet *nxuserc_get_request(NxSet *destinations, NxSet *encryptAttrs)
{
    return g_current ? g_current->get_request(destinations, encryptAttrs) : nullptr;
}

NxSet *nxuserc_encrypt_password(NxSet *peerKey, int method, const unsigned char challenge[6])
{
    return g_current ? g_current->encrypt_password(peerKey, method, challenge) : nullptr;
}

NxKeyRecord *nxuserc_get_session_key(NxSet *request, NxSet *answer, NxSet **dstKeys, NxSet **passwordMsg, int value)
{
    if (!g_current) {
        // Both out parameters are optional; those given are cleared so that the caller does not go
        // on with stale pointers.
        if (dstKeys)
            *dstKeys = nullptr;
        if (passwordMsg)
            *passwordMsg = nullptr;
        return nullptr;
    }
    return g_current->get_session_key(request, answer, dstKeys, passwordMsg, value);
}

int nxuserc_check_server_sign(NxSet *request, NxSet *answer)
{
    return g_current ? g_current->check_server_sign(request, answer) : 0;
}

} // extern "C"

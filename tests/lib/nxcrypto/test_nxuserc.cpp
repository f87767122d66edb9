// The process-wide current client and its C functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "nxcrypto/dhkey.h"
#include "nxcrypto/keycache.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkey_client.h"
#include "nxcrypto/nxkey_server.h"
#include "nxcrypto/nxkey_util.h"
#include "nxcrypto/nxuserc.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/support/setholder.h"

namespace {

using Owned = SetHolder;

// Passes a set through its text form, so the receiver works on a separate set that holds only what
// survives the text. A set that has no text gives nullptr, and callers take ownership of the
// result.
NxSet *over_wire_userc(NxSet *set)
{
    const char *text = nxset_to_string(nullptr, 0, set);
    return text ? nxset_from_string(text) : nullptr;
}

// Builds the nested list that nxuserc_get_request takes: an unnamed list holding one entry, whose
// "obj" is a set with a type and one unnamed value. Only the outer list is returned, and the
// caller's holder frees it.
NxSet *destination()
{
    NxSet *list = nxobj_new_unnamed();
    NxSet *entry = nxobj_new_unnamed();
    NxSet *obj = nxobj_new_unnamed();
    nxobj_set(obj, "type", "node");
    nxobj_append(obj, nxobj_new("192.0.2.7"));
    nxobj_put(entry, "obj", obj);
    nxobj_append(list, entry);
    return list;
}

// Counts how often the hook's first function runs. The hook stores this object's own address, so
// the object must stay in place and outlive whatever client holds the hook; a copied Released
// would still count on the first one.
struct Released {
    int count = 0;
    NxKeyPayloadHook hook{this, [](void *u) { ++static_cast<Released *>(u)->count; }, nullptr, nullptr};
};

// The current client and the shared key cache belong to the process, so both are cleared before
// and after each test. Without that, a client or cached key left by one test would change the next
// one's result.
class CurrentClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        nxuserc_free();
        shared_key_cache_cleanup();
    }
    void TearDown() override
    {
        nxuserc_free();
        shared_key_cache_cleanup();
    }

    // The current client's login against a server key, in memory through the
    // text form both ways: the password that the server recovers, or "" when
    // any step failed.
    std::string login(NxSet *serverKey)
    {
        Owned dst(destination());
        Owned request(nxuserc_get_request(dst, nullptr));
        if (!request.p)
            return "";
        Owned received(over_wire_userc(request));
        NxKeyRecord *session = random_key(NXCRYPTO_NXZ1, 0, 0, 0);
        // The answer and the final comparison use this copy, so neither depends on the record that
        // random_key returned.
        NxKeyRecord sessionCopy = *session;
        Owned built(nxkey_server_answer(received, serverKey, NXCRYPTO_NXZ1, NXCRYPTO_NXZ1, 0, &sessionCopy));
        Owned answer(built.p ? over_wire_userc(built) : nullptr);
        // Only a result of exactly 1 passes. The check runs before the session key is taken out of
        // the answer, so an answer that fails it ends the login here.
        if (!answer.p || nxuserc_check_server_sign(request, answer) != 1)
            return "";
        NxSet *keys = nullptr, *pw = nullptr;
        NxKeyRecord *key = nxuserc_get_session_key(request, answer, &keys, &pw, 0);
        // Takes ownership at once, so the password set is freed on the early returns below as
        // well.
        Owned password(pw);
        // The lengths are compared first, so memcmp reads only bytes that belong to both keys. A
        // null key counts as a mismatch, and free accepts it.
        bool same = key && key->klen == sessionCopy.klen && !memcmp(key->k_key, sessionCopy.k_key, key->klen);
        free(key);
        if (!same || !password.p)
            return "";
        Owned passwordIn(over_wire_userc(password));
        char out[NXKEY_PASSWORD_MAX + 1];
        // Uses the set the server received, not the client's request, as a real server would. Only
        // a negative result is a failure, so a recovered empty password would look the same to the
        // caller as a failed step.
        if (nxkey_server_password(received, passwordIn, serverKey, out, sizeof out) < 0)
            return "";
        return out;
    }
};

// With no current client, getters give nullptr or 0, setters and init give -1, and the signature
// check gives 0. Incomplete is the exception, since 1 there means a client still has to be set up.
TEST_F(CurrentClient, WithoutAClientEveryFunctionFailsQuietly)
{
    ASSERT_EQ(nxuserc_current(), nullptr);
    Owned dst(destination());
    Owned peer(DhKeySetNew("", 128, nullptr));
    Owned msg(nxobj_new("userc1"));
    const unsigned char challenge[6] = {1, 2, 3, 4, 5, 6};
    Released hook;

    EXPECT_EQ(nxuserc_init("bob", "pw", 1), -1);
    EXPECT_EQ(nxuserc_incomplete(), 1);
    EXPECT_EQ(nxuserc_get_user_name(), nullptr);
    EXPECT_EQ(nxuserc_get_password(), nullptr);
    EXPECT_EQ(nxuserc_get_full_authentication(), 0);
    EXPECT_EQ(nxuserc_get_dhkey(), nullptr);
    EXPECT_EQ(nxuserc_get_dhkey_public(), nullptr);
    EXPECT_EQ(nxuserc_set_full_authentication(1), -1);
    EXPECT_EQ(nxuserc_set_user_name("bob"), -1);
    EXPECT_EQ(nxuserc_set_password("pw"), -1);
    EXPECT_EQ(nxuserc_set_clear_password("pw"), -1);
    EXPECT_EQ(nxuserc_set_payload_hook(&hook.hook), -1);
    EXPECT_EQ(nxuserc_get_request(dst, nullptr), nullptr);
    EXPECT_EQ(nxuserc_encrypt_password(peer, NXCRYPTO_NXZ1, challenge), nullptr);
    // Both pointers start out non-null, so the null checks below prove that the failing call
    // itself cleared them.
    NxSet *keys = msg.p, *pw = msg.p;
    EXPECT_EQ(nxuserc_get_session_key(msg, msg, &keys, &pw, 0), nullptr);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(pw, nullptr);
    // The two output pointers are optional, and leaving them out must not crash even on the
    // failure path.
    EXPECT_EQ(nxuserc_get_session_key(msg, msg, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(nxuserc_check_server_sign(msg, msg), 0);
    EXPECT_EQ(nxuserc_copy(nullptr), -1);
    EXPECT_EQ(nxuserc_current(), nullptr);
    nxuserc_free();  // nothing to free
    // A refused hook stays with the caller: the failed nxuserc_set_payload_hook above must not
    // have released it.
    EXPECT_EQ(hook.count, 0);
}

TEST_F(CurrentClient, LogsInThroughTheCFunctions)
{
    Owned serverKey(DhKeySetNew("", 128, nullptr));
    ASSERT_EQ(nxuserc_create(), 0);
    ASSERT_NE(nxuserc_current(), nullptr);
    EXPECT_EQ(nxuserc_incomplete(), 1);  // created, not yet initialised
    ASSERT_EQ(nxuserc_init("carol", "a-password-of-20-chr", 1), 0);
    EXPECT_EQ(nxuserc_incomplete(), 0);
    EXPECT_STREQ(nxuserc_get_user_name(), "carol");
    EXPECT_STREQ(nxuserc_get_password(), "a-password-of-20-chr");
    ASSERT_NE(nxuserc_get_dhkey(), nullptr);
    EXPECT_NE(nxobj_child(nxuserc_get_dhkey(), "private", 0), nullptr);
    // The public half comes back as a set of its own that the caller frees, while
    // nxuserc_get_dhkey lends the client's own set and is therefore not wrapped in a holder.
    Owned pub(nxuserc_get_dhkey_public());
    ASSERT_NE(pub.p, nullptr);
    EXPECT_EQ(nxobj_child(pub, "private", 0), nullptr);

    EXPECT_EQ(nxuserc_set_full_authentication(1), 0);
    EXPECT_EQ(nxuserc_get_full_authentication(), 1);
    EXPECT_EQ(nxuserc_set_full_authentication(0), 0);
    EXPECT_EQ(nxuserc_get_full_authentication(), 0);

    EXPECT_EQ(login(serverKey), "a-password-of-20-chr");

    // The setters reach the client the exchange uses.
    ASSERT_EQ(nxuserc_set_user_name("dave"), 0);
    ASSERT_EQ(nxuserc_set_password("another-pw"), 0);
    EXPECT_STREQ(nxuserc_current()->user_name(), "dave");
    EXPECT_EQ(login(serverKey), "another-pw");

    // The password enciphered under the shared key, as the exchange does it.
    Owned peerPub(nxuserc_get_dhkey_public());
    const unsigned char challenge[6] = {9, 8, 7, 6, 5, 4};
    Owned enc(nxuserc_encrypt_password(serverKey, NXCRYPTO_NXZ1, challenge));
    ASSERT_NE(enc.p, nullptr);
    EXPECT_EQ(strlen(nxobj_get(enc, "enc_pswd")), 16u);
    EXPECT_EQ(strlen(nxobj_get(enc, "enc_pswd_runoff")), 200u);
}

TEST_F(CurrentClient, CopyCreateAndFreeReplaceTheCurrentClient)
{
    Owned serverKey(DhKeySetNew("", 128, nullptr));
    Released hook;
    // A plain pointer rather than a holder, because the test deletes the original midway to show
    // that the copy lives on.
    auto *original = new nxkey_client;
    original->init("erin", "first-password", 1);
    original->set_full_authentication(1);
    original->set_payload_hook(&hook.hook);

    // A copy carries the user, the password and the same key pair.
    ASSERT_EQ(nxuserc_copy(original), 0);
    nxkey_client *copy = nxuserc_current();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, original);
    EXPECT_STREQ(nxuserc_get_user_name(), "erin");
    EXPECT_EQ(nxuserc_get_full_authentication(), 1);
    EXPECT_EQ(nxuserc_incomplete(), 0);
    EXPECT_NE(nxuserc_get_dhkey(), original->dhkey());  // its own sets
    // Kept in a std::string before nxset_to_string runs again, so the comparison does not depend
    // on what the second call does with the first text.
    std::string copiedKey = nxset_to_string(nullptr, 0, nxuserc_get_dhkey());
    EXPECT_NE(copiedKey.find("private"), std::string::npos);
    EXPECT_EQ(copiedKey, nxset_to_string(nullptr, 0, original->dhkey()));
    // Copying the current client onto itself has to be recognised: freeing the old client first
    // would leave nothing to copy from.
    EXPECT_EQ(nxuserc_copy(copy), 0);  // a copy of itself changes nothing
    EXPECT_EQ(nxuserc_current(), copy);

    // The copy is independent: it outlives the original, and the payload
    // hook is released once, with the original.
    nxuserc_set_password("changed-password");
    EXPECT_STREQ(original->password(), "first-password");
    delete original;
    EXPECT_EQ(hook.count, 1);
    EXPECT_EQ(nxuserc_set_full_authentication(0), 0);
    EXPECT_EQ(login(serverKey), "changed-password");

    // The current client's payload hook is released when it is replaced or freed.
    Released second;
    ASSERT_EQ(nxuserc_set_payload_hook(&second.hook), 0);
    ASSERT_EQ(nxuserc_create(), 0);
    // Creating a client over an existing one discards the old one, hook included. The same hook is
    // set again below, so the count goes from 1 here to 2 after nxuserc_free.
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(nxuserc_get_dhkey(), nullptr);  // the new one is not initialised
    // With 0 as the last argument, init accepts a null password and makes no key pair, unlike the
    // calls with 1 earlier.
    EXPECT_EQ(nxuserc_init("frank", nullptr, 0), 0);
    EXPECT_EQ(nxuserc_get_dhkey(), nullptr);  // not enciphered: no key pair
    ASSERT_EQ(nxuserc_set_payload_hook(&second.hook), 0);
    nxuserc_free();
    EXPECT_EQ(second.count, 2);
    EXPECT_EQ(nxuserc_current(), nullptr);
    EXPECT_EQ(nxuserc_get_user_name(), nullptr);
}

} // namespace

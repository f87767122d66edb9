/*
 * Runs the login key exchange in memory, with both sides in one process. The client builds a
 * request, the server answers with an enciphered session key and a signature, and the client
 * checks the answer, recovers the key and produces a password message that the server deciphers
 * and verifies. Messages pass through their text form in between, so each side sees only what
 * would really be sent. Around that path the tests change answers, then take the steps singly:
 * password blocks, signatures, session keys, method choice, key dates and text rules. Both sides
 * share one cache of derived keys, which is cleared between tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "nxcrypto/dhkey.h"
#include "tests/support/setholder.h"
#include "nxcrypto/keycache.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkey_client.h"
#include "nxcrypto/nxkey_server.h"
#include "nxcrypto/nxkey_util.h"
#include "nxcrypto/nxmd.h"
#include "nxcrypto/nxz1.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/error.h"

namespace {

using Owned = SetHolder;

// What a peer receives: the set written in the text form and read back.
NxSet *over_wire(NxSet *set)
{
    // Attributes that the text form omits are lost on the way, such as the "_key" that a request
    // keeps locally. Null is passed on if writing fails, and the caller owns the set that is
    // returned.
    const char *text = nxset_to_string(nullptr, 0, set);
    return text ? nxset_from_string(text) : nullptr;
}

// The login's single destination: {obj {type node, : address}}.
NxSet *destination(const char *address)
{
    // The inner sets are handed over to the list, so the caller releases only the list.
    NxSet *list = nxobj_new_unnamed();
    NxSet *entry = nxobj_new_unnamed();
    NxSet *obj = nxobj_new_unnamed();
    nxobj_set(obj, "type", "node");
    nxobj_append(obj, nxobj_new(address));
    nxobj_put(entry, "obj", obj);
    nxobj_append(list, entry);
    return list;
}

NxSet *public_part(NxSet *key)
{
    // Works on a copy, so the key passed in keeps its private part.
    NxSet *copy = nxobj_copy_deep(key);
    nxobj_remove(copy, "private");
    return copy;
}

// Records held by KeyPtr come from malloc, so they must go back through free and not delete.
struct FreeKey {
    void operator()(NxKeyRecord *k) const { free(k); }
};
using KeyPtr = std::unique_ptr<NxKeyRecord, FreeKey>;

KeyPtr session_key(int cipher, int md)
{
    // The record from random_key is copied into memory of its own, so KeyPtr can free it and a
    // later random_key call cannot change it.
    NxKeyRecord *r = random_key(cipher, md, 0, 0);
    if (!r)
        return nullptr;
    auto *copy = static_cast<NxKeyRecord *>(malloc(sizeof *r));
    *copy = *r;
    return KeyPtr(copy);
}

// One login: the client's request, the server's answer, and what follows.
class Exchange : public ::testing::Test {
protected:
    // The order follows the protocol: the server key and client exist first, then the request is
    // built from the destination, and only then does the server get its own reading of it. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        shared_key_cache_cleanup();
        server_key.reset(DhKeySetNew("", 128, nullptr));
        client.init("alice", "s3cret-pw", 1);
        ASSERT_EQ(client.incomplete, 0);
        dst.reset(destination("192.0.2.1"));
        request.reset(client.get_request(dst, nullptr));
        ASSERT_NE(request.p, nullptr);
        received.reset(over_wire(request));
        ASSERT_NE(received.p, nullptr);
    }
    void TearDown() override { shared_key_cache_cleanup(); }

    // The server's answer as the client receives it.
    NxSet *answer(int cipher = NXCRYPTO_NXZ1, int keyMethod = NXCRYPTO_NXZ1, int md = 0)
    {
        // Each call makes a new session key and drops the one before, so session matches only the
        // latest answer. It is set before the answer is built because the server enciphers this
        // very record.
        session = session_key(cipher, md);
        Owned built(nxkey_server_answer(received, server_key, cipher, keyMethod, md, session.get()));
        return built.p ? over_wire(built) : nullptr;
    }
    // Signs a changed answer again as the server would.
    void resign(NxSet *ans)
    {
        // The signature already in the answer does not affect the new one, because signing leaves
        // that attribute out. The server's full key and the client's public src give the shared
        // secret.
        nxobj_put(ans, "signature", nxkey_sign_set(server_key, nxobj_child(received, "src", 0), nullptr, ans));
    }

    nxkey_client client;
    // The request is the client's local set and received is the server's parsed copy. Client calls
    // take the first and server calls the second.
    Owned server_key, dst, request, received;
    KeyPtr session;
};

TEST_F(Exchange, RequestCarriesTheOfferAndNoSecrets)
{
    EXPECT_STREQ(nxobj_name(request), "userc1");
    const char *order[] = {"name", "cypher-method", "key-method", "md-method", "pswd-method", "src", "dst",
                           "challenge", "password", "support_encapsulation", "support_authentication", "signature"};
    // The count is asserted first, so the loop below covers every attribute and an added one would
    // fail the test.
    ASSERT_EQ(nxobj_count(received), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(nxobj_key_at(received, i), order[i]);
    NxSet *ciphers = nxobj_child(received, "cypher-method", 0);
    ASSERT_EQ(nxobj_list_count(ciphers), 2);
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(ciphers, 0)), "NXZ1");
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(ciphers, 1)), "CLEAR");
    // With no rule passed to get_request, the list of digest methods is present but empty.
    EXPECT_EQ(nxobj_count(nxobj_child(received, "md-method", 0)), 0);
    EXPECT_STREQ(nxobj_get(received, "pswd-method"), "NXZ1");
    NxSet *src = nxobj_child(received, "src", 0);
    EXPECT_EQ(nxobj_child(src, "private", 0), nullptr);
    EXPECT_NE(nxobj_get(src, "date")[0], '\0');
    // Twelve hex digits are 6 bytes, the same size as the challenge that the password test below
    // uses as an IV.
    EXPECT_EQ(strlen(nxobj_get(received, "challenge")), 12u);
    NxSet *entry = nxobj_list_nth(nxobj_child(received, "dst", 0), 0);
    // The destination's key is not known yet, so the entry gets a placeholder name instead of a
    // key hash. For the same reason the password and signature lists below are still empty.
    EXPECT_STREQ(nxobj_name(entry), "key-sync");
    EXPECT_STREQ(nxobj_get(nxobj_child(entry, "obj", 0), "type"), "node");
    EXPECT_EQ(nxobj_count(nxobj_child(received, "password", 0)), 0);
    EXPECT_EQ(nxobj_count(nxobj_child(received, "signature", 0)), 0);
    std::string text = nxset_to_string(nullptr, 0, request);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find("private"), std::string::npos);
}

// The whole login in memory, through the text form both ways.
TEST_F(Exchange, WholeLoginGivesBothSidesOneCipher)
{
    Owned ans(answer());
    ASSERT_NE(ans.p, nullptr);
    // Two results come back through pointers. The password message is the caller's to release, so
    // it goes into a holder; dstKeys is only looked at and not freed.
    NxSet *dstKeys = nullptr, *pwmsg = nullptr;
    KeyPtr key(client.get_session_key(request, ans, &dstKeys, &pwmsg, 0));
    ASSERT_NE(key.get(), nullptr);
    Owned msgHold(pwmsg);
    ASSERT_NE(pwmsg, nullptr);
    ASSERT_NE(dstKeys, nullptr);
    EXPECT_EQ(key->klen, 6);
    EXPECT_EQ(memcmp(key->k_key, session->k_key, 6), 0);

    Owned msg(over_wire(pwmsg));
    EXPECT_EQ(std::string(nxset_to_string(nullptr, 0, msg)).find("s3cret"), std::string::npos);
    // One byte is added for the terminator. The returned count, 9 for this password, leaves it
    // out.
    char password[NXKEY_PASSWORD_MAX + 1];
    ASSERT_EQ(nxkey_server_password(received, msg, server_key, password, sizeof password), 9);
    EXPECT_STREQ(password, "s3cret-pw");
    EXPECT_EQ(nxkey_server_check_signature(received, msg, server_key, "s3cret-pw"), 0);
    // The password is part of what is signed, so one changed letter is enough to break the check.
    EXPECT_EQ(nxkey_server_check_signature(received, msg, server_key, "s3cret-pX"), -1);

    unsigned char k16[16];
    // Copied out before nxcomm_make_key is called again for the server, so the client's key does
    // not depend on what that call does with its result.
    memcpy(k16, nxcomm_make_key(key.get()), 16);
    Nxz1Pair clientPair, serverPair;
    // The last argument names the side, 1 for the client and 0 for the server. It crosses the two
    // streams, so what one side runs through state[1] the other undoes with state[0].
    nxz1_pair_init(&clientPair, k16, 1);
    nxz1_pair_init(&serverPair, nxcomm_make_key(session.get()), 0);
    std::string hello = "(reply :status (ok))", wire = hello;
    // The run changes the buffer in place and moves the stream forward. The receiving state must
    // therefore handle the same bytes in the same order, or the two fall out of step.
    nxz1_state_run(&clientPair.state[1], reinterpret_cast<unsigned char *>(wire.data()), int(wire.size()));
    EXPECT_NE(wire, hello);
    nxz1_state_run(&serverPair.state[0], reinterpret_cast<unsigned char *>(wire.data()), int(wire.size()));
    EXPECT_EQ(wire, hello);
    // The other direction uses the remaining two states, which have not moved yet.
    nxz1_state_run(&serverPair.state[1], reinterpret_cast<unsigned char *>(wire.data()), int(wire.size()));
    EXPECT_NE(wire, hello);
    nxz1_state_run(&clientPair.state[0], reinterpret_cast<unsigned char *>(wire.data()), int(wire.size()));
    EXPECT_EQ(wire, hello);
}

TEST_F(Exchange, DigestMethodAddsACheckKey)
{
    int md5 = nxmd_method_by_name("MD5");
    ASSERT_GT(md5, 0);
    Owned ans(answer(NXCRYPTO_NXZ1, NXCRYPTO_NXZ1, md5));
    ASSERT_NE(ans.p, nullptr);
    // The enciphered key is sent as hex, two digits for each byte, and its length grows with the
    // check key of the digest method.
    EXPECT_EQ(strlen(nxobj_get(ans, "ekey")), size_t(2 * nxkey_ekey_length(NXCRYPTO_NXZ1, md5)));
    NxSet *pw = nullptr, *keys = nullptr;
    KeyPtr key(client.get_session_key(request, ans, &keys, &pw, 0));
    Owned hold(pw);
    ASSERT_NE(key.get(), nullptr);
    EXPECT_EQ(key->k_mdmethod, md5);
    EXPECT_EQ(key->k_mdlen, session->k_mdlen);
    // The check key lies at an offset worked out from the cipher key length, so both sides must
    // use nxkey_md_offset to find it.
    EXPECT_EQ(memcmp(key->k_key + nxkey_md_offset(6), session->k_key + nxkey_md_offset(6), key->k_mdlen), 0);
}

// Each answer fault ends the exchange without a key or a password message.
TEST_F(Exchange, FaultyAnswersAreRefused)
{
    // Each row pairs a label with a function that changes one thing in a good answer. The right
    // ekey here has 10 bytes; the short row has 18 digits, or 9 bytes, and the long one 24 digits,
    // or 12 bytes.
    struct Case {
        const char *what;
        void (*spoil)(Exchange *, NxSet *);
    } cases[] = {
        {"clear cipher", [](Exchange *, NxSet *a) { nxobj_set(a, "cypher-method", "CLEAR"); }},
        {"clear key method", [](Exchange *, NxSet *a) { nxobj_set(a, "key-method", "CLEAR"); }},
        {"method not offered", [](Exchange *, NxSet *a) { nxobj_set(a, "cypher-method", "DES"); }},
        {"unknown digest", [](Exchange *, NxSet *a) { nxobj_set(a, "md-method", "nope"); }},
        {"ekey too short", [](Exchange *, NxSet *a) { nxobj_set(a, "ekey", "000102030405060708"); }},
        {"ekey too long", [](Exchange *, NxSet *a) { nxobj_set(a, "ekey", "000102030405060708090a0b"); }},
        {"check bytes altered",
         [](Exchange *, NxSet *a) {
             std::string e = nxobj_get(a, "ekey");
             // A 0 becomes 1 and any other digit becomes 0, so the text always changes and stays
             // valid hex.
             e[0] = e[0] == '0' ? '1' : '0';  // the last byte: check bytes are written first
             nxobj_set(a, "ekey", e.c_str());
         }},
        {"destination renamed", [](Exchange *, NxSet *a) { nxobj_rename(nxobj_child(a, "dst", 0), "other"); }},
        {"no val", [](Exchange *, NxSet *a) { nxobj_remove(nxobj_child(nxobj_child(a, "dst", 0), "key-sync", 0), "val"); }},
        {"no key",
         [](Exchange *, NxSet *a) {
             nxobj_remove(nxobj_child(nxobj_child(nxobj_child(a, "dst", 0), "key-sync", 0), "val", 0), "key");
         }},
    };
    for (const Case &c : cases) {
        // Each fault is tried twice. With the old signature the signature check alone could refuse
        // it; signed again, the answer can be refused only by the check of the changed value
        // itself.
        for (bool resigned : {false, true}) {
            Owned ans(answer());
            ASSERT_NE(ans.p, nullptr);
            c.spoil(this, ans);
            if (resigned)
                resign(ans);
            NxSet *keys = nullptr, *pw = nullptr;
            NxKeyRecord *key = client.get_session_key(request, ans, &keys, &pw, 0);
            EXPECT_EQ(key, nullptr) << c.what << (resigned ? " (signed again)" : "");
            EXPECT_EQ(pw, nullptr) << c.what;
            // Frees a key only if the expectation above failed; free accepts null.
            free(key);
        }
    }
}

TEST_F(Exchange, SignatureMustComeFromTheServersKey)
{
    Owned good(answer());
    ASSERT_NE(good.p, nullptr);
    // The untouched answer must pass first, or the refusals below would prove nothing.
    EXPECT_EQ(client.check_server_sign(request, good), 1);

    // Signed with another key than the one the answer names.
    Owned impostor(DhKeySetNew("", 128, nullptr));
    Owned forged(answer());
    // A complete signature of the right form, but derived from a key that is not the one in the
    // answer.
    nxobj_put(forged, "signature", nxkey_sign_set(impostor, nxobj_child(received, "src", 0), nullptr, forged));
    // A changed value under an unchanged signature.
    Owned tampered(answer());
    // Method names are compared without regard to case, so this spelling still names the same
    // method. Only the signature can notice the change.
    nxobj_set(tampered, "key-method", "nxz1");
    Owned unsigned_(answer());
    nxobj_remove(unsigned_, "signature");
    Owned shortSig(answer());
    // Eight digits are 4 bytes, while an MD5 signature has 16.
    nxobj_set(nxobj_child(shortSig, "signature", 0), "md5", "00112233");
    for (NxSet *bad : {forged.p, tampered.p, unsigned_.p, shortSig.p}) {
        EXPECT_EQ(client.check_server_sign(request, bad), 0);
        NxSet *keys = nullptr, *pw = nullptr;
        EXPECT_EQ(client.get_session_key(request, bad, &keys, &pw, 0), nullptr);
    }
}

TEST(KeyExchangeClient, PasswordBlocks)
{
    Owned peer(DhKeySetNew("", 128, nullptr));
    Owned peerPub(public_part(peer));
    const unsigned char challenge[6] = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::string password;
        // Eight characters fill the first block exactly and 9 need the second. An empty password
        // still sends a block of zeros. The longest one has 8 + 100 = 108 characters.
        bool runoff;
    } cases[] = {{"12345678", false}, {"123456789", true}, {"", false}, {std::string(108, 'x'), true}};
    for (const Case &c : cases) {
        nxkey_client client;
        client.init("bob", c.password.c_str(), 1);
        Owned pw(client.encrypt_password(peerPub, NXCRYPTO_NXZ1, challenge));
        ASSERT_NE(pw.p, nullptr) << c.password.size();
        EXPECT_EQ(nxobj_count(pw), c.runoff ? 2 : 1);
        unsigned char first[8], runoff[100];
        ASSERT_EQ(nxobj_get_bin(pw, "enc_pswd", first, 8), 8);
        int size = NXCRYPTO_NXZ1;
        // The receiving side derives the same key from its own private part and the client's key
        // set. The record is copied because the original stays with the cache.
        NxKeyRecord shared = *static_cast<NxKeyRecord *>(get_shared_key(peer, client.dhkey(), "nx", &size));
        // Deciphers in place and returns 0 on success. The challenge serves as the IV, so both
        // sides need the same 6 bytes.
        ASSERT_EQ(nxcrypto_crypt(&shared, 1, challenge, 6, first, 8), 0);
        std::string plain = c.password.substr(0, 8);
        // Shorter text is filled up with zero bytes, so the block size does not show the length:
        // every password of 8 characters or fewer gives one 8-byte block.
        plain.resize(8, '\0');
        EXPECT_EQ(memcmp(first, plain.data(), 8), 0);
        if (!c.runoff)
            continue;
        ASSERT_EQ(nxobj_get_bin(pw, "enc_pswd_runoff", runoff, 100), 100);
        // The run-off block is a stream of its own under the same key and IV.
        ASSERT_EQ(nxcrypto_crypt(&shared, 1, challenge, 6, runoff, 100), 0);
        std::string rest = c.password.substr(8);
        rest.resize(100, '\0');
        EXPECT_EQ(memcmp(runoff, rest.data(), 100), 0);
    }
    nxkey_client tooLong;
    // One character more than the two blocks can hold; the result is null and not a shortened
    // password.
    tooLong.init("bob", std::string(109, 'x').c_str(), 1);
    EXPECT_EQ(tooLong.encrypt_password(peerPub, NXCRYPTO_NXZ1, challenge), nullptr);
    shared_key_cache_cleanup();
}

TEST(KeyExchangeClient, RequestNeedsUserAndDestinationObjects)
{
    Owned dst(destination("10.0.0.1"));
    nxkey_client anonymous;
    anonymous.init(nullptr, "pw", 1);
    // Without a user name no request is built.
    EXPECT_EQ(anonymous.get_request(dst, nullptr), nullptr);

    nxkey_client client;
    client.init("carol", "pw", 1);
    // The entry exists but has no "obj" attribute, so there is nothing to name as a destination.
    Owned noObj(nxobj_new_unnamed());
    nxobj_append(noObj, nxobj_new_unnamed());
    EXPECT_EQ(client.get_request(noObj, nullptr), nullptr);

    // A destination whose key is known is named by its hash, carries the
    // password and a signature, and keeps the key only locally.
    Owned peer(DhKeySetNew("", 128, nullptr));
    Owned peerPub(public_part(peer));
    Owned two(destination("10.0.0.1"));
    nxobj_put(nxobj_list_nth(two, 0), "key", peerPub);
    NxSet *keyless = nxobj_new_unnamed();
    nxobj_put(keyless, "obj", nxobj_new("gw2"));
    nxobj_append(two, keyless);
    NxSet *keyless2 = nxobj_new_unnamed();
    nxobj_put(keyless2, "obj", nxobj_new("gw3"));
    nxobj_append(two, keyless2);
    Owned req(client.get_request(two, nullptr));
    ASSERT_NE(req.p, nullptr);
    NxSet *entries = nxobj_child(req, "dst", 0);
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(entries, 0)), DhKeySetHash(peerPub));
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(entries, 1)), "key-sync");
    // Entries without a key need different names within one request, so the second gets a number
    // added.
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(entries, 2)), "key-sync1");
    // Three destinations but one password entry, since only the first has a key to encipher it
    // for.
    EXPECT_EQ(nxobj_list_count(nxobj_child(req, "password", 0)), 1);
    NxSet *sig = nxobj_list_nth(nxobj_child(req, "signature", 0), 0);
    ASSERT_NE(sig, nullptr);
    Owned wire(over_wire(req));
    EXPECT_EQ(nxobj_child(nxobj_list_nth(nxobj_child(wire, "dst", 0), 0), "_key", 0), nullptr);
    // Checked as the peer would do it: from the parsed text, with its own private key and the
    // client's public src. This shows that the local "_key" is not part of what was signed.
    EXPECT_EQ(nxkey_checksign(peer, nxobj_child(wire, "src", 0), "pw", wire, sig), 0);
    shared_key_cache_cleanup();
}

TEST(KeySignatures, PasswordAndWhitespace)
{
    Owned a(DhKeySetNew("", 128, nullptr)), b(DhKeySetNew("", 128, nullptr));
    Owned msg(nxset_from_string("(m\n\t:x (one)\n\t:y (\"two words,\")\n)\n"));
    ASSERT_NE(msg.p, nullptr);
    unsigned char plain[16], withPw[16];
    // The digest is copied before the next call, so the two results can be compared even if
    // nxkey_sign reuses its buffer.
    memcpy(plain, nxkey_sign(a, b, nullptr, msg), 16);
    memcpy(withPw, nxkey_sign(a, b, "pw", msg), 16);
    EXPECT_NE(memcmp(plain, withPw, 16), 0);
    // The other side computes the same digest.
    EXPECT_EQ(memcmp(nxkey_sign(b, a, nullptr, msg), plain, 16), 0);
    // Blanks are not signed: "two words," and "twowords," give the same digest.
    Owned squeezed(nxset_from_string("(m\n\t:x (one)\n\t:y (\"twowords,\")\n)\n"));
    EXPECT_EQ(memcmp(nxkey_sign(a, b, nullptr, squeezed), plain, 16), 0);
    // An existing signature attribute is not part of what is signed.
    Owned signedMsg(nxobj_copy_deep(msg));
    // The signature is made over msg and then stored in the copy. Checking that copy works only
    // because the attribute is skipped when the digest is computed.
    nxobj_put(signedMsg, "signature", nxkey_sign_set(a, b, nullptr, msg));
    EXPECT_EQ(nxkey_checksign(b, a, nullptr, signedMsg, nxobj_child(signedMsg, "signature", 0)), 0);
    EXPECT_EQ(nxkey_checksign(b, a, "pw", signedMsg, nxobj_child(signedMsg, "signature", 0)), -1);
    // The wrong password was tried on the unchanged message above; from here on the message itself
    // differs from what was signed.
    nxobj_set(signedMsg, "x", "two");
    EXPECT_EQ(nxkey_checksign(b, a, nullptr, signedMsg, nxobj_child(signedMsg, "signature", 0)), -1);
    Owned c(DhKeySetNew("", 128, nullptr));
    // The message is the original one again, so this can fail only because key c gives another
    // shared secret.
    EXPECT_EQ(nxkey_checksign(c, a, nullptr, msg, nxobj_child(signedMsg, "signature", 0)), -1);
    shared_key_cache_cleanup();
}

TEST(SessionKeys, EncipheredKeyRoundTrip)
{
    // A fixed record takes the place of a derived one, so this test needs no key exchange.
    NxKeyRecord shared = {};
    shared.k_method = NXCRYPTO_NXZ1;
    shared.klen = 6;
    memcpy(shared.k_key, "\x11\x22\x33\x44\x55\x66", 6);
    const unsigned char iv[6] = {9, 8, 7, 6, 5, 4};
    KeyPtr session = session_key(NXCRYPTO_NXZ1, 0);
    ASSERT_NE(session.get(), nullptr);
    // Without a digest method the enciphered form has 10 bytes, 4 more than the 6-byte key. The
    // extra ones are check bytes.
    unsigned char ekey[10];
    memcpy(ekey, encrypt_session_key(&shared, session.get(), iv), 10);
    EXPECT_NE(memcmp(ekey, session->k_key, 6), 0);
    unsigned char copy[10];
    // Decryption gets a copy, so ekey stays intact for the loop below whatever the call does to
    // its input.
    memcpy(copy, ekey, 10);
    // The last argument, 7, comes back as k_value. The 1 before it leads to scheme 5 here, while
    // random_key given a 1 yields scheme 4.
    KeyPtr back(decrypt_session_key(&shared, copy, iv, NXCRYPTO_NXZ1, 0, 1, 7));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(memcmp(back->k_key, session->k_key, 6), 0);
    EXPECT_EQ(back->k_scheme, 5);
    EXPECT_EQ(back->k_value, 7u);
    // Flips one bit in each of the 10 positions in turn. Damage to the check bytes and to the key
    // bytes must both be noticed, and a damaged key is never returned.
    for (int i = 0; i < 10; ++i) {
        memcpy(copy, ekey, 10);
        copy[i] ^= 0x40;
        EXPECT_EQ(decrypt_session_key(&shared, copy, iv, NXCRYPTO_NXZ1, 0, 0, 0), nullptr) << i;
    }
    EXPECT_EQ(decrypt_session_key(&shared, copy, iv, 7, 0, 0, 0), nullptr);
    EXPECT_EQ(random_key(7, 0, 0, 0), nullptr);
    EXPECT_EQ(random_key(NXCRYPTO_NXZ1, 0, 1, 0)->k_scheme, 4);
}

TEST(KeyMethods, OfferFromAnEncryptAction)
{
    Owned rule(nxset_from_string("(r\n\t:action (\n\t\t: (Encrypt\n\t\t\t:keym (NXZ1)\n\t\t\t:datam (any)\n"
                                 "\t\t\t:mdm (MD5)\n\t\t)\n\t)\n)\n"));
    ASSERT_NE(rule.p, nullptr);
    Owned req(nxobj_new("userc1"));
    // Returns 1 when the methods in the rule were added and 0 when it names one that is not known,
    // as ROT13 does below.
    EXPECT_EQ(AddOfferedMethods(req, rule), 1);
    EXPECT_EQ(nxobj_list_count(nxobj_child(req, "cypher-method", 0)), 2);  // "any": every scheme
    NxSet *keys = nxobj_child(req, "key-method", 0);
    ASSERT_EQ(nxobj_list_count(keys), 1);
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(keys, 0)), "NXZ1");
    EXPECT_STREQ(nxobj_name(nxobj_list_nth(nxobj_child(req, "md-method", 0), 0)), "MD5");

    Owned ans(nxset_from_string("(a\n\t:cypher-method (nxz1)\n\t:key-method (NXZ1)\n\t:md-method (MD5)\n)\n"));
    int c = -1, k = -1, m = -1;
    EXPECT_EQ(ChooseMethods(ans, &c, &k, &m, rule), 0);
    EXPECT_EQ(c, NXCRYPTO_NXZ1);
    EXPECT_EQ(m, nxmd_method_by_name("MD5"));
    // The answer says "nxz1" but the entry found belongs to the request, so it carries the
    // spelling that was offered.
    NxSet *found = FindOffered(req, ans, "cypher-method");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(nxobj_name(found), "NXZ1");
    nxobj_set(ans, "key-method", "CLEAR");  // the rule names NXZ1
    EXPECT_EQ(ChooseMethods(ans, &c, &k, &m, rule), -1);
    // Without a rule CLEAR is accepted at this step. Refusing it during a login is left to the
    // client, as the faulty answers above show.
    EXPECT_EQ(ChooseMethods(ans, &c, &k, &m, nullptr), 0);

    Owned badRule(nxset_from_string("(r\n\t:action (\n\t\t: (encrypt\n\t\t\t:keym (ROT13)\n\t\t)\n\t)\n)\n"));
    Owned req2(nxobj_new("userc1"));
    EXPECT_EQ(AddOfferedMethods(req2, badRule), 0);
}

TEST(KeyDates, DatesAndValidity)
{
    // Static, because a lambda without captures can still read it, and the test moves time by
    // assigning to it.
    static long long now = 0x5f000000;
    nxkey_set_clock([] { return now; });
    Owned key(nxobj_new_unnamed());
    // The "skip" kind gets an end date as well as a start date, and both are taken from the test
    // clock. A null kind gets only the start date.
    SetKeyDate(key, "skip");
    EXPECT_STREQ(nxobj_get(key, "date"), "5f000000");
    EXPECT_EQ(nxkey_get_after_date(key), 0x5f000000LL + 157680000);
    const char *why = nullptr;
    EXPECT_EQ(skip_key_valid(key, &why), 1);
    // The clock started at the key's own date, so this puts it one past after_date.
    now += 157680001;
    EXPECT_EQ(skip_key_valid(key, &why), 0);
    EXPECT_STREQ(why, "key expired");
    // Earlier than the key's date, which gives the other reason text.
    now = 0x5e000000;
    EXPECT_EQ(skip_key_valid(key, &why), 0);
    EXPECT_STREQ(why, "one of the keys is not yet valid");
    Owned plain(nxobj_new_unnamed());
    SetKeyDate(plain, nullptr);
    EXPECT_EQ(nxobj_child(plain, "after_date", 0), nullptr);
    EXPECT_EQ(skip_key_valid(plain, &why), 0);  // no after_date: expired
    // The plain key was dated 5e000000 and the other 5f000000, so the first is older and the
    // result is -1.
    EXPECT_EQ(nxkey_compare_dates(plain, key), -1);
    // Takes the test clock out again, so later tests do not run at the date set here.
    nxkey_set_clock(nullptr);
}

TEST(KeyTexts, SecretAndSpiRules)
{
    // The rows bound the rule: 6 and 30 characters pass, 5 and 31 fail. At least 4 different
    // characters are needed: "aabbccdd" has 4, while the longer "aaabbbcccc" has only 3.
    struct Secret {
        const char *text;
        int ok;
    } secrets[] = {{"abcdef", 1}, {"aabbccdd", 1}, {"abcde", 0}, {"aaabbbcccc", 0},
                   {"abcdefghijklmnopqrstuvwxyz0123", 1}, {"abcdefghijklmnopqrstuvwxyz01234", 0}, {nullptr, 0}};
    for (const Secret &s : secrets)
        EXPECT_EQ(nxkey_check_secret_text("Secret", s.text), s.ok) << (s.text ? s.text : "null");

    // The text is read as hex. Values from 100 to 7fffffff pass; ff is below the range with -3,
    // 80000000 is above it with -2, and text that is not a number gives -1. Leading zeros are
    // allowed, and a number too long for 64 bits counts as too large instead of wrapping round.
    struct Spi {
        const char *text;
        int rc;
    } spis[] = {{"100", 0}, {"ff", -3}, {"10g", -1}, {"80000000", -2}, {"7fffffff", 0}, {"", -1},
                {"0000000000000100", 0}, {"fffffffffffffffffffff", -2}};
    for (const Spi &s : spis)
        EXPECT_EQ(nxkey_check_spi_text(s.text), s.rc) << s.text;

    // The code tells which part is wrong: -1 for the first text, -2 for the second, and -3 when
    // both are valid but the end is not above the start.
    EXPECT_EQ(nxkey_check_spi_range("100", "200"), 0);
    EXPECT_EQ(nxkey_check_spi_range("zz", "200"), -1);
    EXPECT_EQ(nxkey_check_spi_range("100", "ff"), -2);
    EXPECT_EQ(nxkey_check_spi_range("200", "200"), -3);
}

} // namespace

namespace {

// The separator goes between bytes and not after the last one, so the result can be searched for
// inside a longer dump.
std::string hex_of(const unsigned char *b, int n, const char *sep)
{
    std::string out;
    char two[4];
    for (int i = 0; i < n; ++i) {
        snprintf(two, sizeof two, "%02x", b[i]);
        out += two;
        if (i + 1 < n)
            out += sep;
    }
    return out;
}

// With the debug log open the whole exchange writes no secret into it.
TEST_F(Exchange, DebugLogCarriesNoSecrets)
{
    // A writable array, because mkstemp replaces the X characters with the name it chose.
    char path[] = "/tmp/nxkeylogXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed; the log opens the file again by its path.
    close(fd);
    ASSERT_EQ(1, error_log_open_path(path));
    Owned ans(answer());
    NxSet *keys = nullptr, *pw = nullptr;
    KeyPtr key(client.get_session_key(request, ans, &keys, &pw, 0));
    Owned hold(pw);
    ASSERT_NE(key.get(), nullptr);
    char password[NXKEY_PASSWORD_MAX + 1];
    ASSERT_GT(nxkey_server_password(received, pw, server_key, password, sizeof password), 0);
    int size = NXCRYPTO_NXZ1;
    // Derived while the log is still open, so anything this call writes is searched as well.
    NxKeyRecord shared = *static_cast<NxKeyRecord *>(get_shared_key(client.dhkey(), server_key, "nx", &size));
    // Closed before reading, so that text still held in a buffer reaches the file.
    error_log_close();
    std::ifstream f(path);
    std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    unlink(path);
    EXPECT_FALSE(log.empty());  // the exchange did write to it
    std::string priv = nxobj_get(nxobj_child(client.dhkey(), "private", 0), "value");
    // The shared key and session key are searched for in two spellings, with and without blanks
    // between bytes, since a dump could use either one.
    for (const std::string &secret :
         {std::string("s3cret-pw"), priv, hex_of(shared.k_key, 6, ""), hex_of(shared.k_key, 6, " "),
          hex_of(key->k_key, 6, ""), hex_of(key->k_key, 6, " ")})
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
}

} // namespace

/*
 * Exercises the per-connection encryption calls, which find their state by a connection number.
 * Setting a key gives a connection one stream for sending and one for receiving; the encrypt and
 * decrypt calls advance them, and a bare Nxz1Pair plays the other end. The numbers are plain
 * integers here, as no socket is opened. Further tests cover the key expansion, the version, peer
 * and auxiliary data, the log output and the separation of environments. The state outlives the
 * calls that create it, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nxcrypto/nxcomcrypt.h"
#include "nxcrypto/nxz1.h"
#include "nxu/error.h"
#include "nxu/nxd_env.h"

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char kKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};

class CommCrypt : public ::testing::Test {
protected:
    void TearDown() override { nxcomm_cleanup(); }
};

TEST_F(CommCrypt, WithoutPairBytesPassUnchanged) {
    Bytes data = {1, 2, 3, 4, 5}, before = data;
    nxcomm_encrypt_inplace(41, data.data(), 5);
    EXPECT_EQ(data, before);
    int len = 5;
    EXPECT_EQ(comm_decrypt_buf(41, data.data(), &len), 1);
    EXPECT_EQ(data, before);
    EXPECT_EQ(nxcomm_encrypt_buf(41, data.data(), &len), data.data());
    EXPECT_EQ(nxcomm_has_crypto(41), 0);
}

// The client's connection against a server-side pair made from the same key.
TEST_F(CommCrypt, ClientTalksToServerSideBothWays) {
    ASSERT_EQ(nxcomm_setcrypto(7, kKey, 1), 0);
    EXPECT_EQ(nxcomm_has_crypto(7), 1);
    Nxz1Pair server;
    // Role 0 is the counterpart of the client's 1: state[0] undoes what the client sends, and
    // state[1] produces what the client receives.
    nxz1_pair_init(&server, kKey, 0);

    // Both ends must keep their place inside a 12-byte keystream block between messages: after 5
    // and 20 bytes, the third message starts at offset 1 of a block.
    for (int n : {5, 20, 1, 12, 33}) {
        Bytes msg(static_cast<size_t>(n)), wire;
        for (int i = 0; i < n; ++i)
            msg[size_t(i)] = uint8_t(i * 3 + n);
        wire = msg;
        nxcomm_encrypt_inplace(7, wire.data(), n);
        EXPECT_NE(wire, msg);
        nxz1_state_run(&server.state[0], wire.data(), n);
        EXPECT_EQ(wire, msg);

        wire = msg;
        nxz1_state_run(&server.state[1], wire.data(), n);
        int len = n;
        EXPECT_EQ(comm_decrypt_buf(7, wire.data(), &len), 1);
        EXPECT_EQ(wire, msg);
    }
    // The copying form continues the same send stream.
    Bytes msg = {10, 20, 30, 40, 50, 60, 70};
    int len = 7;
    const unsigned char *out = nxcomm_encrypt_buf(7, msg.data(), &len);
    // With a key set, the result lies in separate storage and msg keeps the plaintext, which the
    // last check needs. Without a key, the caller's own pointer comes back.
    ASSERT_NE(out, msg.data());
    Bytes wire(out, out + 7);
    nxz1_state_run(&server.state[0], wire.data(), 7);
    EXPECT_EQ(wire, msg);
}

TEST_F(CommCrypt, ConnectionsAreIndependentAndPairCanBeRemoved) {
    ASSERT_EQ(nxcomm_setcrypto(1, kKey, 1), 0);
    // Encrypting zero bytes yields the keystream itself, so two runs can be compared directly.
    Bytes a(10, 0), b(10, 0);
    nxcomm_encrypt_inplace(1, a.data(), 10);
    nxcomm_encrypt_inplace(2, b.data(), 10);
    EXPECT_NE(a, Bytes(10, 0));
    EXPECT_EQ(b, Bytes(10, 0));

    ASSERT_EQ(nxcomm_setcrypto(1, nullptr, 1), 0);
    EXPECT_EQ(nxcomm_has_crypto(1), 0);
    Bytes c(10, 0);
    nxcomm_encrypt_inplace(1, c.data(), 10);
    EXPECT_EQ(c, Bytes(10, 0));

    // Setting a key again restarts the streams from that key.
    ASSERT_EQ(nxcomm_setcrypto(1, kKey, 1), 0);
    // c is still all zero from the pass without a key, so it now receives the stream from its
    // first byte, just as a did.
    nxcomm_encrypt_inplace(1, c.data(), 10);
    EXPECT_EQ(c, a);
}

TEST_F(CommCrypt, MakeKeyRepeatsSessionKey) {
    NxKeyRecord k{};
    k.klen = 6;
    const unsigned char six[6] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5};
    std::memcpy(k.k_key, six, 6);
    const unsigned char *key = nxcomm_make_key(&k);
    ASSERT_NE(key, nullptr);
    // The six bytes wrap round: key[6] is 0xa0 again, and key[15] is six[15 % 6], which is 0xa3.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(key[i], six[i % 6]) << i;
    // With no key bytes there is nothing to repeat, and the result is null.
    k.klen = 0;
    EXPECT_EQ(nxcomm_make_key(&k), nullptr);
}

TEST_F(CommCrypt, VersionPeerAndAuxiliaryRecord) {
    EXPECT_EQ(nxcomm_getversion(3), 0x41000000u);
    nxcomm_setversion(3, 0x52000000u);
    EXPECT_EQ(nxcomm_getversion(3), 0x52000000u);

    // The connection takes over the peer, so it has to come from malloc and the test must not free
    // it.
    void *peer = std::malloc(8);
    EXPECT_EQ(nxcomm_setpeer(3, peer), 0);
    EXPECT_EQ(nxcomm_getpeer(3), peer);
    EXPECT_EQ(nxcomm_setpeer(3, std::malloc(4)), 0);  // the old one is freed (ASan checks)

    unsigned char rec[NXCOMM_ACONN_SIZE];
    // Each byte holds its own index, so the checks on bytes 0 and 27 show both that the copy is
    // unaffected by later writes and that it reaches that far.
    for (int i = 0; i < NXCOMM_ACONN_SIZE; ++i)
        rec[i] = uint8_t(i);
    ASSERT_EQ(nxcomm_set_aconn(3, rec), 0);
    rec[0] = 99;  // a copy is kept
    const unsigned char *held = static_cast<const unsigned char *>(nxcomm_get_aconn(3));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held[0], 0);
    EXPECT_EQ(held[27], 27);
    ASSERT_EQ(nxcomm_set_aconn(3, nullptr), 0);
    EXPECT_EQ(nxcomm_get_aconn(3), nullptr);

    nxcomm_remove(3);
    EXPECT_EQ(nxcomm_getversion(3), 0x41000000u);
}

// The debug log names connections, lengths and addresses, never key bytes.
TEST_F(CommCrypt, DebugLogCarriesNoKeyBytes) {
    char path[] = "/tmp/nxcommlogXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed from mkstemp; the log opens the path itself.
    close(fd);
    ASSERT_EQ(error_log_open_path(path), 1);
    ASSERT_EQ(nxcomm_setcrypto(12, kKey, 1), 0);
    Bytes data(30, 0x77);
    nxcomm_encrypt_inplace(12, data.data(), 30);
    int len = 30;
    comm_decrypt_buf(12, data.data(), &len);
    nxcomm_setcrypto(12, nullptr, 1);
    // The log is closed before the file is read, so that its contents are complete.
    error_log_close();

    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string log = ss.str();
    unlink(path);
    EXPECT_NE(log.find("nxcomm_setcrypto: created cpair"), std::string::npos);
    EXPECT_NE(log.find("nxcomm_encrypt_inplace: fd = 12"), std::string::npos);
    EXPECT_NE(log.find("comm_decrypt_buf: fd = 12"), std::string::npos);
    EXPECT_NE(log.find("nxcomm_setcrypto: deleting cpair"), std::string::npos);
    // Neither the key as hex (any case, any spacing) nor as raw bytes.
    std::string hex, hex_spaced, raw(reinterpret_cast<const char *>(kKey), 16);
    char b[4];
    for (unsigned char c : kKey) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
        hex_spaced += std::string(b) + " ";
    }
    std::string lower = log;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The first six key bytes are enough to search for: 12 hex digits, or 18 characters with a
    // space after each pair. A dump of only part of the key is therefore found too.
    EXPECT_EQ(lower.find(hex.substr(0, 12)), std::string::npos);
    EXPECT_EQ(lower.find(hex_spaced.substr(0, 18)), std::string::npos);
    EXPECT_EQ(log.find(raw.substr(0, 6)), std::string::npos);
}

// Records belong to their environment; destroying one frees its table.
TEST_F(CommCrypt, RecordsLiveInTheirEnvironment) {
    nxd_env *env = nxd_env_init();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->crypto, nullptr);
    // The first record creates the environment's table; until then the pointer is null.
    EXPECT_EQ(nxcomm_setversion_env(env, 5, 0x43000000u), 0);
    EXPECT_NE(env->crypto, nullptr);
    EXPECT_EQ(nxcomm_setpeer_env(env, 5, std::malloc(16)), 0);
    EXPECT_EQ(nxcomm_getversion(5), 0x41000000u);  // the default environment's record
    do_nxd_env_destroy(env);                        // frees the table and the peer (ASan checks)
}

}  // namespace

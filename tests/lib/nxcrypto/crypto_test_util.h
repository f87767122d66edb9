// Byte helpers shared by the crypto tests.
#pragma once

#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline std::string hex(const unsigned char *p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

inline Bytes from_hex(const std::string &h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// The same bytes for the same seed, so that a failure can be replayed.
inline Bytes random_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &c : b)
        c = static_cast<unsigned char>(rng());
    return b;
}

// OpenSSL's digest of the data, the reference the system's own digests are checked against.
inline Bytes evp_digest(const char *name, const Bytes &data)
{
    EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md)
        return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
    EVP_MD_free(md);
    return Bytes(out, out + n);
}

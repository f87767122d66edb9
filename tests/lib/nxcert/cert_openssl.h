// OpenSSL-made keys, certificates and requests for the certificate tests,
// and OpenSSL's own reading of them to compare against.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

namespace certtest {

struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

// One RSA key per size for the whole run: generation is the slow part.
inline EVP_PKEY *rsa_key(int bits, int which = 0)
{
    // Keys of one size are numbered in the order made; asking for number
    // `which` makes the ones before it too, so the same (bits, which) gives the
    // same key whichever test runs first, also when CTest runs a test alone.
    static std::vector<std::pair<int, Pkey>> keys;
    for (;;) {
        int seen = 0;
        for (auto &k : keys)
            if (k.first == bits && seen++ == which)
                return k.second.get();
        keys.emplace_back(bits, Pkey(EVP_RSA_gen(static_cast<unsigned>(bits))));
    }
}

struct Entry {
    const char *field;  // "CN", "O", ...
    int type;           // V_ASN1_PRINTABLESTRING, V_ASN1_T61STRING, V_ASN1_IA5STRING, V_ASN1_UTF8STRING
    std::string value;
    int set = 0;        // 0: a new relative name; -1: joins the previous one
};

inline X509_NAME *make_name(const std::vector<Entry> &entries)
{
    X509_NAME *n = X509_NAME_new();
    for (const Entry &e : entries)
        X509_NAME_add_entry_by_txt(n, e.field, e.type, reinterpret_cast<const unsigned char *>(e.value.data()),
                                   static_cast<int>(e.value.size()), -1, e.set);
    return n;
}

struct CertSpec {
    long version = 2;  // encoded value: 2 is v3
    long serial = 0x1234;
    std::vector<Entry> subject;
    std::vector<Entry> issuer;  // empty: self-issued
    long notBeforeOffset = -3600;
    long notAfterOffset = 86400L * 365;
    std::string san;            // e.g. "email:a@b.c,DNS:x.y,IP:10.0.0.1"
    bool sanCritical = false;
    bool extraExtensions = true;  // basic constraints and key identifiers
    const EVP_MD *md = EVP_sha1();
    EVP_PKEY *key = nullptr;       // subject key
    EVP_PKEY *signer = nullptr;    // null: self-signed
};

inline Cert make_cert(const CertSpec &s)
{
    X509 *x = X509_new();
    X509_set_version(x, s.version);
    ASN1_INTEGER_set(X509_get_serialNumber(x), s.serial);
    X509_NAME *subj = make_name(s.subject);
    X509_NAME *iss = make_name(s.issuer.empty() ? s.subject : s.issuer);
    X509_set_subject_name(x, subj);
    X509_set_issuer_name(x, iss);
    X509_NAME_free(subj);
    X509_NAME_free(iss);
    X509_gmtime_adj(X509_getm_notBefore(x), s.notBeforeOffset);
    X509_gmtime_adj(X509_getm_notAfter(x), s.notAfterOffset);
    X509_set_pubkey(x, s.key);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    auto add = [&](int nid, const std::string &value) {
        X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    };
    if (s.version >= 2 && s.extraExtensions) {
        add(NID_basic_constraints, "critical,CA:TRUE");
        add(NID_subject_key_identifier, "hash");
    }
    if (!s.san.empty())
        add(NID_subject_alt_name, (s.sanCritical ? "critical," : "") + s.san);
    if (s.version >= 2 && s.extraExtensions)
        add(NID_key_usage, "digitalSignature,keyCertSign");
    X509_sign(x, s.signer ? s.signer : s.key, s.md);
    return Cert(x);
}

inline std::vector<unsigned char> der_of(X509 *x)
{
    unsigned char *p = nullptr;
    int n = i2d_X509(x, &p);
    std::vector<unsigned char> out(p, p + (n > 0 ? n : 0));
    OPENSSL_free(p);
    return out;
}

inline Cert cert_from_der(const unsigned char *p, int n)
{
    return Cert(d2i_X509(nullptr, &p, n));
}

// OpenSSL's one-line text of a name in the comma form with the most specific part first.
inline std::string openssl_name_text(const X509_NAME *n)
{
    BIO *b = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(b, n, 0, XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_DN_REV);
    char *data = nullptr;
    long len = BIO_get_mem_data(b, &data);
    std::string s(data, static_cast<size_t>(len));
    BIO_free(b);
    return s;
}

using NameFields = std::vector<std::vector<std::pair<std::string, std::string>>>;

// OpenSSL's reading of a name: per relative name, (dotted type, value) in DER order.
inline NameFields openssl_name_fields(const X509_NAME *n)
{
    NameFields out;
    int last = -1;
    for (int i = 0; i < X509_NAME_entry_count(n); ++i) {
        const X509_NAME_ENTRY *e = X509_NAME_get_entry(n, i);
        if (X509_NAME_ENTRY_set(e) != last) {
            out.emplace_back();
            last = X509_NAME_ENTRY_set(e);
        }
        char type[128];
        OBJ_obj2txt(type, sizeof type, X509_NAME_ENTRY_get_object(e), 1);
        const ASN1_STRING *v = X509_NAME_ENTRY_get_data(e);
        out.back().emplace_back(type, std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(v)),
                                                  static_cast<size_t>(ASN1_STRING_length(v))));
    }
    return out;
}

inline std::vector<unsigned char> hex_bytes(const BIGNUM *bn)
{
    std::vector<unsigned char> v(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, v.data());
    return v;
}

} // namespace certtest

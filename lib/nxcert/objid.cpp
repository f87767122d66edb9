#include "nxcert/objid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "nxcert/der.h"
#include "nxu/error.h"

namespace {

struct ObjIdHash {
    size_t operator()(const ObjId &id) const
    {
        uint32_t h = 0;
        for (int i = 0; i < id.Count(); ++i) {
            const Bigint &c = id.Component(i);
            h = (c.IsBig() ? 0u : c.Value()) + ((h >> 23) ^ (h << 8));
        }
        return h;
    }
};

struct NameTable {
    ObjId known[static_cast<int>(Oid::Count)];
    std::unordered_map<ObjId, const char *, ObjIdHash> names{64};

    void Add(Oid which, const char *name, std::initializer_list<unsigned> parts)
    {
        ObjId &id = known[static_cast<int>(which)];
        for (unsigned p : parts)
            id.Append(Bigint(p));
        names.emplace(id, name);
    }

    NameTable()
    {
        Add(Oid::BadOid, "Bad OID", {});
        Add(Oid::CommonName, "Common Name", {2, 5, 4, 3});
        Add(Oid::SurName, "Sur Name", {2, 5, 4, 4});
        Add(Oid::SerialNumber, "Serial Number", {2, 5, 4, 5});
        Add(Oid::CountryName, "Country Name", {2, 5, 4, 6});
        Add(Oid::LocalityName, "Locality Name", {2, 5, 4, 7});
        Add(Oid::StateName, "State Name", {2, 5, 4, 8});
        Add(Oid::StreetAddress, "Street Address", {2, 5, 4, 9});
        Add(Oid::OrganizationName, "Organization Name", {2, 5, 4, 10});
        Add(Oid::OrganizationUnit, "Organization Unit", {2, 5, 4, 11});
        Add(Oid::Title, "Title", {2, 5, 4, 12});
        Add(Oid::Rsa, "RSA", {2, 5, 8, 1, 1});
        Add(Oid::SqModN, "sqMod n", {2, 5, 8, 2, 1});
        Add(Oid::SqModNWithRsa, "sqMod n With RSA", {2, 5, 8, 3, 1});
        Add(Oid::Md2, "MD2", {1, 2, 840, 113549, 2, 2});
        Add(Oid::Md5, "MD5", {1, 2, 840, 113549, 2, 5});
        Add(Oid::Sha, "SHA", {1, 3, 14, 3, 2, 18});
        Add(Oid::Sha1, "SHA1", {1, 3, 14, 3, 2, 26});
        Add(Oid::RsaEncryption, "RSA Encryption", {1, 2, 840, 113549, 1, 1, 1});
        Add(Oid::DesEcb, "DES ECB", {1, 3, 14, 3, 2, 6});
        Add(Oid::DesCbc, "DES CBC", {1, 3, 14, 3, 2, 7});
        Add(Oid::Dsa, "DSA", {1, 3, 14, 3, 2, 12});
        Add(Oid::DsaWithSha, "DSA With SHA", {1, 3, 14, 3, 2, 13});
        Add(Oid::DsaCommon, "DSA Common", {1, 3, 14, 3, 2, 20});
        Add(Oid::DsaCommonWithSha, "DSA Common With SHA", {1, 3, 14, 3, 2, 21});
        Add(Oid::RsaWithMd2, "RSA with MD2", {1, 2, 840, 113549, 1, 1, 2});
        Add(Oid::RsaWithMd5, "RSA with MD5", {1, 2, 840, 113549, 1, 1, 4});
        Add(Oid::RsaWithSha1, "RSA with SHA1", {1, 2, 840, 113549, 1, 1, 5});
        Add(Oid::RsaWithSha1Oiw, "RSA with SHA1", {1, 3, 14, 3, 2, 29});
        Add(Oid::DsaWithSha1, "DSA with SHA1", {1, 2, 840, 10040, 4, 3});
        Add(Oid::Pkcs3, "PKCS#3", {1, 2, 840, 113549, 1, 3});
        Add(Oid::DhKeyAgreement, "DH Key Agreement", {1, 2, 840, 113549, 1, 3, 1});
        Add(Oid::PbeMd2DesCbc, "PBE with MD2 and DES CBC", {1, 2, 840, 113549, 1, 5, 1});
        Add(Oid::PbeMd5DesCbc, "PBE with MD5 and DES CBC", {1, 2, 840, 113549, 1, 5, 3});
        Add(Oid::IpAddress, "IP Address", {1, 3, 6, 1, 4, 1, 42, 2, 11, 2, 1});
        Add(Oid::CertExtension, "Certificate Extension", {2, 5, 29});
        Add(Oid::AuthorityKeyId, "Authority Key Identifier", {2, 5, 29, 1});
        Add(Oid::KeyAttributes, "Key Attributes", {2, 5, 29, 2});
        Add(Oid::BasicConstraints, "Basic Constraints", {2, 5, 29, 10});
        Add(Oid::SubjectAltName, "Subject Alternate Name", {2, 5, 29, 17});
        Add(Oid::IssuerAltName, "Issuer Alternate Name", {2, 5, 29, 18});
        Add(Oid::CrlDistribution, "CRL Distribution Points", {2, 5, 29, 25});
        Add(Oid::FortezzaDsaWithSha, "Fortezza DSA with SHA", {2, 16, 840, 1, 101, 2, 1, 1, 19});
        Add(Oid::FortezzaKeaAndDsa, "Fortezza KEA and DSA", {2, 16, 840, 1, 101, 2, 1, 1, 20});
    }
};

// Built on first use and only read afterwards.
const NameTable &table()
{
    static const NameTable t;
    return t;
}

bool is_one_of(const ObjId &id, std::initializer_list<Oid> set)
{
    for (Oid o : set)
        if (id == KnownOid(o))
            return true;
    return false;
}

// A sub-identifier longer than this (140 bits) is no identifier anyone issues;
// refusing it keeps decoding linear.
constexpr int kMaxSubIdOctets = 20;

// Base-128 digits to a canonical Bigint.
Bigint subid_value(const unsigned char *p, int n)
{
    unsigned char bytes[kMaxSubIdOctets];
    int len = (7 * n + 7) / 8;
    memset(bytes, 0, sizeof bytes);
    // Shift each 7-bit group into the big-endian magnitude.
    for (int i = 0; i < n; ++i) {
        unsigned carry = p[i] & 0x7F;
        for (int k = len - 1; k >= 0; --k) {
            unsigned v = static_cast<unsigned>(bytes[k]) << 7 | carry;
            bytes[k] = static_cast<unsigned char>(v);
            carry = v >> 8;
        }
    }
    return Bigint(bytes, len);
}

// X - k for the first sub-identifier, also when it is a large value.
Bigint minus(const Bigint &x, unsigned k)
{
    if (!x.IsBig())
        return Bigint(x.Value() - k);
    Bstream b = x.RawBytes();
    std::vector<unsigned char> m(b.Data(), b.Data() + b.Length());
    unsigned borrow = k;
    for (size_t i = m.size(); i-- > 0 && borrow;) {
        int v = static_cast<int>(m[i]) - static_cast<int>(borrow & 0xFF);
        borrow >>= 8;
        if (v < 0) {
            v += 256;
            ++borrow;
        }
        m[i] = static_cast<unsigned char>(v);
    }
    return Bigint(m.data(), static_cast<int>(m.size()));
}

// X + k for a large second arc under 2.
Bigint plus(const Bigint &x, unsigned k)
{
    Bstream b = x.ToBytes();
    std::vector<unsigned char> m(1, 0);
    m.insert(m.end(), b.Data(), b.Data() + b.Length());
    unsigned carry = k;
    for (size_t i = m.size(); i-- > 0 && carry;) {
        unsigned v = m[i] + (carry & 0xFF);
        carry = (carry >> 8) + (v >> 8);
        m[i] = static_cast<unsigned char>(v);
    }
    return Bigint(m.data(), static_cast<int>(m.size()));
}

void append_base128(Bstream &out, const Bigint &value)
{
    Bstream mag = value.ToBytes();
    int bits = mag.Length() * 8;
    // Least significant group first, then reversed.
    std::vector<unsigned char> tmp;
    const unsigned char *p = mag.Data();
    for (int bit = 0; bit < bits; bit += 7) {
        unsigned g = 0;
        for (int j = 0; j < 7 && bit + j < bits; ++j) {
            int pos = bit + j;
            int byte = mag.Length() - 1 - pos / 8;
            if (p[byte] >> (pos % 8) & 1)
                g |= 1u << j;
        }
        tmp.push_back(static_cast<unsigned char>(g));
    }
    while (tmp.size() > 1 && tmp.back() == 0)
        tmp.pop_back();
    if (tmp.empty())
        tmp.push_back(0);
    for (size_t i = tmp.size(); i-- > 0;)
        out.AppendByte(static_cast<unsigned char>(tmp[i] | (i ? 0x80 : 0)));
}

} // namespace

const ObjId &KnownOid(Oid which)
{
    return table().known[static_cast<int>(which)];
}

void ObjId::ObjID(const char *dotted)
{
    const char *p = dotted ? dotted : "";
    while (*p >= '0' && *p <= '9') {
        char *end = nullptr;
        errno = 0;
        unsigned long v = strtoul(p, &end, 10);
        if (errno == ERANGE || v > 0xFFFFFFFFul)
            break;  // reported below as a parse error at this component
        Append(Bigint(static_cast<unsigned>(v)));
        p = end;
        if (*p == '.')
            ++p;
    }
    if (*p != '\0') {
        if (error_log_verbose)
            error_log_print(0, 0, "ObjId::ObjID - parse error %s", p);
        Clear();
    }
}

String ObjId::ToDotted() const
{
    String out("");
    for (size_t i = 0; i < components_.size(); ++i) {
        if (i)
            out += String(".");
        out += components_[i].ToDecString();
    }
    return out;
}

String ObjId::ToName() const
{
    const auto &names = table().names;
    auto it = names.find(*this);
    if (it != names.end())
        return String(it->second);
    return ToDotted();
}

void ObjId::Print() const
{
    printf("%s\n", ToName().Data());
}

void ObjId::PrintDotted() const
{
    printf("%s", ToDotted().Data());
}

bool IsRsaAlgorithm(const ObjId &id)
{
    return is_one_of(id, {Oid::Rsa, Oid::RsaEncryption, Oid::RsaWithMd2, Oid::RsaWithMd5, Oid::RsaWithSha1,
                          Oid::RsaWithSha1Oiw});
}

bool IsDsaAlgorithm(const ObjId &id)
{
    return is_one_of(id, {Oid::Dsa, Oid::DsaWithSha});
}

bool IsDhAlgorithm(const ObjId &id)
{
    return is_one_of(id, {Oid::DhKeyAgreement, Oid::Pkcs3});
}

bool IsFortezzaAlgorithm(const ObjId &id)
{
    return is_one_of(id, {Oid::FortezzaDsaWithSha, Oid::FortezzaKeaAndDsa});
}

Bstream asn1_der_encode_objid(const ObjId &id)
{
    Bstream content;
    if (id.Count() >= 2) {
        const Bigint &a = id.Component(0);
        const Bigint &b = id.Component(1);
        uint64_t sum = static_cast<uint64_t>(a.Value()) * 40 + b.Value();
        if (!a.IsBig() && !b.IsBig() && sum <= 0xFFFFFFFFu)
            append_base128(content, Bigint(static_cast<unsigned>(sum)));
        else
            append_base128(content, plus(b, a.IsBig() ? 80 : a.Value() * 40));
        for (int i = 2; i < id.Count(); ++i)
            append_base128(content, id.Component(i));
    }
    Bstream out;
    Bstream len = asn1_der_encode_length(content.Length());
    out.AppendByte(0x06);
    out += len;
    out += content;
    return out;
}

int asn1_der_decode_objid(Bstream &in, ObjId &id)
{
    int length = 0;
    int rc = asn1_der_decode_header(in, 0x06, length);
    if (rc < 0)
        return rc;
    const unsigned char *p = in.Data();
    ObjId out = id;
    bool first = true;
    int i = 0;
    while (i < length) {
        if (p[i] == 0x80)
            return ASN1_DER_BAD_SUBID;
        int start = i;
        while (i < length && (p[i] & 0x80))
            ++i;
        if (i >= length || i - start + 1 > kMaxSubIdOctets)
            return ASN1_DER_BAD_SUBID;
        ++i;
        Bigint x = subid_value(p + start, i - start);
        if (first) {
            first = false;
            if (!x.IsBig() && x.Value() < 40) {
                out.Append(Bigint(0u));
                out.Append(x);
            } else if (!x.IsBig() && x.Value() < 80) {
                out.Append(Bigint(1u));
                out.Append(minus(x, 40));
            } else {
                out.Append(Bigint(2u));
                out.Append(minus(x, 80));
            }
        } else {
            out.Append(x);
        }
    }
    in.Skip(length);
    id = out;
    return 0;
}

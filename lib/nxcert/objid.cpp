/*
 * Holds object identifiers as lists of components and converts them to and from dotted text,
 * display names and DER. Constructing an identifier with a name also enters it in a process-wide
 * table, and the built-in set is entered first so that its names win. That set is made on first
 * use, through KnownOid, ToName or a named construction, which lets static objects elsewhere rely
 * on it. In DER the first two components share one number, so the encoder folds them and the
 * decoder splits them, with octet-wise arithmetic for values too large for an unsigned int.
 */
#include "nxcert/objid.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "nxcert/der.h"
#include "nxu/error.h"

namespace {

// Equal identifiers give equal hashes. A large component counts as 0, so identifiers that differ
// only there share a hash and are told apart by operator==. For 2.5.4 the hash goes 2, then 5 +
// 512 = 517, then 4 + 132352 = 132356.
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

// Display names by identifier. Made by the first registration, never freed:
// identifiers registered by static objects of any file stay named to the end.
using NameTable = std::unordered_map<ObjId, std::string, ObjIdHash>;

NameTable &names()
{
    static NameTable *t = new NameTable(64);
    return *t;
}

// Set while the built-in identifiers register themselves.
bool g_registeringBuiltins = false;

// Each assignment below does two jobs: it fills the slot that KnownOid returns and registers the
// display name. A new Oid value needs its own line here, or its slot stays the empty identifier
// and equals BadOid.
struct Builtins {
    ObjId known[static_cast<int>(Oid::Count)];

    Builtins()
    {
        // The named constructor calls builtins() unless this flag is set. Without the flag, the
        // first line below would re-enter the initialisation of the static object still being
        // built.
        g_registeringBuiltins = true;
        auto &k = known;
        auto at = [&k](Oid which) -> ObjId & { return k[static_cast<int>(which)]; };
        at(Oid::BadOid) = ObjId("Bad OID", 0);
        // The number after the name must equal the count of components that follow, here 4 for
        // 2.5.4.3. The constructor reads exactly that many variadic arguments and cannot detect a
        // mismatch.
        at(Oid::CommonName) = ObjId("Common Name", 4, 2, 5, 4, 3);
        at(Oid::SurName) = ObjId("Sur Name", 4, 2, 5, 4, 4);
        at(Oid::SerialNumber) = ObjId("Serial Number", 4, 2, 5, 4, 5);
        at(Oid::CountryName) = ObjId("Country Name", 4, 2, 5, 4, 6);
        at(Oid::LocalityName) = ObjId("Locality Name", 4, 2, 5, 4, 7);
        at(Oid::StateName) = ObjId("State Name", 4, 2, 5, 4, 8);
        at(Oid::StreetAddress) = ObjId("Street Address", 4, 2, 5, 4, 9);
        at(Oid::OrganizationName) = ObjId("Organization Name", 4, 2, 5, 4, 10);
        at(Oid::OrganizationUnit) = ObjId("Organization Unit", 4, 2, 5, 4, 11);
        at(Oid::Title) = ObjId("Title", 4, 2, 5, 4, 12);
        at(Oid::Rsa) = ObjId("RSA", 5, 2, 5, 8, 1, 1);
        at(Oid::SqModN) = ObjId("sqMod n", 5, 2, 5, 8, 2, 1);
        at(Oid::SqModNWithRsa) = ObjId("sqMod n With RSA", 5, 2, 5, 8, 3, 1);
        at(Oid::Md2) = ObjId("MD2", 6, 1, 2, 840, 113549, 2, 2);
        at(Oid::Md5) = ObjId("MD5", 6, 1, 2, 840, 113549, 2, 5);
        at(Oid::Sha) = ObjId("SHA", 6, 1, 3, 14, 3, 2, 18);
        at(Oid::Sha1) = ObjId("SHA1", 6, 1, 3, 14, 3, 2, 26);
        at(Oid::RsaEncryption) = ObjId("RSA Encryption", 7, 1, 2, 840, 113549, 1, 1, 1);
        at(Oid::DesEcb) = ObjId("DES ECB", 6, 1, 3, 14, 3, 2, 6);
        at(Oid::DesCbc) = ObjId("DES CBC", 6, 1, 3, 14, 3, 2, 7);
        at(Oid::Dsa) = ObjId("DSA", 6, 1, 3, 14, 3, 2, 12);
        at(Oid::DsaWithSha) = ObjId("DSA With SHA", 6, 1, 3, 14, 3, 2, 13);
        at(Oid::DsaCommon) = ObjId("DSA Common", 6, 1, 3, 14, 3, 2, 20);
        at(Oid::DsaCommonWithSha) = ObjId("DSA Common With SHA", 6, 1, 3, 14, 3, 2, 21);
        at(Oid::RsaWithMd2) = ObjId("RSA with MD2", 7, 1, 2, 840, 113549, 1, 1, 2);
        at(Oid::RsaWithMd5) = ObjId("RSA with MD5", 7, 1, 2, 840, 113549, 1, 1, 4);
        at(Oid::RsaWithSha1) = ObjId("RSA with SHA1", 7, 1, 2, 840, 113549, 1, 1, 5);
        at(Oid::RsaWithSha1Oiw) = ObjId("RSA with SHA1", 6, 1, 3, 14, 3, 2, 29);
        at(Oid::DsaWithSha1) = ObjId("DSA with SHA1", 6, 1, 2, 840, 10040, 4, 3);
        at(Oid::Pkcs3) = ObjId("PKCS#3", 6, 1, 2, 840, 113549, 1, 3);
        at(Oid::DhKeyAgreement) = ObjId("DH Key Agreement", 7, 1, 2, 840, 113549, 1, 3, 1);
        at(Oid::PbeMd2DesCbc) = ObjId("PBE with MD2 and DES CBC", 7, 1, 2, 840, 113549, 1, 5, 1);
        at(Oid::PbeMd5DesCbc) = ObjId("PBE with MD5 and DES CBC", 7, 1, 2, 840, 113549, 1, 5, 3);
        at(Oid::IpAddress) = ObjId("IP Address", 11, 1, 3, 6, 1, 4, 1, 42, 2, 11, 2, 1);
        at(Oid::CertExtension) = ObjId("Certificate Extension", 3, 2, 5, 29);
        at(Oid::AuthorityKeyId) = ObjId("Authority Key Identifier", 4, 2, 5, 29, 1);
        at(Oid::KeyAttributes) = ObjId("Key Attributes", 4, 2, 5, 29, 2);
        at(Oid::BasicConstraints) = ObjId("Basic Constraints", 4, 2, 5, 29, 10);
        at(Oid::SubjectAltName) = ObjId("Subject Alternate Name", 4, 2, 5, 29, 17);
        at(Oid::IssuerAltName) = ObjId("Issuer Alternate Name", 4, 2, 5, 29, 18);
        at(Oid::CrlDistribution) = ObjId("CRL Distribution Points", 4, 2, 5, 29, 25);
        at(Oid::FortezzaDsaWithSha) = ObjId("Fortezza DSA with SHA", 9, 2, 16, 840, 1, 101, 2, 1, 1, 19);
        at(Oid::FortezzaKeaAndDsa) = ObjId("Fortezza KEA and DSA", 9, 2, 16, 840, 1, 101, 2, 1, 1, 20);
        g_registeringBuiltins = false;
    }
};

// The built-in identifiers, registered before anything else is looked up or
// registered, so that a caller's registration never comes first.
const Builtins &builtins()
{
    // A function-local static is built once, on the first call, so it is ready even when a static
    // constructor in another source file asks first.
    static const Builtins b;
    return b;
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
    // The caller has already limited n to kMaxSubIdOctets, so the widest case needs (7 * 20 + 7) /
    // 8 = 18 octets and fits.
    unsigned char bytes[kMaxSubIdOctets];
    int len = (7 * n + 7) / 8;
    memset(bytes, 0, sizeof bytes);
    // Shift each 7-bit group into the big-endian magnitude.
    for (int i = 0; i < n; ++i) {
        // Multiplies the number so far by 128 and adds the next group. For 86 48 the buffer goes
        // from 00 06 to 03 48, which is 6 * 128 + 72 = 840. The carry stays below 128, so it never
        // overlaps the shifted octet.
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
    // Subtracts from the last octet upwards and stops once nothing is left to borrow. Octets 01 00
    // 00 00 20 less 80 become 00 FF FF FF D0.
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
    // The leading zero octet gives a final carry somewhere to go: FF FF FF FF plus 80 becomes 01
    // 00 00 00 4F.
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

// Cuts the magnitude into 7-bit groups from its low end. For 840, octets 03 48, the groups are 48,
// 06 and 00; the empty top group is dropped and the rest is written as 86 48.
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
    // DER wants the shortest form, and asn1_der_decode_objid refuses a sub-identifier that starts
    // with 0x80. One group is kept so that zero still gets its single octet.
    while (tmp.size() > 1 && tmp.back() == 0)
        tmp.pop_back();
    if (tmp.empty())
        tmp.push_back(0);
    // Every octet except the last carries the high bit, which tells a reader that more follow.
    for (size_t i = tmp.size(); i-- > 0;)
        out.AppendByte(static_cast<unsigned char>(tmp[i] | (i ? 0x80 : 0)));
}

} // namespace

// The value indexes the array directly, so it must be a real identifier and not Oid::Count.
const ObjId &KnownOid(Oid which)
{
    return builtins().known[static_cast<int>(which)];
}

ObjId::ObjId(const char *name, int count, ...)
{
    va_list ap;
    va_start(ap, count);
    // Callers pass plain int literals; reading them as unsigned is allowed as long as the value
    // fits both types.
    for (int i = 0; i < count; ++i)
        Append(Bigint(va_arg(ap, unsigned)));
    va_end(ap);
    // Completes the built-in registrations before this one, because emplace leaves an existing
    // entry alone and the first name stays.
    if (!g_registeringBuiltins)
        builtins();
    // The first registration of a value keeps its name.
    names().emplace(*this, name ? name : "");
}

// Components are added to those already held, but a parse error clears them all, earlier ones
// included. Null counts as empty text and is no error.
void ObjId::ObjID(const char *dotted)
{
    const char *p = dotted ? dotted : "";
    while (*p >= '0' && *p <= '9') {
        char *end = nullptr;
        // strtoul sets errno on overflow but does not reset it on success. The second test is
        // needed where unsigned long has 64 bits: 4294967296 parses there without ERANGE yet does
        // not fit a component.
        errno = 0;
        unsigned long v = strtoul(p, &end, 10);
        if (errno == ERANGE || v > 0xFFFFFFFFul)
            break;  // reported below as a parse error at this component
        Append(Bigint(static_cast<unsigned>(v)));
        p = end;
        if (*p == '.')
            ++p;
    }
    // Whatever stopped the loop before the end of the text is an error: "2.5.x" stops at the x and
    // leaves the identifier empty.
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
    // Fills the table first, so a lookup made before any other use still finds the built-in names.
    builtins();
    const NameTable &table = names();
    auto it = table.find(*this);
    if (it != table.end())
        return String(it->second.c_str());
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

// Covers the key identifiers and the signature identifiers alike, so a match does not tell which
// of the two it was.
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
    // Works on a copy, so a malformed encoding leaves id as it was. The header has been consumed
    // by then, while the content is skipped only on success.
    ObjId out = id;
    bool first = true;
    int i = 0;
    while (i < length) {
        // A leading 0x80 is a zero group with more to follow, which the shortest form does not
        // allow.
        if (p[i] == 0x80)
            return ASN1_DER_BAD_SUBID;
        int start = i;
        while (i < length && (p[i] & 0x80))
            ++i;
        // Stops on content that ends while the high bit still promises another octet, and on a run
        // too long for the fixed buffer in subid_value.
        if (i >= length || i - start + 1 > kMaxSubIdOctets)
            return ASN1_DER_BAD_SUBID;
        ++i;
        Bigint x = subid_value(p + start, i - start);
        if (first) {
            first = false;
            // Undoes the folding of the first two components: 42 is at least 40 and below 80, so
            // it gives 1.2, while 85 gives 2.5. From 80 upwards the first component is 2, however
            // large the number is.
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

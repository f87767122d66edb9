// OBJECT IDENTIFIER values, their display names and their DER form.
#pragma once

#include <vector>

#include "nxcert/bigint.h"
#include "nxcert/bstream.h"

class ObjId {
public:
    ObjId() = default;
    // Parses dotted text; a text that is not digits and dots leaves it empty.
    explicit ObjId(const char *dotted) { ObjID(dotted); }
    // The identifier of count components (each an unsigned int), registered
    // under the display name so that ToName finds it. Registrations belong to
    // start-up: the table is read without a lock afterwards. A value that is
    // already registered keeps its first name.
    ObjId(const char *name, int count, ...);

    void ObjID(const char *dotted);
    void Clear() { components_.clear(); }
    void Append(const Bigint &component) { components_.push_back(component); }
    int Count() const { return static_cast<int>(components_.size()); }
    const Bigint &Component(int i) const { return components_[static_cast<size_t>(i)]; }

    bool operator==(const ObjId &other) const { return components_ == other.components_; }
    bool operator!=(const ObjId &other) const { return !(*this == other); }

    String ToDotted() const;
    // The registered display name, or the dotted form.
    String ToName() const;
    void Print() const;
    void PrintDotted() const;

private:
    std::vector<Bigint> components_;
};

// The identifiers the library knows by name; the comment gives the display name.
enum class Oid {
    BadOid,              // "Bad OID" (the empty identifier)
    CommonName,          // "Common Name" 2.5.4.3
    SurName,             // "Sur Name" 2.5.4.4
    SerialNumber,        // "Serial Number" 2.5.4.5
    CountryName,         // "Country Name" 2.5.4.6
    LocalityName,        // "Locality Name" 2.5.4.7
    StateName,           // "State Name" 2.5.4.8
    StreetAddress,       // "Street Address" 2.5.4.9
    OrganizationName,    // "Organization Name" 2.5.4.10
    OrganizationUnit,    // "Organization Unit" 2.5.4.11
    Title,               // "Title" 2.5.4.12
    Rsa,                 // "RSA" 2.5.8.1.1
    SqModN,              // "sqMod n" 2.5.8.2.1
    SqModNWithRsa,       // "sqMod n With RSA" 2.5.8.3.1
    Md2,                 // "MD2"
    Md5,                 // "MD5"
    Sha,                 // "SHA"
    Sha1,                // "SHA1"
    RsaEncryption,       // "RSA Encryption" 1.2.840.113549.1.1.1
    DesEcb,              // "DES ECB"
    DesCbc,              // "DES CBC"
    Dsa,                 // "DSA"
    DsaWithSha,          // "DSA With SHA"
    DsaCommon,           // "DSA Common"
    DsaCommonWithSha,    // "DSA Common With SHA"
    RsaWithMd2,          // "RSA with MD2"
    RsaWithMd5,          // "RSA with MD5" 1.2.840.113549.1.1.4
    RsaWithSha1,         // "RSA with SHA1" 1.2.840.113549.1.1.5
    RsaWithSha1Oiw,      // "RSA with SHA1" 1.3.14.3.2.29
    DsaWithSha1,         // "DSA with SHA1"
    Pkcs3,               // "PKCS#3"
    DhKeyAgreement,      // "DH Key Agreement"
    PbeMd2DesCbc,        // "PBE with MD2 and DES CBC"
    PbeMd5DesCbc,        // "PBE with MD5 and DES CBC"
    IpAddress,           // "IP Address" 1.3.6.1.4.1.42.2.11.2.1
    CertExtension,       // "Certificate Extension" 2.5.29
    AuthorityKeyId,      // "Authority Key Identifier"
    KeyAttributes,       // "Key Attributes"
    BasicConstraints,    // "Basic Constraints" 2.5.29.10
    SubjectAltName,      // "Subject Alternate Name" 2.5.29.17
    IssuerAltName,       // "Issuer Alternate Name"
    CrlDistribution,     // "CRL Distribution Points"
    FortezzaDsaWithSha,  // "Fortezza DSA with SHA"
    FortezzaKeaAndDsa,   // "Fortezza KEA and DSA"
    Count
};

const ObjId &KnownOid(Oid which);

bool IsRsaAlgorithm(const ObjId &id);
bool IsDsaAlgorithm(const ObjId &id);
bool IsDhAlgorithm(const ObjId &id);
bool IsFortezzaAlgorithm(const ObjId &id);

// The identifier needs at least two components.
Bstream asn1_der_encode_objid(const ObjId &id);
// Appends the decoded components to id (callers pass an empty one).
int asn1_der_decode_objid(Bstream &in, ObjId &id);

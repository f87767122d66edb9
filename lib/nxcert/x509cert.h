// One X.509 certificate: the decoded TBSCertificate fields, the subject
// alternative names, and the raw byte runs that signature checks need.
#pragma once

#include <cstdint>
#include <ctime>

#include "nxcert/altname.h"
#include "nxcert/bigint.h"
#include "nxcert/bstream.h"
#include "nxcert/certtime.h"
#include "nxcert/name.h"
#include "nxcert/pubkeys.h"

class X509Cert {
public:
    X509Cert() = default;
    // Decodes; after a failure the certificate stays empty.
    explicit X509Cert(const Bstream &der);
    X509Cert(const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer, const Time &notBefore,
             const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo);
    X509Cert(int version, const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer,
             const Time &notBefore, const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo);
    X509Cert(const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer, const Time &notBefore,
             const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo, const Bstream &der,
             const Bstream &tbs, const Bstream &signatureBits);
    X509Cert(int version, const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer,
             const Time &notBefore, const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo,
             const Bstream &der, const Bstream &tbs, const Bstream &signatureBits,
             const AltNames &altNames = AltNames());

    bool operator==(const X509Cert &other) const { return der_ == other.der_; }

    int Version() const { return version_; }
    Bigint SerialNumber() const { return serial_; }
    AlgorithmIdentifier Signature() const { return signature_; }
    Name Issuer() const { return issuer_; }
    Time NotBefore() const { return notBefore_; }
    Time NotAfter() const { return notAfter_; }
    Name Subject() const { return subject_; }
    PublicKeyInfo PublicKey() const { return keyInfo_; }
    Bstream KeyBits() const { return keyInfo_.Key(); }
    AltNames AlternativeNames() const { return altNames_; }
    Bstream TbsBytes() const { return tbs_; }
    Bstream SignatureBits() const { return signatureBits_; }
    Bstream Der() const { return der_; }
    const unsigned char *DerData() const { return der_.Data(); }
    // Borrowing views for the library's own checks.
    const AltNames &AltNamesRef() const { return altNames_; }
    const Name &SubjectRef() const { return subject_; }
    const PublicKeyInfo &PublicKeyRef() const { return keyInfo_; }

    // Takes one certificate off the front of the stream (bytes after it stay).
    // Validity must be UTCTime; issuer and subject unique identifiers are
    // skipped, and of the extensions only subjectAltName is read.
    static int Decode(Bstream &in, X509Cert &out);
    // TBSCertificate of the fields, without unique identifiers or extensions.
    Bstream EncodeTbs() const;
    void Print() const;

private:
    int32_t version_ = 0;
    Bigint serial_;
    AlgorithmIdentifier signature_;
    Name issuer_;
    Time notBefore_, notAfter_;
    Name subject_;
    PublicKeyInfo keyInfo_;
    AltNames altNames_;
    Bstream tbs_;
    Bstream signatureBits_;
    Bstream der_;
};

X509Cert *X509Cert_New(const unsigned char *der, int length);
void X509Cert_Free(X509Cert *cert);
const unsigned char *X509Cert_Der(const X509Cert *cert);
int X509Cert_DerLength(const X509Cert *cert);
Name *X509Cert_Subject(const X509Cert *cert);
Name *X509Cert_Issuer(const X509Cert *cert);
time_t X509Cert_NotBefore(const X509Cert *cert);
time_t X509Cert_NotAfter(const X509Cert *cert);
void X509Cert_Print(const X509Cert *cert);
void X509Cert_PrintDer(const unsigned char *der, int length);
char *X509Cert_Summary(const X509Cert *cert, char *buffer, int size);
// 1 when any given expectation is met (null strings and address 0 are not
// checked), else 0. The address is IPv4 in host byte order.
int X509Cert_Match(const X509Cert *cert, const char *dn, const char *email, const char *dns, uint32_t ip);
// As X509Cert_Match on DER; -1 when it does not decode. On 0 the buffer gets
// what the certificate does contain.
int X509Cert_MatchDer(const unsigned char *der, int length, const char *dn, const char *email, const char *dns,
                      uint32_t ip, char *buffer, int size);

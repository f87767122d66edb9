// RSA keys in certificate structures: key DER forms as streams, PKCS #1 v1.5
// signatures over an MD5 or SHA-1 DigestInfo, keys out of certificates,
// certificate signature checks and PKCS #10 requests.
#pragma once

#include "nxcert/bstream.h"
#include "nxcert/name.h"
#include "nxcert/objid.h"
#include "nxcert/pubkeys.h"
#include "nxcert/x509cert.h"
#include "nxcrypto/rsakey.h"

// The key's DER forms (see RsaKey) as streams.
Bstream RsaKeyPrivateDer(const RsaKey &key);
Bstream RsaKeyPublicDer(const RsaKey &key);
Bstream RsaKeyPublicInfoDer(const RsaKey &key);
Bstream RsaKeyPkcs8Der(const RsaKey &key);

// A SubjectPublicKeyInfo of an RSA key; *key is a new key or null.
int asn1_der_decode_pubkeyinfo(Bstream &in, RsaKey **key);
// An RSAPublicKey; 0 with a new key, -1 with null.
int RsaKeyFromPublicDer(const Bstream &der, RsaKey **key);
// The subject's RSA key, or null with the reason in error (cut to errorSize).
RsaKey *RsaKeyFromCertDer(const unsigned char *der, int length, char *error, int errorSize = 256);
RsaKey *RsaKeyFromCert(const X509Cert &cert, char *error, int errorSize = 256);

// DigestInfo over data: digest "MD5"/"RSA with MD5" or "SHA1"/"RSA with SHA1";
// the DER NULL element for any other identifier.
Bstream nxPKCS1_digest_info(const Bstream &data, const ObjId &digest);
// BIT STRING of the signature, or the NULL element 05 00 on failure.
Bstream nxPKCS1_sign(RsaKey *key, const Bstream &data, const ObjId &digest);
int nxPKCS1_verify(RsaKey *key, const Bstream &data, const ObjId &digest, const Bstream &signature);
// SEQUENCE { data, md5WithRSAEncryption, signature }.
Bstream nxPKCS1_make_signed(RsaKey *key, const Bstream &data);

// 0 when the certificate's signature verifies with the CA certificate's key,
// -1 otherwise. Only the signature is checked: not validity dates, not that
// the issuer is the CA's subject, not extensions or the outer algorithm.
int X509Cert_VerifyWithCa(const X509Cert *ca, const X509Cert *cert);

Bstream nxPKCS10_create(RsaKey *key, const Name &subject);
int parse_pkcs10(Bstream &in, Bstream &info, Bstream &keyInfo, Name &subject, AlgorithmIdentifier &signatureAlg,
                 Bstream &signatureBits);
// 0 with the request's key in *key (the caller's); -1 parse or key failure,
// -2 unsupported signature algorithm, -3 signature does not verify.
int nxPKCS10_ParseAndVeirfy(Bstream &in, RsaKey **key, Name &subject);

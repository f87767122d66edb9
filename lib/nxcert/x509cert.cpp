/*
 * Decodes a DER certificate into fields, rebuilds its signed part from those fields, and matches
 * or prints the result. Decode walks the elements strictly in order, using the stream's remaining
 * length to measure each one, and keeps the raw signed part and the whole certificate beside the
 * parsed values. The C-style functions at the end wrap this for callers holding pointers: they
 * accept a null certificate, and the objects they create with new belong to the caller. Matching
 * and the summary share the text built for alternative names.
 */
#include "nxcert/x509cert.h"

#include <cstring>
#include <strings.h>

#include "nxcert/der.h"
#include "nxu/error.h"

namespace {

// Traces the element about to be read, so in a verbose log the last step before an error names
// where decoding stopped.
void step(const char *what)
{
    if (error_log_verbose)
        error_log_print(0, 0, "%s", what);
}

// The format needs exactly one %s, which receives the error text. Returning rc unchanged lets
// callers log and leave in one statement.
int fail(const char *format, int rc)
{
    if (error_log_verbose)
        error_log_print(0, 0, format, asn1_der_error_text(rc));
    return rc;
}

// A constructed element must end exactly where its length says, so that the
// bytes a signature covers are the bytes that were read.
int check_end(int startLength, const Bstream &in, int length)
{
    // Lengths here are bytes remaining, so they shrink as reading proceeds: 120 at the start and
    // 90 now means 30 used. Reading too little fails just as reading too much does.
    int used = startLength - in.Length();
    return used == length ? 0 : ASN1_DER_BAD_LENGTH;
}

void copy_out(const String &text, char *buffer, int size)
{
    strncpy(buffer, text.Data() ? text.Data() : "", static_cast<size_t>(size));
}

String ip_text(const AltName &a)
{
    // Unsigned bytes keep octets above 127 positive; 192 would otherwise print as -64 where char
    // is signed.
    const unsigned char *v = reinterpret_cast<const unsigned char *>(a.Value());
    char text[32];
    // An address that is not 4 bytes long, such as IPv6, gives an empty text.
    int n = a.Length() == 4 ? snprintf(text, sizeof text, "%d.%d.%d.%d", v[0], v[1], v[2], v[3]) : 0;
    return String(text, n);
}

// The summary piece of one alternative name; empty for other types.
String summary_piece(const AltName &a)
{
    String out("");
    if (a.Type() == AltName::Email)
        out = String(" , Email=") + String(a.Value());
    else if (a.Type() == AltName::Dns)
        out = String(" , DNS=") + String(a.Value());
    else if (a.Type() == AltName::Ip)
        out = String(" , IP=") + ip_text(a);
    return out;
}

// Matching shared by X509Cert_Match and X509Cert_MatchDer; fills the
// description when one is asked for.
int match(const X509Cert &cert, const char *dn, const char *email, const char *dns, uint32_t ip,
          String *description)
{
    // The description grows as the names are walked and is complete only when nothing matches,
    // because a match returns at once.
    if (description)
        *description = String("Certificate contains: DN = ") + cert.SubjectRef().ToText(Name::CommaSyntax);
    if (dn) {
        // A text that does not parse gives an empty name; it must not match a
        // certificate whose subject is empty (as certificates that name their
        // holder only in alternative names are).
        Name expected(dn, Name::CommaSyntax);
        if (expected.RdnCount() > 0 && expected == cert.SubjectRef())
            return 1;
    }
    const AltNames &names = cert.AltNamesRef();
    for (int i = 0; i < names.Count(); ++i) {
        const AltName &a = names.At(i);
        if (description)
            *description += summary_piece(a);
        // Whole-string, case-blind comparison: a value with an embedded NUL
        // must not match on its first part.
        if (a.Type() == AltName::Email && email && static_cast<int>(strlen(email)) == a.Length() &&
            strcasecmp(email, a.Value()) == 0)
            return 1;
        if (a.Type() == AltName::Dns && dns && static_cast<int>(strlen(dns)) == a.Length() &&
            strcasecmp(dns, a.Value()) == 0)
            return 1;
        if (a.Type() == AltName::Ip && ip && a.Length() == 4) {
            const unsigned char *v = reinterpret_cast<const unsigned char *>(a.Value());
            uint32_t entry = static_cast<uint32_t>(v[0]) << 24 | static_cast<uint32_t>(v[1]) << 16 |
                             static_cast<uint32_t>(v[2]) << 8 | v[3];
            if (entry == ip)
                return 1;
        }
    }
    return 0;
}

} // namespace

// The result code is dropped here. Callers that must tell failure from success call Decode
// directly, as X509Cert_New does.
X509Cert::X509Cert(const Bstream &der)
{
    Bstream in(der);
    Decode(in, *this);
}

// A certificate built from fields alone leaves the raw runs for the signed part, the signature and
// the whole DER empty; Decode or the longer constructors fill them.
X509Cert::X509Cert(const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer,
                   const Time &notBefore, const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo)
    : X509Cert(1, serial, signature, issuer, notBefore, notAfter, subject, keyInfo)
{
}

X509Cert::X509Cert(int version, const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer,
                   const Time &notBefore, const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo)
    : version_(version), serial_(serial), signature_(signature), issuer_(issuer), notBefore_(notBefore),
      notAfter_(notAfter), subject_(subject), keyInfo_(keyInfo)
{
}

X509Cert::X509Cert(int version, const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer,
                   const Time &notBefore, const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo,
                   const Bstream &der, const Bstream &tbs, const Bstream &signatureBits, const AltNames &altNames)
    : version_(version), serial_(serial), signature_(signature), issuer_(issuer), notBefore_(notBefore),
      notAfter_(notAfter), subject_(subject), keyInfo_(keyInfo), altNames_(altNames), tbs_(tbs),
      signatureBits_(signatureBits), der_(der)
{
}

X509Cert::X509Cert(const Bigint &serial, const AlgorithmIdentifier &signature, const Name &issuer,
                   const Time &notBefore, const Time &notAfter, const Name &subject, const PublicKeyInfo &keyInfo,
                   const Bstream &der, const Bstream &tbs, const Bstream &signatureBits)
    : X509Cert(1, serial, signature, issuer, notBefore, notAfter, subject, keyInfo, der, tbs, signatureBits)
{
}

// Works on a local certificate and moves it to out only after the last check, so out is untouched
// on failure. The stream has no such protection: an error can leave it partway through the
// certificate.
int X509Cert::Decode(Bstream &in, X509Cert &out)
{
    if (error_log_verbose)
        error_log_print(0, 0, "\ncertificate");
    X509Cert c;
    // The start pointer and length are saved before the header is read, so that the run cut out at
    // the end includes the tag and length bytes.
    const unsigned char *certStart = in.Data();
    int certStartLength = in.Length();
    int certLength = 0, rc;
    if ((rc = asn1_der_decode_sequence(in, certLength)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    int certContentStart = in.Length();

    step("tbsCertificate");
    const unsigned char *tbsStart = in.Data();
    int tbsStartLength = in.Length();
    int tbsLength = 0;
    if ((rc = asn1_der_decode_sequence(in, tbsLength)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    int tbsContentStart = in.Length();

    step("version");
    int present = 0, length = 0;
    if ((rc = asn1_der_decode_context(in, 0, 1, present, length)) < 0)
        return fail("CONTEXT_SPECIFIC_TAG: %s", rc);
    // An absent version field means version 1. A present one holds the version less one, so an
    // encoded 2 becomes 3.
    c.version_ = 1;
    if (present) {
        Bigint v;
        if ((rc = asn1_der_decode_integer(in, v)) < 0)
            return fail("INTEGER decode: %s", rc);
        // IsBig is tested before Value is used, and the limit of 100 keeps the narrowing cast and
        // the added 1 in range.
        if (v.IsBig() || v.Value() > 100)
            return fail("INTEGER decode: %s", ASN1_DER_BAD_LENGTH);
        c.version_ = static_cast<int32_t>(v.Value()) + 1;
    }

    step("serialNumber");
    if ((rc = asn1_der_decode_integer(in, c.serial_)) < 0)
        return fail("INTEGER decode: %s", rc);
    step("signature (alg)");
    if ((rc = c.signature_.Decode(in)) < 0)
        return fail("AlgID decode: %s", rc);
    step("issuer");
    if ((rc = c.issuer_.Decode(in)) < 0)
        return fail("NAME decode: %s", rc);

    step("validity");
    if ((rc = asn1_der_decode_sequence(in, length)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    int validityStart = in.Length();
    if ((rc = asn1_der_decode_utctime(in, c.notBefore_)) < 0 || (rc = asn1_der_decode_utctime(in, c.notAfter_)) < 0)
        return fail("UTC Time decode: %s", rc);
    if ((rc = check_end(validityStart, in, length)) < 0)
        return fail("SEQUENCE decode: %s", rc);

    step("subject (name)");
    if ((rc = c.subject_.Decode(in)) < 0)
        return fail("NAME decode: %s", rc);

    step("subjectPublicKeyInfo");
    if ((rc = asn1_der_decode_sequence(in, length)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    int keyInfoStart = in.Length();
    AlgorithmIdentifier keyAlg;
    Bstream keyBits;
    if ((rc = keyAlg.Decode(in)) < 0)
        return fail("AlgID decode: %s", rc);
    if ((rc = asn1_der_decode_bitstring(in, keyBits)) < 0)
        return fail("BitString decode: %s", rc);
    if ((rc = check_end(keyInfoStart, in, length)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    // Stored only once the algorithm and key bits have filled the SEQUENCE exactly.
    c.keyInfo_ = PublicKeyInfo(keyAlg, keyBits);

    step("skip issuerUniqeID, subjectUniqiID & most extensions");
    for (int tag = 1; tag <= 2; ++tag) {
        // Stops at the end of the signed part, so the outer algorithm is not probed for an
        // optional field. With 300 bytes at its start, a 4-byte header and a content length of
        // 200, the loop breaks once 204 bytes are used.
        if (tbsStartLength - in.Length() >= tbsLength + (tbsStartLength - tbsContentStart))
            break;
        if ((rc = asn1_der_decode_context(in, tag, 0, present, length)) < 0)
            return fail("CONTEXT_SPECIFIC_TAG: %s", rc);
        if (present)
            in.Skip(length);
    }
    // Compares content bytes only, without the header: 296 at the content start and 96 left gives
    // 200 used, so with a length of 200 no extensions are looked for.
    if (tbsContentStart - in.Length() < tbsLength) {
        if ((rc = asn1_der_decode_context(in, 3, 1, present, length)) < 0)
            return fail("CONTEXT_SPECIFIC_TAG: %s", rc);
        if (present) {
            int extStart = in.Length();
            if ((rc = asn1_der_decode_extensions(in, c.altNames_)) < 0)
                return rc;
            if ((rc = check_end(extStart, in, length)) < 0)
                return fail("CONTEXT_SPECIFIC_TAG: %s", rc);
        }
    }
    if ((rc = check_end(tbsContentStart, in, tbsLength)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    // Must be taken here, before the outer algorithm moves the stream on. The run includes the
    // SEQUENCE header, which the signature also covers.
    c.tbs_ = Bstream(tbsStartLength - in.Length(), tbsStart);

    step("signatureAlgorithm");
    AlgorithmIdentifier outer;
    if ((rc = outer.Decode(in)) < 0)
        return fail("AlgID decode: %s", rc);
    step("signature");
    if ((rc = asn1_der_decode_bitstring(in, c.signatureBits_)) < 0)
        return fail("BitString decode: %s", rc);
    if ((rc = check_end(certContentStart, in, certLength)) < 0)
        return fail("SEQUENCE decode: %s", rc);
    step("end of parsing\n");
    // The measured length excludes bytes following the certificate, which stay in the stream for
    // the caller.
    c.der_ = Bstream(certStartLength - in.Length(), certStart);
    out = std::move(c);
    return 0;
}

Bstream X509Cert::EncodeTbs() const
{
    Bstream content;
    // Version 1 is the default and DER leaves defaults out. Version 3 is written as the integer 2
    // inside context tag 0.
    if (version_ > 1)
        content += asn1_der_encode_context(0, 1, asn1_der_encode_integer(Bigint(static_cast<unsigned>(version_ - 1))));
    content += asn1_der_encode_integer(serial_);
    content += signature_.Encode();
    content += issuer_.Encode();
    content += asn1_der_encode_sequence(asn1_der_encode_utctime(notBefore_) + asn1_der_encode_utctime(notAfter_));
    content += subject_.Encode();
    content += keyInfo_.Encode();
    // This is a rebuild from the fields and can differ from the bytes read. To check the signature
    // of a decoded certificate, use TbsBytes.
    return asn1_der_encode_sequence(content);
}

void X509Cert::Print() const
{
    printf("Version = %d\n", version_);
    printf("Serial Number = ");
    serial_.PrintHex();
    printf("\n");
    printf("Signature Algorithm ID: ");
    signature_.Print();
    printf("Issuer Name:\t\t%s\n", issuer_.ToText(Name::CommaSyntax).Data());
    printf("Subject Name:\t\t%s\n", subject_.ToText(Name::CommaSyntax).Data());
    if (altNames_.Count()) {
        printf("Alternate Names:\n");
        altNames_.Print();
    }
    printf("Not Valid Before:\t");
    notBefore_.Print();
    printf("\n");
    printf("Not Valid After:\t");
    notAfter_.Print();
    printf("\n");
    printf("Subject Public Key:\n");
    keyInfo_.Print();
    printf("\n");
}

// ---------------------------------------------------------------- C-style

X509Cert *X509Cert_New(const unsigned char *der, int length)
{
    if (!der || length <= 0)
        return nullptr;
    Bstream in(length, der);
    X509Cert *c = new X509Cert;
    // Decoding failure frees the object here, so a non-null result is always fully decoded and is
    // released with X509Cert_Free.
    if (X509Cert::Decode(in, *c) < 0) {
        delete c;
        return nullptr;
    }
    return c;
}

void X509Cert_Free(X509Cert *cert)
{
    delete cert;
}

// The pointer is borrowed from the certificate and must not be used after it is freed.
const unsigned char *X509Cert_Der(const X509Cert *cert)
{
    return cert ? cert->DerData() : nullptr;
}

int X509Cert_DerLength(const X509Cert *cert)
{
    return cert ? cert->Der().Length() : 0;
}

// The caller owns the returned copy and must delete it; it outlives the certificate.
Name *X509Cert_Subject(const X509Cert *cert)
{
    return cert ? new Name(cert->SubjectRef()) : nullptr;
}

Name *X509Cert_Issuer(const X509Cert *cert)
{
    return cert ? new Name(cert->Issuer()) : nullptr;
}

time_t X509Cert_NotBefore(const X509Cert *cert)
{
    // A null certificate starts at 0x7fffffff and, in X509Cert_NotAfter, ends at 0, so an ordinary
    // check of the current time against both limits finds it outside its validity.
    return cert ? cert->NotBefore().ToTimeT() : 0x7fffffff;
}

time_t X509Cert_NotAfter(const X509Cert *cert)
{
    return cert ? cert->NotAfter().ToTimeT() : 0;
}

void X509Cert_Print(const X509Cert *cert)
{
    if (cert)
        cert->Print();
}

void X509Cert_PrintDer(const unsigned char *der, int length)
{
    X509Cert *c = X509Cert_New(der, length);
    if (!c) {
        printf("Error decoding cert");
        // Prints the field labels with default values, including version 0, which Decode never
        // produces.
        X509Cert().Print();
        return;
    }
    c->Print();
    X509Cert_Free(c);
}

char *X509Cert_Summary(const X509Cert *cert, char *buffer, int size)
{
    if (!cert || !buffer || size <= 0)
        return nullptr;
    String text = String("DN = ") + cert->SubjectRef().ToText(Name::CommaSyntax);
    const AltNames &names = cert->AltNamesRef();
    for (int i = 0; i < names.Count(); ++i)
        text += summary_piece(names.At(i));
    copy_out(text, buffer, size);
    return buffer;
}

int X509Cert_Match(const X509Cert *cert, const char *dn, const char *email, const char *dns, uint32_t ip)
{
    return cert ? match(*cert, dn, email, dns, ip, nullptr) : 0;
}

int X509Cert_MatchDer(const unsigned char *der, int length, const char *dn, const char *email, const char *dns,
                      uint32_t ip, char *buffer, int size)
{
    X509Cert *c = X509Cert_New(der, length);
    if (!c) {
        if (buffer && size > 0)
            copy_out(String("Bad Certificate format"), buffer, size);
        return -1;
    }
    String description;
    int r = match(*c, dn, email, dns, ip, &description);
    // The buffer is written only on 0, when the description lists every name, or on a decoding
    // failure; after a match it keeps its old content.
    if (r == 0 && buffer && size > 0)
        copy_out(description, buffer, size);
    X509Cert_Free(c);
    return r;
}

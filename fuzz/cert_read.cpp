// The certificate reader on outside bytes, raw and as Base64 armour, with
// the checks that run on a certificate once it is read.
#include <cstdint>
#include <cstdio>

#include "nxcert/base64.h"
#include "nxcert/pkcs.h"
#include "nxcert/x509cert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    Bstream der(static_cast<int>(size), data);
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "r");
    if (f) {
        Bstream decoded;
        if (size && Bstream_B64decode(decoded, f, "-----") == 0 && decoded.Length())
            der = decoded;
        fclose(f);
    }
    X509Cert cert;
    Bstream in = der;
    if (X509Cert::Decode(in, cert) != 0)
        return 0;
    char buf[512];
    X509Cert_Summary(&cert, buf, sizeof buf);
    X509Cert_Match(&cert, "CN=a,O=b", "a@b", "host", 0x0a000001);
    X509Cert_MatchDer(der.Data(), der.Length(), nullptr, "x@y", "z", 1, buf, sizeof buf);
    cert.EncodeTbs();
    RsaKey *key = RsaKeyFromCert(cert, buf, sizeof buf);
    X509Cert_VerifyWithCa(&cert, &cert);
    delete key;
    return 0;
}

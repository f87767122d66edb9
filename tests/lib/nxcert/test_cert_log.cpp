// Trace lines the certificate code writes to the debug log while it is open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "cert_openssl.h"
#include "nxcert/der.h"
#include "nxcert/name.h"
#include "nxcert/x509cert.h"
#include "nxcrypto/rsakey.h"
#include "nxu/error.h"

namespace {

// Provokes failures in name parsing, key unwrapping and certificate decoding and looks for their
// lines in the debug log. The fixture opens a log file named after the process before a test, and
// closes and removes it afterwards. Log rereads the whole file on each call, so lines from earlier
// steps are still in it, and a check that some text is absent covers everything logged so far.
class CertLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = ::testing::TempDir() + "/certlog" + std::to_string(getpid());
        // The unnamed stream is closed at the end of this statement, so the file exists with its
        // one byte before the log opens it.
        std::ofstream(path_).put('x');
        ASSERT_EQ(1, error_log_open_path(path_.c_str()));
    }
    void TearDown() override
    {
        error_log_close();
        unlink(path_.c_str());
    }
    // Carriage returns are dropped so that expected text can be written with plain line ends. The
    // log is still open here, so lines must reach the file without a close.
    std::string Log()
    {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        std::string out;
        for (char c : text)
            if (c != '\r')
                out += c;
        return out;
    }
    std::string path_;
};

} // namespace

TEST_F(CertLog, FailuresAreTraced)
{
    EXPECT_EQ(0, Name("/X=1", Name::SlashSyntax).RdnCount());
    EXPECT_NE(std::string::npos,
              Log().find("get_str_attrtype: about to return bad OID\nName::Name: Invalid Name syntax\n"));

    // Version 1 is reported before the wrong algorithm.
    Bstream p8 = asn1_der_encode_sequence(Hex_to_Bstr("020101" "300b06072a8648ce3804010500") +
                                          asn1_der_encode_octetstring(Bstream("k")));
    std::vector<unsigned char> buf(p8.Data(), p8.Data() + p8.Length());
    int len = static_cast<int>(buf.size());
    EXPECT_EQ(-1, PKCS1fromPKCS8(buf.data(), &len));
    EXPECT_NE(std::string::npos, Log().find("PKCS1fromPKCS8: wrong version\n"));
    EXPECT_EQ(std::string::npos, Log().find("wrong algorithm"));

    // Decoding failures name the step and the decoder's own error text.
    unsigned char cut[] = {0x30, 0x10, 0x02, 0x01};
    // The header announces 16 content bytes and only two follow.
    len = sizeof cut;
    EXPECT_EQ(-4, PKCS1fromPKCS8(cut, &len));
    EXPECT_NE(std::string::npos, Log().find("SEQUENCE decode: ASN.1 decoding error: unexpected end-of-stream\n"));
    std::vector<unsigned char> badNull = {0x30, 0x12, 0x02, 0x01, 0x00, 0x30, 0x0d, 0x06, 0x09, 0x2a,
                                          0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x01, 0x00};
    // The NULL is one byte longer than usual, so both enclosing lengths are set to match: 21 - 2 =
    // 19 for the outer one and 11 + 3 = 14 for the inner. The NULL is then the only error left to
    // find.
    badNull[1] = static_cast<unsigned char>(badNull.size() - 2);
    badNull[6] = 0x0e;
    len = static_cast<int>(badNull.size());
    EXPECT_EQ(-9, PKCS1fromPKCS8(badNull.data(), &len));
    EXPECT_NE(std::string::npos,
              Log().find("NULL decode: ASN.1 decoding error: bad null value, length not equal to zero\n"));

    certtest::CertSpec s;
    s.key = certtest::rsa_key(1024);
    s.subject = {{"CN", V_ASN1_PRINTABLESTRING, "late"}};
    // Sixty years ahead is past 2049, where OpenSSL writes a GeneralizedTime; the decoder expects
    // a UTCTime and returns -3.
    s.notAfterOffset = 86400L * 365 * 60;
    // The temporary certificate lives until the end of this statement, long enough for der_of to
    // copy its bytes.
    std::vector<unsigned char> der = certtest::der_of(certtest::make_cert(s).get());
    Bstream in(static_cast<int>(der.size()), der.data());
    X509Cert c;
    EXPECT_EQ(-3, X509Cert::Decode(in, c));
    EXPECT_NE(std::string::npos, Log().find("validity\nUTC Time decode: ASN.1 decoding error: unexpected ID octet\n"));
}

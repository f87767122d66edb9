/*
 * Checks that secrets stored in a set as scrambled hex text come back unchanged, and that a user's
 * account unit and DN join into one string. A password travels from passwd_hide to
 * passwd_set_attr, then from passwd_get_attr and passwd_get_version into passwd_unhide, which
 * needs both the text and its version to choose how to read it.
 */
#include "nxobj/nxmisc.h"
#include "nxobj_test_util.h"
#include "nxu/passwd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(HiddenAttrs, RoundTripThroughHexText)
{
    Obj s(nxobj_new("srv"));
    unsigned char secret[] = "top secret";
    // Leaves out the closing NUL: ten bytes go in, so twenty hex digits are stored.
    const int n = sizeof secret - 1;
    nxobj_set_hidden(s, "shared", secret, n);
    EXPECT_NE(std::memcmp(secret, "top secret", n), 0);   // scrambled in place

    std::string stored = nxobj_get(s, "shared");
    EXPECT_EQ(stored.size(), 2u * n);
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);

    unsigned char out[64] = {};
    EXPECT_EQ(nxobj_get_hidden(s, "shared", out, sizeof out), n);
    EXPECT_EQ(std::memcmp(out, "top secret", n), 0);
    EXPECT_EQ(nxobj_get_hidden(s, "absent", out, sizeof out), -1);
}

TEST(HiddenAttrs, PasswordChild)
{
    Obj s(nxobj_new("router"));
    EXPECT_EQ(passwd_get_attr(s, "passwd"), nullptr);
    EXPECT_STREQ(passwd_get_version(s, "passwd"), "");

    // Two hex digits for each of 127 bytes, plus the NUL, make 255.
    char hex[2 * 127 + 1];
    passwd_hide(hex, "s3cret", 127);
    passwd_set_attr(s, "passwd", hex);
    EXPECT_STREQ(passwd_get_attr(s, "passwd"), hex);
    EXPECT_STREQ(passwd_get_version(s, "passwd"), "1");
    NxSet *child = nxobj_child(s, "passwd", 0);
    ASSERT_NE(child, nullptr);
    // The child's own name stays empty in this form; the older form below keeps the password
    // there.
    EXPECT_STREQ(nxobj_get(child, nullptr), "");

    char back[128];
    passwd_unhide(back, passwd_get_attr(s, "passwd"), passwd_get_version(s, "passwd"), 127);
    EXPECT_STREQ(back, "s3cret");

    // Text written by the set writer reads back the same.
    Obj copy(parse(text_of(s).c_str()));
    passwd_unhide(back, passwd_get_attr(copy, "passwd"), passwd_get_version(copy, "passwd"), 127);
    EXPECT_STREQ(back, "s3cret");
}

TEST(HiddenAttrs, OlderPlainPasswordForm)
{
    // There is no version here, and the empty version makes passwd_unhide return the text as it
    // is.
    Obj s(parse("(router :passwd (plain))"));
    EXPECT_STREQ(passwd_get_attr(s, "passwd"), "plain");
    EXPECT_STREQ(passwd_get_version(s, "passwd"), "");
    char back[64];
    passwd_unhide(back, passwd_get_attr(s, "passwd"), passwd_get_version(s, "passwd"), 63);
    EXPECT_STREQ(back, "plain");

    // Storing a new password replaces the plain one.
    char hex[64];
    passwd_hide(hex, "new", 31);
    passwd_set_attr(s, "passwd", hex);
    EXPECT_STREQ(passwd_get_attr(s, "passwd"), hex);
    EXPECT_EQ(text_of(s).find("plain"), std::string::npos);
}

TEST(HiddenAttrs, JoinAccountUnit)
{
    Obj both(parse("(u :_au (ldap1) :_dn (\"cn=joe,o=acme\"))"));
    Obj only_dn(parse("(u :_dn (x))"));
    // Frees the returned string after copying it, and keeps a null result distinct from an empty
    // one.
    auto take = [](char *p) {
        std::string r = p ? p : "(null)";
        free(p);
        return r;
    };
    EXPECT_EQ(take(dn_join_au(both, "dflt")), "ldap1:cn=joe,o=acme");
    // Without _au the DN is not used at all: the default comes back alone, or an empty string when
    // that is null.
    EXPECT_EQ(take(dn_join_au(only_dn, "dflt")), "dflt");
    EXPECT_EQ(take(dn_join_au(only_dn, nullptr)), "");
    EXPECT_EQ(take(dn_join_au(nullptr, "d")), "d");
}

} // namespace

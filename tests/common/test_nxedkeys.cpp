// Key-manager attributes of an object's set and the IKE methods text.
#include <gtest/gtest.h>

#include <string>

#include "common/nxbaseobj.h"
#include "common/nxedkeys.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace {

std::string Text(NxSet *s)
{
  const char *t = s ? nxset_to_string(nullptr, 0, s) : nullptr;  // the thread's buffer
  return t ? t : "<none>";
}

// Keeps a parsed set until the end of its scope. A temporary lives until its full expression ends,
// so Text(SetHolder(...).set) reads a set that still exists.
struct SetHolder {
  explicit SetHolder(const char *written) : set(nxset_from_string(written)) {}
  ~SetHolder() { if (set) nxset_release(set); }
  NxSet *set;
};

// Every key manager's attributes, a key repeated, and unrelated ones.
const char kHost[] =
    "(host :keymanager (x) :skipkeymanager (x) :manualkeymanager (x) :isakmpkeymanager (x)"
    " :nxkey (k) :nxkey (k2) :nxsignkey (s) :_certificate-authority-key (ca) :_public (p) :_date (d)"
    " :_certificate-authority-key-skip (c) :_expskipdate (e) :skipkey (k) :skipsignkey (s) :skip512key (k)"
    " :skip512dateint (1) :_skip512public (p) :_skippublic (p) :_skipdate (d)"
    " :isakmp.authmethods (a) :isakmp.encmethods (e) :isakmp.hashmethods (h) :isakmpsharedkey (k)"
    " :isakmp.matchpeer (m) :isakmp.dn (dn) :isakmp.email (e) :ISAKMP_aggressive_support (true)"
    " :isakmp.allowed_ca (c) :isakmp.allowed_cert (c) :ipaddr (10.0.0.1))";

// Kinds 0 to 3 each look for one attribute: keymanager, skipkeymanager, manualkeymanager and
// isakmpkeymanager. Other kinds, such as 4 or -1, accept whichever is there. Presence counts and
// not the value, so an empty manualkeymanager is enough, while a key such as nxkey alone is not.
TEST(KeyManagers, HasKeyManagerByKindAndAnyForOtherKinds)
{
  struct Case {
    const char *set;
    int kind;
    bool has;
  } cases[] = {
      {"(h :keymanager (x))", 0, true},          {"(h :keymanager (x))", 1, false},
      {"(h :skipkeymanager (x))", 1, true},      {"(h :manualkeymanager ())", 2, true},
      {"(h :isakmpkeymanager (x))", 3, true},    {"(h :isakmpkeymanager (x))", 0, false},
      {"(h :isakmpkeymanager (x))", 4, true},    {"(h :skipkeymanager (x))", -1, true},
      {"(h :nxkey (x))", 4, false},              {"(h)", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.set) + " kind " + std::to_string(c.kind));
    SetHolder s(c.set);
    EXPECT_EQ(HasKeyManager(s.set, c.kind), c.has);
  }
  EXPECT_FALSE(HasKeyManager(nullptr, 0));
}

TEST(KeyManagers, ClearForgetsWhatEachKindKeeps)
{
  struct Case {
    int kind;
    // With 1 the attribute that marks the key manager goes too; with 0 it stays and just what
    // belongs to it is cleared. For kind 2 that leaves nothing to do.
    int removeKind;
    // Sized for the longest list, the eleven names of kind 3. Shorter lists are filled up with
    // null pointers, which the loops skip.
    const char *gone[11];
    const char *emptied[3];
    const char *kept[4];
  } cases[] = {
      {0, 1, {"keymanager", "nxkey", "nxsignkey", "_certificate-authority-key"}, {"_public", "_date"},
       {"skipkeymanager", "skipkey", "isakmp.dn", "ipaddr"}},
      {0, 0, {"nxkey", "nxsignkey"}, {"_public", "_date"}, {"keymanager", "skipkey", "_skippublic", "ipaddr"}},
      {1, 1, {"skipkeymanager", "_certificate-authority-key-skip", "_expskipdate", "skipkey", "skipsignkey",
              "skip512key", "skip512dateint", "_skip512public"},
       {"_skippublic", "_skipdate"}, {"keymanager", "nxkey", "isakmpsharedkey", "ipaddr"}},
      {2, 1, {"manualkeymanager"}, {}, {"keymanager", "nxkey", "skipkey", "isakmp.dn"}},
      {2, 0, {}, {}, {"manualkeymanager", "nxkey", "skipkey", "isakmp.dn"}},
      {3, 1, {"isakmpkeymanager", "isakmp.authmethods", "isakmp.encmethods", "isakmp.hashmethods",
              "isakmpsharedkey", "isakmp.matchpeer", "isakmp.dn", "isakmp.email", "ISAKMP_aggressive_support",
              "isakmp.allowed_ca", "isakmp.allowed_cert"},
       {}, {"keymanager", "nxkey", "skipkey", "ipaddr"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " remove " + std::to_string(c.removeKind));
    SetHolder s(kHost);
    ClearKeyManager(s.set, c.kind, c.removeKind);
    for (const char *name : c.gone)
      if (name) {
        // kHost holds nxkey twice, so this also shows that repeated attributes are all removed.
        EXPECT_FALSE(HasAttr(s.set, NxAtom(name))) << name;
      }
    for (const char *name : c.emptied)
      if (name) {
        // Emptied differs from removed: the attribute must still be there, with an empty value.
        ASSERT_TRUE(HasAttr(s.set, NxAtom(name))) << name;
        EXPECT_STREQ(GetAttrString(s.set, NxAtom(name)), "") << name;
      }
    for (const char *name : c.kept)
      if (name) {
        EXPECT_TRUE(HasAttr(s.set, NxAtom(name))) << name;
      }
  }
  // Emptied attributes are written even when the set had none.
  SetHolder bare("(h)");
  ClearKeyManager(bare.set, 1, 1);
  // Whole texts are compared, so the order counts too: _skippublic is written before _skipdate.
  EXPECT_EQ(Text(bare.set), Text(SetHolder("(h :_skippublic () :_skipdate ())").set));
  // A null set is accepted and nothing is done.
  ClearKeyManager(nullptr, 0, 1);
  SetHolder odd(kHost);
  std::string before = Text(odd.set);
  ClearKeyManager(odd.set, 7, 1);  // no such kind: nothing changes
  EXPECT_EQ(Text(odd.set), before);
}

// For the other kinds AddKeyManager leaves the set as it was, which is checked on the whole text.
TEST(KeyManagers, OnlyTheManualKindIsAdded)
{
  for (int kind : {0, 1, 3, 4}) {
    SetHolder s("(h)");
    AddKeyManager(s.set, kind);
    EXPECT_EQ(Text(s.set), Text(SetHolder("(h)").set)) << kind;
  }
  SetHolder s("(h)");
  AddKeyManager(s.set, 2);
  EXPECT_TRUE(HasKeyManager(s.set, 2));
  // The attribute is added with an empty value, which HasKeyManager accepts because it looks for
  // presence.
  EXPECT_STREQ(GetAttrString(s.set, NxAtom("manualkeymanager")), "");
  AddKeyManager(nullptr, 2);
}

// ESP gives the combined text, and a missing transform is treated like AH. Integrity counts as MD5
// only in that exact spelling; "md5" or no value falls back to SHA1, written "SHA-1" in the AH
// text. An earlier isakmp.methods value is replaced.
TEST(KeyManagers, IsakmpMethodsTextFollowsTransformAndIntegrity)
{
  struct Case {
    const char *set;
    const char *text;
  } cases[] = {
      {"(c :isakmp.transform (ESP) :isakmp.data.integrity (MD5))", "Combined ESP: DES + MD5"},
      {"(c :isakmp.transform (ESP) :isakmp.data.integrity (SHA1))", "Combined ESP: DES + SHA1"},
      {"(c :isakmp.transform (ESP))", "Combined ESP: DES + SHA1"},
      {"(c :isakmp.transform (AH) :isakmp.data.integrity (MD5))", "AH: HMAC MD5"},
      {"(c :isakmp.transform (AH) :isakmp.data.integrity (SHA1))", "AH: HMAC SHA-1"},
      {"(c :isakmp.data.integrity (md5))", "AH: HMAC SHA-1"},
      {"(c :isakmp.transform (ESP) :isakmp.data.integrity (MD5) :isakmp.methods (old))",
       "Combined ESP: DES + MD5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    SetHolder s(c.set);
    UpdateIsakmpMethodsText(s.set);
    EXPECT_STREQ(GetAttrString(s.set, NxAtom("isakmp.methods")), c.text);
  }
  // Null is accepted here as well.
  UpdateIsakmpMethodsText(nullptr);
}

}  // namespace

// The rule key for a list of error parameters and the login fault that
// refuses with a chosen code, as the control language reads them.
#include <gtest/gtest.h>

#include "tests/server/src/serverlogin.h"
#include "tests/server/src/testserver.h"

namespace {

TEST(ServerHooks, ParamsBecomeAListEachValueUnescaped)
{
  struct {
    const char *line;
    std::vector<std::string> params;
  } cases[] = {
      {"subject=lock-database code=600 params=admin", {"admin"}},
      {"code=600 params=admin,root%2Cold,a%20b", {"admin", "root,old", "a b"}},
      {"params=,x", {"", "x"}},
      {"code=600", {}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.line);
    nxtest::Rule r;
    std::string error;
    ASSERT_TRUE(nxtest::ParseRule(c.line, r, error)) << error;
    EXPECT_EQ(r.errorParamList, c.params);
    EXPECT_TRUE(r.errorParams.empty());
  }
}

TEST(ServerHooks, LoginFaultCode)
{
  nxtest::LoginFaults f;
  std::string error;
  ASSERT_TRUE(nxtest::ParseLoginFaults("code=3", f, error)) << error;
  EXPECT_EQ(f.code, "3");
  ASSERT_TRUE(nxtest::ParseLoginFaults("", f, error));
  EXPECT_EQ(f.code, "") << "a line without keys clears it";
  EXPECT_FALSE(nxtest::ParseLoginFaults("cod=3", f, error));
}

}  // namespace

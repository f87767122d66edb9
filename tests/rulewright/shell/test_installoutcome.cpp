// The last line of an install report: what was not done, and what the
// server never answered, kept apart.
#include <gtest/gtest.h>

#include "shell/installoutcome.h"

namespace {

// A request given up on after no answer is neither done nor refused; a
// refused one is named as not installed; both in one report, each once.
TEST(InstallOutcome, RefusedAndUnansweredRequestsAreToldApart)
{
  CInstallOutcome outcome;
  outcome.Reset(0);
  outcome.Sent(5, INSTALL_SECURITY, {"corp-gw", "web-srv"});
  outcome.Sent(6, INSTALL_BANDWIDTH, {"bw-gw"});
  outcome.Sent(7, INSTALL_BANDWIDTH, {"bw-gw2"});
  EXPECT_TRUE(outcome.Ended(6, false));
  EXPECT_TRUE(outcome.Ended(7, true));
  outcome.Unanswered(5);
  EXPECT_FALSE(outcome.AnyUnknown()) << "still running: its end may yet come";
  EXPECT_FALSE(outcome.IsSettled(5));
  outcome.GaveUp(5);
  EXPECT_TRUE(outcome.IsSettled(5));
  EXPECT_FALSE(outcome.Ended(5, false)) << "a late end of it is not counted again";
  EXPECT_TRUE(outcome.AnyFailed());
  EXPECT_TRUE(outcome.AnyUnknown());
  EXPECT_EQ(outcome.LastLine(),
            "Not installed: Bandwidth policy on bw-gw2.\n"
            "No answer from the server: the Security policy on corp-gw, web-srv may still be installed. "
            "File > Installed Policies shows what the server holds.\n");

  // Its end is heard after all: done, and no longer of unknown outcome.
  EXPECT_FALSE(outcome.HeardLate(6, true)) << "not one given up on";
  EXPECT_TRUE(outcome.HeardLate(5, false));
  EXPECT_FALSE(outcome.HeardLate(5, true)) << "heard once";
  EXPECT_FALSE(outcome.AnyUnknown());
  EXPECT_EQ(outcome.LastLine(), "Not installed: Bandwidth policy on bw-gw2.\n");
}

// An unanswered request whose end the server then tells has a known outcome
// again: an abort it confirmed is not installed, a done is completed.
TEST(InstallOutcome, AnEndHeardAfterNoAnswerMakesTheOutcomeKnown)
{
  CInstallOutcome outcome;
  outcome.Reset(1);
  outcome.Sent(3, INSTALL_SECURITY, {"corp-gw"});
  outcome.Unanswered(3);
  EXPECT_TRUE(outcome.Ended(-1, true));
  EXPECT_FALSE(outcome.AnyUnknown());
  EXPECT_EQ(outcome.LastLine(), "Not uninstalled: Security policy on corp-gw.\n");

  outcome.Reset(0);
  outcome.Sent(4, INSTALL_COMPRESSION, {"cmp-gw"});
  outcome.Unanswered(4);
  EXPECT_TRUE(outcome.Ended(4, false));
  EXPECT_EQ(outcome.LastLine(), "Operation completed.\n");
}

// The user database is not among the installed policies: no pointer there.
// Targets left out are not installed; several unknown kinds are joined.
TEST(InstallOutcome, TheUserDatabaseAndTargetsLeftOut)
{
  CInstallOutcome outcome;
  outcome.Reset(2);
  outcome.LeftOut(INSTALL_USER_DATABASE, {"edge-rtr"});
  outcome.Sent(9, INSTALL_USER_DATABASE, {"web-srv"});
  outcome.GaveUp(9);
  EXPECT_EQ(outcome.LastLine(), "Not installed: User database on edge-rtr.\n"
                                "No answer from the server: the User database on web-srv may still be installed.\n");

  outcome.Reset(1);
  outcome.Sent(1, INSTALL_SECURITY, {"corp-gw"});
  outcome.Sent(2, INSTALL_BANDWIDTH, {"bw-gw"});
  outcome.GaveUp(1);
  outcome.GaveUp(2);
  EXPECT_FALSE(outcome.AnyFailed());
  EXPECT_EQ(outcome.LastLine(), "No answer from the server: the Security policy on corp-gw and the Bandwidth policy "
                                "on bw-gw may still be uninstalled. File > Installed Policies shows what the server "
                                "holds.\n");
}

}  // namespace

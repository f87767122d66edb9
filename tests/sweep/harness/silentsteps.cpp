/*
 * Turns the log of one answered start into a list of steps, each with the control line that
 * silences one message and the line that ends the silence. Packets without a subject are taken as
 * login messages and matched to the login faults by their order; the others are numbered as
 * requests. A packet that fits neither fails the test and ends the list early.
 */
#include "tests/sweep/harness/silentsteps.h"

#include <gtest/gtest.h>

namespace sweep {

std::vector<SilentStep> SilentStepsOfTheStart(const std::vector<std::string> &packets, const char *lastSubject,
                                              size_t *logins, size_t *commands)
{
  static const char *const loginFaults[] = {"version=silent", "answer=silent", "status=silent"};
  std::vector<SilentStep> steps;
  *logins = *commands = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    const std::string &text = packets[i];
    if (text.find(":subject") == std::string::npos) {
      if (*logins >= 3) {
        ADD_FAILURE() << "a fourth message of the login: " << text.substr(0, 80);
        return steps;
      }
      steps.push_back({"the login's message " + std::to_string(*logins + 1), "",
                       std::string("loginfault ") + loginFaults[*logins], "loginfault", i + 1});
      ++*logins;
      continue;
    }
    const size_t at = text.find(":subject (");
    const size_t end = at == std::string::npos ? at : text.find(')', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a request without a subject: " << text.substr(0, 80);
      return steps;
    }
    // The 10 is the length of ":subject (", so the subject is what stands between the brackets.
    const std::string subject = text.substr(at + 10, end - at - 10);
    // The third request gets skip=2: the two before it are answered, and it and those after it are
    // not.
    steps.push_back({"the start's request " + std::to_string(*commands + 1) + " (" + subject + ")", subject,
                     "rule subject=* skip=" + std::to_string(*commands) + " count=-1 mode=none", "clear-rules",
                     i + 1});
    ++*commands;
    if (lastSubject && subject == lastSubject)
      break;
  }
  return steps;
}

}  // namespace sweep

// The requests of a viewer's start, each to be left unanswered in turn:
// learnt from what one answered start sent, so that a request the start
// gains is swept without a list to keep.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sweep {

struct SilentStep {
  std::string name, subject;
  // The control line that leaves this one unanswered, and the one that has
  // the server answer again once the person is told.
  std::string silence, answer;
  size_t packet;  // the silent one's number among what the start sends, from 1
};

// packets: the server's log of one answered start, in order. The login's
// three messages come by the login's faults, then each request by its
// number among the requests, up to and with the one of subject lastSubject
// (null: every one). *logins and *commands get how many of each were seen;
// a fourth login message is a test failure.
std::vector<SilentStep> SilentStepsOfTheStart(const std::vector<std::string> &packets, const char *lastSubject,
                                              size_t *logins, size_t *commands);

}  // namespace sweep

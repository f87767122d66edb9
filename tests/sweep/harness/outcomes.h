// Judging what a program says of its requests' outcomes. Each request ends
// done, refused or not known; the program's table names, per subject, the
// words it says when done and when refused. While an answer is out (the
// peer holds it) the program may say neither; when the peer refuses, the
// peer's own reason must be shown as given.
#pragma once

#include <string>
#include <vector>

namespace sweep {

// One subject's row of the program's table, its words as texts. A text
// with a "%" (a place for a name: "%1 was refused by the server") is
// matched by its first literal part of some length, wherever the places
// fall: a word that begins with a name is found as one that ends with it.
// A box that no row's words match is not an outcome the judge knows: it
// is left alone (a question, a warning of the program's own).
struct OutcomeRow {
  std::string subject;  // ending in '*': every subject that begins so
  std::vector<std::string> done;
  std::vector<std::string> refused;
  bool answered = true;  // false: nothing waits for the answer
  // What the program says when the answer does not come (or the
  // connection goes before it): never said of a request it answered.
  std::vector<std::string> notKnown = {};
};

struct SentRequest {
  std::string subject;
  bool waits = true;  // false: sent without asking for an answer
};

enum class PeerAnswers {
  Held,     // every answer is out until the peer releases them
  Refused,  // every request that waits is refused with `reason`
};

const OutcomeRow *FindOutcomeRow(const std::vector<OutcomeRow> &table, const std::string &subject);

// The faults of one step: a request with no row; a word of done or refused
// said while the answers are held; a refusal whose reason no box and no
// status bar shows, or a word of done or of not known said for it. said: the texts of the
// boxes the step showed and of the status bar when it changed.
std::vector<std::string> JudgeOutcomes(PeerAnswers peer, const std::vector<OutcomeRow> &table,
                                       const std::vector<SentRequest> &sent, const std::vector<std::string> &said,
                                       const std::string &reason);

// One box per command: of the boxes one step showed, at most one may
// carry word (the peer's reason when it refuses, the program's no-answer
// word while the answers are held); more say one outcome several times.
std::vector<std::string> JudgeOneBox(const std::vector<std::string> &boxes, const std::string &word);

// One box per refused command, naming it: once a box has given the peer's
// reason, no other box follows in the same step (what came before it, a
// question, is the person's to answer), and the reason does not stand
// alone: the box says what was refused.
std::vector<std::string> JudgeRefusalBox(const std::vector<std::string> &boxes, const std::string &reason);

// Whether one of said holds word, matched as a row's words are.
bool SaysWord(const std::vector<std::string> &said, const std::string &word);

// The rows of the table that none of the subjects sent matches.
std::vector<std::string> RowsNotReached(const std::vector<OutcomeRow> &table, const std::vector<std::string> &sent);

}  // namespace sweep

// The owner of the late answers that no piece of work follows itself. A
// request a person's command sent that got no answer in time (a question
// whose window gave up on it, a send whose run follows nothing, a load of
// Show Policy) is followed here all the same, so that no late answer goes
// untold: a refusal is told with the server's words, naming what was
// refused in the words of its row of the outcome table; an answer that
// took it says the row's late word in the status bar, where the word that
// no answer came then no longer stands. While its answer is out, a change
// it sends is named among the changes not answered.
#pragma once

#include <vector>

#include "platform/core/cstring.h"

class CNxSession;
class NxSet;

// Makes the editor the session's owner of the late answers nobody else
// follows, and of the late refusals an operation's window tells.
void RwOwnPlainLateAnswers(CNxSession *session);
// The late answer of the request of subject (the session's set, during the
// call): told from the program's own loop, once the reply has been read.
void RwHeardPlainLateAnswer(const char *subject, NxSet *reply);
// A refusal that came after its request's time-out: one box, naming what
// was refused (the window that would have named it asks no more), with
// the server's reason and what became of the change, as the row says.
void RwTellLateRefusal(const char *subject, const char *reason);
// The changes a person gave whose requests the plain follower still awaits
// ("the properties"), in the words of their rows, each once.
std::vector<CString> RwPlainChangesNotKnown();

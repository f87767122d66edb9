// The editor's table of request outcomes (rules/requestoutcomes), as the
// sweeps' judge reads it: each row's words as the editor shows them, those
// of done, of refused and of not known. A change of several requests says
// its boxes in the words of the rows of the requests it sends, so that
// they are judged as every other outcome is.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "shell/verifyview.h"
#include "tests/sweep/harness/outcomes.h"

inline std::vector<sweep::OutcomeRow> RwSweepOutcomeTable()
{
  std::vector<sweep::OutcomeRow> table;
  // The tables of the words said once a command has run.
  RwAddAnswerResources();
  RwAddVerifyViewResources();
  auto text = [](UINT id) {
    CString t;
    if (!t.LoadString(id) || t.IsEmpty())
      ADD_FAILURE() << "the table of request outcomes names string " << id << ", which the editor has not";
    return std::string(t.GetString());
  };
  auto words = [&text](const UINT (&ids)[kRwOutcomeWords]) {
    std::vector<std::string> out;
    for (UINT id : ids)
      if (id)
        out.push_back(text(id));
    return out;
  };
  // The sentence that lists the changes whose answers are out, which a
  // save's refusal box also gives for its parts not answered, says that
  // they are not known: the question of Exit, Open and New that names them
  // says neither done nor failed.
  const std::string partsNotKnown = text(IDS_PARTS_NOT_KNOWN);
  for (const RwRequestOutcome *r = RwRequestOutcomes(); r->subject; ++r) {
    sweep::OutcomeRow row;
    row.subject = r->subject;
    row.done = words(r->doneSays);
    row.refused = words(r->refusedSays);
    std::erase(row.refused, partsNotKnown);
    row.notKnown = words(r->notKnownSays);
    row.answered = r->refusedPlace != kRefusalNone;
    table.push_back(row);
  }
  return table;
}

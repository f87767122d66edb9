// Typing a secret into a dialog's field as a person does, for the tests that
// then look for copies of it in the process's memory.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "nxcrypto/nxwipe.h"
#include "tests/support/memscan.h"

namespace nxtest {

// Clicks into the field, types `secret` key by key, wipes the test's own copy
// (so that only the program's copies are left to count), checks the field
// holds its one copy (Qt keeps a field's text in UTF-16) and presses OK.
inline void TypeSecretAndOk(NxDialogDriver &d, int field, char *secret, size_t size, const MaskedSecret &watch)
{
  NxUiDriver hands(d.Dialog());
  hands.Click(field);
  hands.Type(secret);
  nxwipe(secret, size);
  EXPECT_EQ(1, watch.CountWideInMemory()) << "the field's own text";
  hands.Click(IDOK);
}

}  // namespace nxtest

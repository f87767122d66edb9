// The texts the bandwidth rule model shows or writes, added to the string
// table where a program's own table lacks them.
#pragma once

void NxQDModelEnsureStrings();

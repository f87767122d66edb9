// File names that the policy's own data gives (the wizard's template and
// order files, the chooser's pictures): read only as plain names in the
// policy folder.
#pragma once

// Whether name is a plain file name: not empty, no folder in it ("/" or
// "\"), and no ".." anywhere, so that nothing outside the folder is reached
// whichever way a peer reads the separators.
bool NxIsPlainFileName(const char *name);

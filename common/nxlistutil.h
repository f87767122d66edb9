// Free functions that go with the lists and the editor's list and tree
// controls: the label normaliser, the name checksum, file tests, small
// formatting helpers and four message boxes that take a printf format.
#pragma once

#include <cstdint>

#include "platform/qt/imagelist.h"

// Cleans an edited label. Free-text mode (identifierMode 0): leading blanks
// and tabs go; inside, a run of blanks and tabs becomes its first character
// (so a single trailing blank stays); letters, digits and the characters
// .,;:!?@#$%&*_-+=/\'"|(){}[]<>^ stay; everything else goes. Identifier
// mode: letters and '_' stay, digits only after a kept character, everything
// else goes. Letters are ASCII letters and whole UTF-8 letters ("Müller"
// keeps its ü); a malformed UTF-8 byte is dropped. The result lives in one
// buffer that the next call reuses; "" for null or empty input.
const char *NormaliseText(const char *text, int identifierMode);

// The sum of the text's bytes as signed characters; 0 for null.
int NameChecksum(const char *text);

// Whether path exists. Paths carry no drive letters here, so the flag (the
// answer for a path on a missing drive) has nothing to answer for.
bool FileExists(const char *path, bool missingDriveResult = false);

// Whether the name's extension (the text after the last '.', the whole name
// without one) is "drv", "ocx" or "dll", in any case.
bool IsDriverExtension(const char *fileName);

// The part after the last '\', else after the last '/', else the whole path.
const char *FileNameOfPath(const char *path);

// The desktop's icon for the type of the file at path, icon-sized; a new
// icon the caller destroys, null when there is none.
HICON GetAssociatedIcon(const char *path);

// A handle value as text ("%x"), in a buffer the next call reuses.
const char *FormatHandleText(uintptr_t value);

// Message boxes with a printf format, owned by the window that has the focus
// and with the program's caption; afterwards the focus goes back to that
// window when it still exists. Texts are formatted in full, however long.
void ErrorBox(const char *format, ...) __attribute__((format(printf, 1, 2)));    // error icon
void WarningBox(const char *format, ...) __attribute__((format(printf, 1, 2)));  // warning icon
void InfoBox(const char *format, ...) __attribute__((format(printf, 1, 2)));     // OK only
// Question icon, OK and Cancel; true on OK.
bool ConfirmBox(const char *format, ...) __attribute__((format(printf, 1, 2)));

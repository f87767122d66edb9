// The checker every object name typed into a dialog must pass: no character
// that the policy compiler or the set text form would misread, and no word
// the compiler reserves.
#pragma once

extern "C" {

// Which checks nxtoken_check_flags makes.
enum {
    NXTOKEN_TABLE_WORDS = 1,   // object-table and track words
    NXTOKEN_LANGUAGE_WORDS = 2,// words of the policy-compiler language, months, weekdays
    NXTOKEN_NO_SPACE = 4,      // forbid spaces
    NXTOKEN_COLOURS = 8        // colour names
};

// Null when the name is acceptable (a null name is), else the message text.
const char *nxtoken_check_flags(const char *name, int flags);

// Every check; the form the dialogs use.
const char *nxtoken_check(const char *name);

// The two word lists without the space and colour checks.
const char *nxtoken_check_basic(const char *name);

// Only the object-table and track words.
const char *nxtoken_check_reserved(const char *name);
}

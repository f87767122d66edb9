// The editor's command line: the words after the program's name, as argv
// gives them ("" is a word of its own). Keywords compare case-sensitively and
// the groups may come in any order:
//   connect SERVER[$###$$TITLE] USER PASSWORD [readonly]
//   /CLM: ACCOUNT      global      /RuleBaseName: NAME ('*' stands for a blank)
//   --policy DIR       (work on the local policy files of DIR)
// The password word: "" asks for the password that a sibling program passes
// through the inherited pipe (else the login dialog asks, except for
// "*local", which needs none); "-" reads it from standard input; any other
// word is the password itself, which the program wipes from its argument
// memory at once.
#pragma once

#include <string>
#include <vector>

#include "nxcrypto/nxsecret.h"
#include "platform/core/cstring.h"

enum RwPasswordSource { RW_PASSWORD_NONE, RW_PASSWORD_WORD, RW_PASSWORD_INHERITED, RW_PASSWORD_STDIN };

struct RwCommandLine {
  CString server;
  CString displayTitle;
  CString user;
  NxSecret password;         // the word itself for RW_PASSWORD_WORD, else empty
  RwPasswordSource passwordSource = RW_PASSWORD_NONE;
  int passwordIndex = -1;    // index of the password word among the words
  int readOnly = 0;
  CString accountName;
  int globalMode = 0;
  CString ruleBaseName;
  CString policyDir;
  int hasPolicyDir = 0;
  std::vector<CString> unknownWords;  // skipped, each said on standard error
};

// A pure function of the words.
RwCommandLine ParseCommandLine(const std::vector<std::string> &words);

// Takes the password from where the command line said: the inherited pipe
// (NX_PASSWORD_FD), standard input (one line, at most 4096 bytes; the line
// end is dropped) or the word. Returns whether a password was taken.
bool RwTakePassword(RwCommandLine &cmd, int stdinFd = 0);

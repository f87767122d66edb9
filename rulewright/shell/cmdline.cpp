/*
 * Turns the words after the program's name into an RwCommandLine and fetches the password from the
 * source recorded there. ParseCommandLine goes through the words once, each keyword taking its own
 * operands, so a repeated group overwrites the earlier one. It only notes where the password is to
 * come from; reading the pipe or standard input is left to RwTakePassword.
 */
#include "shell/cmdline.h"

#include "common/nxrun.h"
#include "common/passwordline.h"
#include "nxcrypto/nxwipe.h"

namespace {

const char kTitleMark[] = "$###$$";

}  // namespace

RwCommandLine ParseCommandLine(const std::vector<std::string> &words)
{
  RwCommandLine cmd;
  size_t i = 0, n = words.size();
  // Each step returns false when a word it needs is missing: the parse ends.
  auto next = [&](CString &out) {
    // i moves first, so after a success it is the index of the word just taken. When words run
    // out, the fields already filled keep their values.
    if (++i >= n)
      return false;
    out = words[i].c_str();
    return true;
  };
  for (; i < n; ++i) {
    const std::string &w = words[i];
    if (w == "connect") {
      CString server;
      if (!next(server))
        break;
      int mark = server.Find(kTitleMark);
      // For "srv$###$$Main" mark is 3 and the title starts at 3 + 6 = 9, giving "srv" and "Main".
      // A mark at position 0 would leave no server name, so the whole word then serves as both.
      if (mark > 0) {
        cmd.displayTitle = server.Mid(mark + int(sizeof kTitleMark - 1));
        cmd.server = server.Left(mark);
      } else {
        cmd.server = server;
        cmd.displayTitle = server;
      }
      cmd.user.Empty();
      if (!next(cmd.user))
        break;
      CString password;
      if (!next(password))
        break;
      // Noted before a following "readonly" moves i on.
      cmd.passwordIndex = int(i);
      if (password.IsEmpty()) {
        cmd.passwordSource = RW_PASSWORD_INHERITED;
      } else if (password == NX_PASSWORD_FROM_STDIN) {
        cmd.passwordSource = RW_PASSWORD_STDIN;
      } else {
        cmd.passwordSource = RW_PASSWORD_WORD;
        cmd.password = password;
      }
      nxwipe(password.GetBuffer(0), size_t(password.GetLength()));
      // "readonly" counts only right after the password; anywhere else it lands among the unknown
      // words.
      if (i + 1 < n && words[i + 1] == "readonly") {
        cmd.readOnly = 1;
        ++i;
      }
    } else if (w == "/CLM:") {
      if (!next(cmd.accountName))
        break;
    } else if (w == "global") {
      cmd.globalMode = 1;
    } else if (w == "/RuleBaseName:") {
      if (!next(cmd.ruleBaseName))
        break;
      cmd.ruleBaseName.Replace("*", " ");
    } else if (w == "--policy") {
      if (!next(cmd.policyDir))
        break;
      cmd.hasPolicyDir = 1;
    } else {
      cmd.unknownWords.emplace_back(w.c_str());
    }
  }
  return cmd;
}

bool RwTakePassword(RwCommandLine &cmd, int stdinFd)
{
  switch (cmd.passwordSource) {
  case RW_PASSWORD_WORD:
    return true;
  case RW_PASSWORD_INHERITED:
    return NxTakeInheritedPassword(&cmd.password) == 1;
  case RW_PASSWORD_STDIN:
    NxReadPasswordLine(stdinFd, &cmd.password);
    return true;
  default:
    return false;
  }
}

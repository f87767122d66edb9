#include "nxset/nxsetfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "nxset/nxsetio.h"
#include "nxu/safefile.h"

namespace {

// The line of the file's first NUL byte, or 0 when it holds none.
long NulLine(FILE *f)
{
  if (fseek(f, 0, SEEK_SET) != 0)
    return 0;
  long line = 1;
  for (int c; (c = getc(f)) != EOF;) {
    if (c == 0)
      return line;
    if (c == '\n')
      ++line;
  }
  return 0;
}

// The file's last line, and whether a set was begun in it (an opening
// parenthesis outside a comment): a reader that stops at a cut after a key
// leaves no message of its own.
long LastLine(FILE *f, bool *begun)
{
  *begun = false;
  if (fseek(f, 0, SEEK_SET) != 0)
    return 0;
  long line = 1;
  bool comment = false;
  for (int c; (c = getc(f)) != EOF;) {
    if (c == '\n') {
      ++line;
      comment = false;
    } else if (c == '#') {
      comment = true;
    } else if (c == '(' && !comment) {
      *begun = true;
    }
  }
  return line;
}

}  // namespace

NxSet *nxset_read_file(const char *path, NxSet *defs, std::string *reason, bool *missing)
{
  std::string dummy;
  std::string &why = reason ? *reason : dummy;
  why.clear();
  if (missing)
    *missing = false;
  int error = 0;
  FILE *f = nxfile_open_read(path, &error);
  if (!f) {
    if (missing)
      *missing = error == ENOENT;
    why = nxfile_reason(error);
    return nullptr;
  }
  NxSet *set = nxset_read_stream(f, path, defs, &why);
  fclose(f);
  return set;
}

NxSet *nxset_read_stream(FILE *f, const char *path, NxSet *defs, std::string *reason)
{
  std::string dummy;
  std::string &why = reason ? *reason : dummy;
  why.clear();
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && st.st_size == 0) {
    why = "the file is empty";
    return nullptr;
  }
  nxset_io_set_filename(path);
  NxSet *set = nxset_read(f, defs);
  const bool readError = ferror(f) != 0;
  const int readErrno = errno;
  if (!set) {
    char **errors = nxset_io_errors();
    long nulLine = readError ? 0 : NulLine(f);
    if (readError) {
      why = strerror(readErrno);
    } else if (nulLine > 0) {
      // The reader takes a NUL byte for the end of its input.
      why = "\"" + std::string(path) + "\", line " + std::to_string(nulLine) + ": the file holds a NUL byte";
    } else if (errors && errors[0]) {
      why = errors[0];
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
        why.pop_back();
    } else {
      bool begun = false;
      long last = LastLine(f, &begun);
      if (begun)
        why = "\"" + std::string(path) + "\", line " + std::to_string(last) +
              ": the file ends before its set is complete";
      else
        why = "the file holds no set";
    }
  }
  nxset_io_set_filename(nullptr);
  return set;
}

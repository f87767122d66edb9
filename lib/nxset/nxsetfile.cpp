#include "nxset/nxsetfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "nxset/nxsetio.h"
#include "nxu/safefile.h"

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
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && st.st_size == 0) {
    fclose(f);
    why = "the file is empty";
    return nullptr;
  }
  nxset_io_set_filename(path);
  NxSet *set = nxset_read(f, defs);
  const bool readError = ferror(f) != 0;
  const int readErrno = errno;
  fclose(f);
  if (!set) {
    char **errors = nxset_io_errors();
    if (readError)
      why = strerror(readErrno);
    else if (errors && errors[0]) {
      why = errors[0];
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
        why.pop_back();
    } else {
      why = "the file holds no set";
    }
  }
  nxset_io_set_filename(nullptr);
  return set;
}

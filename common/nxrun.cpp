#include "common/nxrun.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/passwordline.h"
#include "common/registry.h"
#include "common/startfolder.h"
#include "nxcrypto/nxsecret.h"
#include "nxcrypto/nxwipe.h"
#include "nxu/cmdline.h"
#include "platform/core/localbus.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"

const NxSiblingProgramRow NxSiblingProgram[5] = {
    {"rulewright", "nx-policy-editor", "kill-nx-policy-editor"},
    {"auditra", "nx-log-viewer", "kill-nx-log-viewer"},
    {"nodeboard", "nx-system-status", "kill-nx-system-status"},
    {"flowatch", "qd-real-time-monitor", "kill-qd-real-time-monitor"},
    {nullptr, nullptr, nullptr},
};

namespace {

constexpr int kSiblingRows = 4;
constexpr size_t kMaxPassword = 4096;

bool isExecutableFile(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string folderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ownExecutable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The login arguments that follow the program: the password's place stays
// empty, for the pipe carries it.
void addLoginArguments(std::vector<std::string> &args, const char *server, const char *user, int readOnly,
                       const char *clmName) {
  args.push_back("connect");
  args.push_back(server ? server : "");
  args.push_back(user ? user : "");
  args.push_back("");
  if (readOnly)
    args.push_back("readonly");
  if (clmName && *clmName) {
    args.push_back("/CLM:");
    args.push_back(clmName);
  }
}

// Starts the request with the password in a pipe that the child inherits as
// its descriptor 3. The whole password is in the pipe, and its writing end
// closed, before the child starts: the child reads to the end and never
// waits on us.
int launchWithPassword(NxLaunchRequest &request, const char *password) {
  int fds[2] = {-1, -1};
  size_t length = password ? strlen(password) : 0;
  if (length > kMaxPassword || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    return 0;
  bool written = length == 0 || write(fds[1], password, length) == ssize_t(length);
  close(fds[1]);
  if (!written) {
    close(fds[0]);
    return 0;
  }
  int flags = fcntl(fds[0], F_GETFL);
  if (flags >= 0)
    fcntl(fds[0], F_SETFL, flags & ~O_NONBLOCK);
  request.inheritFds.push_back(fds[0]);
  request.env.push_back(std::string(NX_PASSWORD_FD_VARIABLE "=3"));
  int started = NxLaunchProcess(request, nullptr);
  close(fds[0]);
  return started;
}

const char *sessionDisplay() {
  const char *display = getenv("DISPLAY");
  if (display && *display)
    return display;
  const char *wayland = getenv("WAYLAND_DISPLAY");
  return wayland ? wayland : "";
}

struct SiblingAddress {
  std::string server, user, port, display;
};

SiblingAddress parseAddress(const char *text) {
  SiblingAddress a;
  std::string *fields[4] = {&a.server, &a.user, &a.port, &a.display};
  int f = 0;
  for (const char *c = text ? text : ""; *c; ++c) {
    if (*c == '\n') {
      if (++f == 4)
        break;
      continue;
    }
    fields[f]->push_back(*c);
  }
  return a;
}

// What stands in the bus folder's place: the path and, when something is
// there, its device, inode, type, mode and owner; else why it could not be
// looked at.
std::string busFolderState(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return path + "\n" + std::to_string(errno);
  return path + "\n" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid);
}

// Without the bus's folder the programs cannot find one another: a running
// sibling is never brought forward or closed, and each Window-menu command
// starts another copy. The person is told so at the first command that finds
// the folder unusable, not at every command; what was said is forgotten once
// the folder can be used again, and anything else that comes to stand in its
// place (another mode, owner or kind, another runtime folder) is said anew.
void noteUnusableBus() {
  static std::string told;
  if (!NxBusFolder().empty()) {
    told.clear();
    return;
  }
  std::string path = NxBusFolderPath();
  std::string state = busFolderState(path);
  if (told == state)
    return;
  told = state;
  std::string text = "The programs cannot find one another: the folder " + path +
                     " cannot be used (it must be a folder of yours that no one else can open). Programs that "
                     "already run are not brought forward or closed, and each Window menu command starts "
                     "another copy.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace

std::string NxSiblingAddress(const char *server, const char *user) {
  std::string address = server ? server : "";
  address += '\n';
  address += user ? user : "";
  address += '\n';
  address += std::to_string(RegGetServerPort(0));
  address += '\n';
  address += sessionDisplay();
  return address;
}

int NxLaunchWithPassword(NxLaunchRequest &request, const char *password) {
  return password ? launchWithPassword(request, password) : NxLaunchProcess(request, nullptr);
}

CString NxFindSiblingExecutable(const char *ownPath, const char *executable) {
  if (!executable || !*executable)
    return CString();
  std::string dir = folderOf(ownPath ? ownPath : "");
  if (!dir.empty()) {
    std::string beside = dir + "/" + executable;
    if (isExecutableFile(beside))
      return CString(beside);
    std::string built = dir + "/../" + executable + "/" + executable;
    if (isExecutableFile(built))
      return CString(built);
  }
  CString installed = RegGetAppPath(NX_APP_PATHS_EXECUTABLE);
  if (!installed.IsEmpty()) {
    std::string path = installed.str() + "/" + executable;
    if (isExecutableFile(path))
      return CString(path);
  }
  return CString();
}

int LaunchSiblingProgram(int index, const char *server, const char *user, const char *password, int readOnly,
                         const char *clmName) {
  if (index < 0 || index >= kSiblingRows)
    return 0;
  const NxSiblingProgramRow &row = NxSiblingProgram[index];
  noteUnusableBus();
  bool activated = false;
  // The user and port belong to the address only with a server named.
  std::string address = NxSiblingAddress(server, server && *server ? user : "");
  NxBusBroadcast(row.activateMessage, address.c_str(), [&](DWORD reply) {
    activated = reply == NX_SIBLING_ACTIVATE_ACK;
    return !activated;
  });
  if (activated)
    return 1;
  CString path = NxFindSiblingExecutable(ownExecutable().c_str(), row.executable);
  if (path.IsEmpty())
    return 0;
  NxLaunchRequest request;
  request.program = path.str();
  request.args.push_back(path.str());
  // The sibling works where the person's own start of it would: in the
  // folder the person started this program from, never beside the programs.
  request.workingDir = NxPersonFolder().str();
  // Without a server there is no login to hand on: the sibling starts
  // without one and asks for its own.
  if (!server || !*server)
    return NxLaunchProcess(request, nullptr);
  addLoginArguments(request.args, server, user, readOnly, clmName);
  return launchWithPassword(request, password);
}

void CloseSiblingPrograms(int index, const char *server, const char *user) {
  if (index < 0 || index >= kSiblingRows)
    return;
  noteUnusableBus();
  std::string address = NxSiblingAddress(server, server && *server ? user : "");
  NxBusBroadcast(NxSiblingProgram[index].closeMessage, address.c_str(), [](DWORD) { return true; });
}

int LaunchExternalApplication(const char *command, const char *server, const char *user, const char *password,
                              int readOnly, const char *clmName) {
  NxLaunchRequest request;
  request.args = nx_split_command_line(command ? command : "");
  if (request.args.empty() || request.args.front().empty())
    return 0;
  request.program = request.args.front();
  request.searchPath = true;
  addLoginArguments(request.args, server, user, readOnly, clmName);
  request.workingDir = NxPersonFolder().str();
  return launchWithPassword(request, password);
}

namespace {
// The password main() took off the command line, until the start-up takes it.
NxSecret g_hiddenPassword;
}  // namespace

int NxHideCommandLinePassword(int argc, char **argv, const char *program) {
  for (int i = 1; i + 3 < argc; ++i) {
    if (strcmp(argv[i], "connect") != 0)
      continue;
    char *word = argv[i + 3];
    size_t length = strlen(word);
    // "-" is no password: the start-up reads the password from standard input.
    if (length == 0 || strcmp(word, NX_PASSWORD_FROM_STDIN) == 0)
      return 0;
    g_hiddenPassword.Set(word, length);
    nxwipe(word, length);
    fprintf(stderr,
            "%s: warning: a password on the command line can be seen by other users until the program starts; "
            "pass \"-\" to read it from standard input, start it from a sibling program or type the password in the "
            "login dialog instead\n",
            program ? program : "program");
    return 1;
  }
  return 0;
}

int NxTakeLoginPassword(NxSecret *password) {
  if (!g_hiddenPassword.IsEmpty()) {
    if (password)
      *password = std::move(g_hiddenPassword);
    g_hiddenPassword.Clear();
    // A pipe that came as well is not left open.
    NxTakeInheritedPassword(nullptr);
    return 1;
  }
  return NxTakeInheritedPassword(password);
}

int NxTakeInheritedPassword(NxSecret *password) {
  const char *value = getenv(NX_PASSWORD_FD_VARIABLE);
  if (!value)
    return 0;
  char *end = nullptr;
  errno = 0;
  long fd = strtol(value, &end, 10);
  bool valid = errno == 0 && end != value && *end == '\0' && fd > STDERR_FILENO && fd < INT_MAX &&
               fcntl(int(fd), F_GETFD) >= 0;
  unsetenv(NX_PASSWORD_FD_VARIABLE);
  if (!valid)
    return 0;
  // Read in place, one fixed buffer wiped after: a growing string would
  // leave the password behind in each block it outgrew.
  char text[kMaxPassword + 1];
  size_t fill = 0;
  bool ok = true;
  for (;;) {
    if (fill == sizeof text) {
      ok = false;
      break;
    }
    ssize_t n = read(int(fd), text + fill, sizeof text - fill);
    if (n > 0) {
      fill += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    ok = n == 0;
    break;
  }
  close(int(fd));
  ok = ok && fill <= kMaxPassword && memchr(text, '\0', fill) == nullptr;
  if (ok && password)
    password->Set(text, fill);
  nxwipe(text, sizeof text);
  return ok ? 1 : 0;
}

CNxSiblingReceiver::CNxSiblingReceiver(int index, std::function<void()> onActivate, std::function<void()> onClose)
    : m_index(index), m_onActivate(std::move(onActivate)), m_onClose(std::move(onClose)) {}

CNxSiblingReceiver::~CNxSiblingReceiver() { Unregister(); }

int CNxSiblingReceiver::Register() {
  if (m_index < 0 || m_index >= kSiblingRows)
    return 0;
  if (m_endpoint && m_endpoint->IsOpen())
    return 1;
  m_endpoint = std::make_unique<NxBusEndpoint>();
  if (!m_endpoint->Open([this](const char *message, const char *server) { return Answer(message, server); })) {
    m_endpoint.reset();
    return 0;
  }
  return 1;
}

void CNxSiblingReceiver::Unregister() { m_endpoint.reset(); }

DWORD CNxSiblingReceiver::Answer(const char *message, const char *address) {
  if (m_index < 0 || m_index >= kSiblingRows || !message)
    return 0;
  const NxSiblingProgramRow &row = NxSiblingProgram[m_index];
  // Another session's program (another display, or a server port of its
  // own) is never ours to bring forward or close. A bare server name (no
  // session fields) is the form a hosting container of this session uses.
  bool bare = !address || !strchr(address, '\n');
  SiblingAddress asked = parseAddress(address);
  if (!bare && (asked.display != sessionDisplay() || asked.port != std::to_string(RegGetServerPort(0))))
    return 0;
  bool anyServer = asked.server.empty();
  bool same = anyServer ||
              (strcasecmp(asked.server.c_str(), m_server) == 0 && (bare || asked.user == m_user.str()));
  if (strcmp(message, row.activateMessage) == 0) {
    if (!same)
      return 0;
    if (m_onActivate)
      m_onActivate();
    return NX_SIBLING_ACTIVATE_ACK;
  }
  if (strcmp(message, row.closeMessage) == 0) {
    if (!same && !m_server.IsEmpty())
      return 0;
    if (m_onClose)
      m_onClose();
    return NX_SIBLING_CLOSE_ACK;
  }
  return 0;
}

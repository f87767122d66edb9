// Starting the sibling programs (the editor, the log viewer, the status
// viewer, the bandwidth monitor) from one another with the user's login, or
// bringing forward one that already runs for the same server; closing them
// all on the exit-all command; starting the user's external applications.
//
// The programs find one another over the local bus (platform/core/localbus.h):
// each main frame owns a CNxSiblingReceiver that answers its row's messages.
// The password never appears on a command line: it travels through a pipe
// the child inherits, whose descriptor number is in NX_PASSWORD_FD, and the
// child's start-up takes it with NxTakeInheritedPassword. The command line
// "connect SERVER USER PASSWORD" typed by a person stays accepted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

class NxSecret;

// One program: its executable and the names of the messages that bring it
// forward and close it.
struct NxSiblingProgramRow {
  const char *executable;
  const char *activateMessage;
  const char *closeMessage;
};

// Indexed by the callers' program numbers; ended by a row of nulls.
enum { NX_SIBLING_EDITOR = 0, NX_SIBLING_LOG_VIEWER = 1, NX_SIBLING_STATUS = 2, NX_SIBLING_MONITOR = 3 };
extern const NxSiblingProgramRow NxSiblingProgram[5];

// What a receiver answers when it took the request; never 0, never equal.
constexpr DWORD NX_SIBLING_ACTIVATE_ACK = 0x4E584131;  // "NXA1"
constexpr DWORD NX_SIBLING_CLOSE_ACK = 0x4E584331;     // "NXC1"

// The environment variable that names the inherited password descriptor.
#define NX_PASSWORD_FD_VARIABLE "NX_PASSWORD_FD"
// The executable whose App Paths entry names the installation directory.
#define NX_APP_PATHS_EXECUTABLE "Rulewright41.EXE"

// The bus is shared by every session of the user (other displays, other
// servers): a question names the asker's session, and only a sibling of that
// session answers. The address is the server, the login user, the server
// port configured for the session (the registry's Port, 0 when unset) and
// the display (DISPLAY, else WAYLAND_DISPLAY), one per line.
std::string NxSiblingAddress(const char *server, const char *user);

// Brings forward a running sibling of row index that works with server and
// user in this session (any sibling of that row in this session when server
// is empty); when none answers, starts one
// with the arguments "connect", server, user, "" (the password goes through
// the inherited pipe), then "readonly" when readOnly, then "/CLM:" and
// clmName when it is given and not empty, in the person's folder
// (common/startfolder.h). With an empty server there is no login to hand on:
// the sibling starts without arguments and asks for its own. 1 when a sibling
// was activated or started, 0 when it could not be started. When the bus's
// folder cannot be used, this and CloseSiblingPrograms say so (a warning
// box naming the folder) at the first command that finds it so, again only
// when something else comes to stand in its place, and go on without the bus.
int LaunchSiblingProgram(int index, const char *server, const char *user, const char *password, int readOnly,
                         const char *clmName);
// Asks every running sibling of row index in this session that works with
// server and user, or that has no server, or every one of this session when
// server is empty, to close.
void CloseSiblingPrograms(int index, const char *server, const char *user);
// Starts a user-defined application: its command split into arguments (the
// rule of nxu/cmdline.h, no shell), looked up on PATH, with the sibling
// arguments and password pipe after it, in the person's folder. 1 when
// started, 0 when not.
int LaunchExternalApplication(const char *command, const char *server, const char *user, const char *password,
                              int readOnly, const char *clmName);

struct NxLaunchRequest;
// Starts the request through NxLaunchProcess; a password that is not null
// goes into a pipe the child inherits as its descriptor 3, named by
// NX_PASSWORD_FD_VARIABLE, never into its arguments or environment. 1 when
// started, 0 when not (a password over 4096 bytes starts nothing).
int NxLaunchWithPassword(NxLaunchRequest &request, const char *password);

// Where a sibling's executable is: beside the running program (ownPath is
// its path), then, in a build tree, ../NAME/NAME from its folder, then in the
// directory of the App Paths entry of NX_APP_PATHS_EXECUTABLE. Each must be
// an executable regular file. Empty when none is.
CString NxFindSiblingExecutable(const char *ownPath, const char *executable);

// For a program's start-up: when NX_PASSWORD_FD names a descriptor, reads it
// to its end into *password (at most 4096 bytes; nothing of it is left in
// the read buffer), closes it and removes the variable; 1 then. 0 when there is no such descriptor (the password then
// comes from the command line or the login dialog).
int NxTakeInheritedPassword(NxSecret *password);

// For a program's main(), before anything copies argv: a password typed on
// the command line ("connect SERVER USER PASSWORD") is wiped from argv at
// once, so that ps and /proc/PID/cmdline no longer show it, with a warning on
// the error output that names program; the word is kept for
// NxTakeLoginPassword. The word "-" stays: it is no password, the start-up
// reads the password from standard input (common/passwordline.h). 1 when a
// password was taken off the line.
int NxHideCommandLinePassword(int argc, char **argv, const char *program);

// For a viewer's start-up after its command line was parsed into words whose
// password word was empty: the password that main() took off the command
// line, else the one of the launcher's pipe (NxTakeInheritedPassword).
// 1 when one of them gave a password.
int NxTakeLoginPassword(NxSecret *password);

class NxBusEndpoint;

// The receiving side that a program's main frame owns: answers the
// activation and close messages of its own row for the frame's current
// server and user. A question from another session (another display or
// port) gets 0. Within the session, a match (the request's server empty, or
// equal to the frame's ignoring case with the same user; for a close also a
// frame that has no server) calls the frame's handler and answers the
// acknowledgement; anything else gets 0. Only programs of the same user reach it. The close handler should begin
// the program's normal exit (with its own questions) by posting it, so that
// the answer is not held up.
class CNxSiblingReceiver {
public:
  CNxSiblingReceiver(int index, std::function<void()> onActivate, std::function<void()> onClose);
  ~CNxSiblingReceiver();
  CNxSiblingReceiver(const CNxSiblingReceiver &) = delete;
  CNxSiblingReceiver &operator=(const CNxSiblingReceiver &) = delete;

  // Starts answering; 1 when the endpoint is open.
  int Register();
  void Unregister();
  // The server and login user the frame works with now (empty: none).
  void SetSession(const char *server, const char *user)
  {
    m_server = server ? server : "";
    m_user = user ? user : "";
  }
  const CString &GetServer() const { return m_server; }
  // The answer to one request; address as NxSiblingAddress makes it.
  DWORD Answer(const char *message, const char *address);

private:
  int m_index;
  CString m_server, m_user;
  std::function<void()> m_onActivate;
  std::function<void()> m_onClose;
  std::unique_ptr<NxBusEndpoint> m_endpoint;
};

// Starting other programs: directly from an argument vector with posix_spawn,
// never through a shell, so that nothing in an argument is ever expanded or
// chained. Program code asks the installed launcher; tests install the
// recording form and look at what would have been started.
#pragma once

#include <string>
#include <vector>

struct NxLaunchRequest {
  // The program: a path, or with searchPath a name looked up on PATH when it
  // holds no '/'.
  std::string program;
  bool searchPath = false;
  // The argument vector, its first element (the program's own name) included.
  std::vector<std::string> args;
  // The child's working directory; empty keeps the caller's.
  std::string workingDir;
  // Descriptors of ours that the child gets, in order, as its descriptors 3,
  // 4, ... Nothing else beyond standard output and error is inherited;
  // standard input is the null device.
  std::vector<int> inheritFds;
  // Changes to the caller's environment: "NAME=value" sets, "NAME" removes.
  std::vector<std::string> env;
};

class NxProcessLauncher {
public:
  virtual ~NxProcessLauncher() = default;
  // Starts the program; 1 with *pid (when given) set, or 0 when it could not
  // be started.
  virtual int Launch(const NxLaunchRequest &request, int *pid) = 0;
};

// Installs the launcher (null: the system one). The caller keeps ownership.
void NxSetProcessLauncher(NxProcessLauncher *launcher);
NxProcessLauncher *NxGetProcessLauncher();
// Launch through the installed launcher.
int NxLaunchProcess(const NxLaunchRequest &request, int *pid = nullptr);

// The system launcher. The child starts with every signal at its default and
// none blocked; its end is collected in the background, so that a program
// started and forgotten leaves no zombie behind.
class NxSpawnLauncher : public NxProcessLauncher {
public:
  int Launch(const NxLaunchRequest &request, int *pid) override;
  // Leave the child to the caller, who waits for it itself (tests).
  bool collect = true;
};

// The test form: records every request instead of starting anything, with
// the bytes waiting in each inherited descriptor (read to its end, so that a
// pipe the caller filled and closed shows what it carried). Installs itself
// for its lifetime. Launch answers `result` (1 by default).
class NxRecordingLauncher : public NxProcessLauncher {
public:
  struct Launched {
    NxLaunchRequest request;
    std::vector<std::string> inherited;  // one entry per inherited descriptor
  };
  NxRecordingLauncher();
  ~NxRecordingLauncher() override;
  int Launch(const NxLaunchRequest &request, int *pid) override;
  const std::vector<Launched> &Launches() const { return m_launches; }
  int result = 1;

private:
  NxProcessLauncher *m_prev;
  std::vector<Launched> m_launches;
};

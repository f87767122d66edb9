// nx-test-server: the test management server as a program.
//
//   nx-test-server [--port N] [--fixtures DIR] [--control] [--users FILE --key FILE] [--files DIR] [--database DIR]
//                  [--status FILE] [--modules N] [--log NAME=COUNT[:SEED]]...
//
// Listens on 127.0.0.1 (port 0: a free one) and prints "port N" first. Commands
// without a rule are answered "ok" with the body of DIR/<subject>.nxs when that
// file exists. With --control it reads control lines on standard input (see
// tests/server/README.md) and ends when its input closes. With --users and
// --key clients log in first (the key file is made on the first start). With
// --files DIR it transfers files to and from DIR (src/fileservice.h). With
// --status FILE it answers the status viewer from that candidates file, and
// --modules N generates N modules as both the database and the candidates
// (src/statusservice.h). With --log the account and active-connections logs
// "nx.alog" and "nx.vlog" are served too unless named (src/logservice.h).
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>

#include "tests/server/src/logservice.h"
#include "tests/server/src/statusservice.h"
#include "tests/server/src/testserver.h"

int main(int argc, char **argv) {
  int port = 0;
  std::string fixtures;
  bool control = false;
  std::string users, key, files, database, status;
  int modules = -1;
  std::vector<std::string> logs;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--port") && i + 1 < argc) port = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--fixtures") && i + 1 < argc) fixtures = argv[++i];
    else if (!strcmp(argv[i], "--control")) control = true;
    else if (!strcmp(argv[i], "--users") && i + 1 < argc) users = argv[++i];
    else if (!strcmp(argv[i], "--key") && i + 1 < argc) key = argv[++i];
    else if (!strcmp(argv[i], "--files") && i + 1 < argc) files = argv[++i];
    else if (!strcmp(argv[i], "--database") && i + 1 < argc) database = argv[++i];
    else if (!strcmp(argv[i], "--status") && i + 1 < argc) status = argv[++i];
    else if (!strcmp(argv[i], "--modules") && i + 1 < argc) modules = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--log") && i + 1 < argc) logs.push_back(argv[++i]);
    else {
      fprintf(stderr, "usage: %s [--port N] [--fixtures DIR] [--control] [--users FILE --key FILE] [--files DIR] [--database DIR] [--status FILE] [--modules N] [--log NAME=COUNT[:SEED]]...\n", argv[0]);
      return 2;
    }
  }
  nxtest::Server server;
  if (!server.Listen(port)) {
    fprintf(stderr, "nx-test-server: cannot listen on port %d: %s\n", port, strerror(errno));
    return 1;
  }
  if (!fixtures.empty()) server.SetFixtureDir(fixtures);
  if (!files.empty()) server.SetFileDir(files);
  std::string error;
  std::string generated;
  if (modules >= 0) {
    // A database of N generated modules, and their statuses.
    char tmpl[] = "/tmp/nx-modules-XXXXXX";
    if (!mkdtemp(tmpl) || !nxtest::GenerateModules(modules, tmpl, error)) {
      fprintf(stderr, "nx-test-server: cannot generate modules: %s\n", error.c_str());
      return 1;
    }
    generated = tmpl;
    if (database.empty()) database = generated;
    if (status.empty()) status = generated + "/candidates.nxs";
  }
  if (!status.empty() && !server.OpenStatus(status, error)) {
    fprintf(stderr, "nx-test-server: %s\n", error.c_str());
    return 1;
  }
  if (!database.empty() && !server.OpenDatabase(database, error)) {
    fprintf(stderr, "nx-test-server: %s\n", error.c_str());
    return 1;
  }
  for (const std::string &log : nxtest::LogSpecsWithModeLogs(logs)) {
    if (!server.AddLog(log, error)) {
      fprintf(stderr, "nx-test-server: --log %s: %s\n", log.c_str(), error.c_str());
      return 1;
    }
  }
  if ((!users.empty() || !key.empty()) && !server.EnableLogin(users, key, error)) {
    fprintf(stderr, "nx-test-server: %s\n", error.c_str());
    return 1;
  }
  server.emit = [](const std::string &line) {
    fputs(line.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
  };
  server.emit("port " + std::to_string(server.Port()));
  std::string pending;
  if (control) {
    server.WatchFd(0, [&] {
      char buf[65536];
      ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) return;
        server.Quit();  // the test that drove us is gone
        return;
      }
      pending.append(buf, size_t(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        server.Control(line);
      }
    });
  }
  // For a person trying the monitor: each kept monitoring setup gets its data
  // updates every interval seconds. Driven tests push them by control line.
  time_t nextPush = 0;
  for (;;) {
    int wait = -1;
    if (!control && server.MonitorInterval() > 0) {
      time_t now = time(nullptr);
      if (nextPush == 0) nextPush = now + server.MonitorInterval();
      if (now >= nextPush) {
        server.PushMonitorUpdates(uint32_t(now));
        nextPush = now + server.MonitorInterval();
      }
      wait = int(nextPush - now) * 1000;
    }
    if (!server.Poll(wait)) break;
  }
  if (!generated.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(generated, ec);
  }
  return 0;
}

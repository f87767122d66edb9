// A second program on the local bus for the bus tests.
//
//   bus_peer REPLY [SERVER]   opens an endpoint that answers REPLY (decimal)
//                             to every question, or only to those naming
//                             SERVER (else 0), and prints "got MESSAGE|SERVER"
//                             for each question it is asked
//   bus_peer silent           listens on a socket of the bus but never answers
//
// Prints "ready PATH" once it listens; ends when its standard input closes.
// A line "ask MESSAGE SERVER" on its standard input makes the endpoint's
// program ask the bus itself, from its message loop as a program does: it
// prints "asking", then "replies R..." with every reply it got.
// A line "wait" makes its loop wait as a request waits for a server's reply,
// taking only timers, paints and socket notices, until a line "done": it
// prints "waiting", then "waited". A line "block" keeps its loop's thread
// busy, taking no message at all, until a line "unblock": "blocked", then
// "unblocked".
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/localbus.h"
#include "platform/core/msgqueue.h"

namespace {

struct Quitter : NxMessageTarget {
  LRESULT DispatchQueuedMessage(UINT, WPARAM, LPARAM) override {
    PostQuitMessage(0);
    return 0;
  }
};

std::mutex g_sayLock;

void say(const std::string &line) {
  std::lock_guard<std::mutex> g(g_sayLock);
  fputs((line + "\n").c_str(), stdout);
  fflush(stdout);
}

// Asks the bus on the loop's thread what the standard input's "ask" lines say.
struct Asker : NxMessageTarget {
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> asks;
  LRESULT DispatchQueuedMessage(UINT, WPARAM, LPARAM) override {
    std::pair<std::string, std::string> ask;
    {
      std::lock_guard<std::mutex> g(mu);
      if (asks.empty()) return 0;
      ask = asks.front();
      asks.erase(asks.begin());
    }
    say("asking");
    std::string replies = "replies";
    NxBusBroadcast(ask.first.c_str(), ask.second.c_str(), [&](DWORD r) {
      replies += " " + std::to_string(r);
      return true;
    });
    say(replies);
    return 0;
  }
};

// Holds the loop's thread in a wait of its own until the reader says so.
struct Busy : NxMessageTarget {
  std::mutex mu;
  std::condition_variable cv;
  bool waiting = false, blocking = false;
  std::atomic<bool> waitOver{false};
  LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override {
    if (message == WM_USER + 1) {
      // A request's wait: what a program runs while the server holds its reply.
      const UINT mask = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;
      NxPumpScope scope(mask);
      say("waiting");
      while (!waitOver.load()) {
        if (NxPumpMessage(mask)) continue;
        NxWaitMessage(mask, -1);
      }
      waitOver = false;
      say("waited");
    } else if (message == WM_USER + 2) {
      std::unique_lock<std::mutex> g(mu);
      say("blocked");
      cv.wait(g, [&] { return !blocking; });
      say("unblocked");
    }
    return 0;
  }
};

int silent() {
  std::string path = NxBusFolder() + "/0-silent.sock";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0) return 1;
  say("ready " + path);
  std::thread([fd] {
    int c = accept(fd, nullptr, nullptr);
    char buf[64];
    if (c >= 0 && recv(c, buf, sizeof buf, 0) > 0) say("got");
  }).detach();
  char b;
  while (read(0, &b, 1) > 0) {
  }
  unlink(path.c_str());
  _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && !strcmp(argv[1], "silent")) return silent();
  if (argc < 2) return 2;
  DWORD reply = DWORD(strtoul(argv[1], nullptr, 10));
  std::string only = argc >= 3 ? argv[2] : "";
  NxBusEndpoint endpoint;
  if (!endpoint.Open([&](const char *message, const char *server) {
        say(std::string("got ") + message + "|" + server);
        return only.empty() || only == server ? reply : DWORD(0);
      }))
    return 1;
  say("ready " + endpoint.Path());
  Quitter quitter;
  Asker asker;
  Busy busy;
  std::thread([&] {
    std::string line;
    char b;
    while (read(0, &b, 1) > 0) {
      if (b != '\n') {
        line += b;
        continue;
      }
      std::istringstream words(line);
      std::string verb, message, server;
      if (line == "wait") {
        PostMessage(&busy, WM_USER + 1, 0, 0);
      } else if (line == "done") {
        busy.waitOver = true;
        NxQueueWake();
      } else if (line == "block") {
        {
          std::lock_guard<std::mutex> g(busy.mu);
          busy.blocking = true;
        }
        PostMessage(&busy, WM_USER + 2, 0, 0);
      } else if (line == "unblock") {
        {
          std::lock_guard<std::mutex> g(busy.mu);
          busy.blocking = false;
        }
        busy.cv.notify_all();
      } else if (words >> verb >> message >> server && verb == "ask") {
        {
          std::lock_guard<std::mutex> g(asker.mu);
          asker.asks.emplace_back(message, server);
        }
        PostMessage(&asker, WM_USER, 0, 0);
      }
      line.clear();
    }
    PostMessage(&quitter, WM_USER, 0, 0);
  }).detach();
  NxRunMessageLoop();
  endpoint.Close();
  return 0;
}

// Long operations of the test server: the reply, then notes and the end,
// at once, on the control line or never; aborts by the request's seq.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/testserver.h"

namespace {

struct Client {
  int fd = -1;
  explicit Client(int port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  }
  ~Client() { close(fd); }
  void send(const std::string &subject, int seq, const std::string &body) {
    std::string text = "(command :type (command) :subject (" + subject + ") :seq (" + std::to_string(seq) +
                       ") :body (body " + body + "))";
    std::string p = nxtest::Header(2, uint32_t(text.size() + 1)) + text + std::string(1, '\0');
    ASSERT_EQ(ssize_t(p.size()), write(fd, p.data(), p.size()));
  }
  // The bodies of the packets the last drain() read, flattened as there.
  std::vector<std::string> bodies;
  // Every packet waiting now, as "subject seq body-text" lines.
  std::vector<std::string> drain() {
    bodies.clear();
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) bytes.append(buf, size_t(n));
    std::vector<std::string> out;
    for (size_t pos = 0; pos + 8 <= bytes.size();) {
      const unsigned char *h = reinterpret_cast<const unsigned char *>(bytes.data() + pos);
      uint32_t len = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
      std::string packet = bytes.substr(pos + 8, len);
      NxSet *s = h[3] == 1 ? DecodeNxSet(reinterpret_cast<const unsigned char *>(packet.data()), packet.size(), nullptr)
                           : nxset_from_string(packet.c_str());
      pos += 8 + len;
      if (!s) {
        out.push_back("<undecodable>");
        continue;
      }
      nxset_addref(s);
      auto text = [&](const char *k) {
        NxSet *v = s->Find(NxAtom(k));
        return std::string(v ? v->Name().Text() : "-");
      };
      NxSet *body = s->Find(NxAtom("body"));
      const char *bt = body ? nxset_to_string(nullptr, 0, body) : nullptr;
      std::string line = text("subject") + " " + text("seq");
      // The set text on one line: runs of white space as one blank.
      std::string flat;
      for (const char *q = bt ? bt : "-"; *q; ++q) {
        bool space = *q == ' ' || *q == '\n' || *q == '\t';
        if (!space) flat += *q;
        else if (!flat.empty() && flat.back() != ' ') flat += ' ';
      }
      while (!flat.empty() && flat.back() == ' ') flat.pop_back();
      for (size_t at; (at = flat.find(" )")) != std::string::npos;) flat.erase(at, 1);
      bodies.push_back(flat);
      if (text("type") == "reply") line += " " + text("status") + (text("error-code") != "-" ? " " + text("error-code") : "");
      else line += " " + flat;
      out.push_back(line);
      nxset_release(s);
    }
    return out;
  }
};

class Operations : public ::testing::Test {
protected:
  nxtest::Server server;
  int port = 0;
  std::vector<std::string> said;
  void SetUp() override {
    port = server.Listen(0);
    ASSERT_GT(port, 0);
    server.emit = [this](const std::string &s) { said.push_back(s); };
  }
  std::string control(const std::string &line) {
    said.clear();
    server.Control(line);
    return said.empty() ? "" : said.back();
  }
  void stepUntil(size_t n) {
    while (server.Requests().size() < n) server.Poll(-1);
  }
};

TEST_F(Operations, NotesThenTheEndFollowTheReplyWithTheRequestsSeq) {
  ASSERT_EQ("ok", control("operation subject=verify-filter notes=first%20line,second end=ok result=done"));
  ASSERT_EQ("ok", control("operation subject=view-filter end=failed error=bad%20rule message=look"));
  Client c(port);
  c.send("verify-filter", 5, ":rulebase (Std)");
  c.send("view-filter", 6, "");
  c.send("verify-filter", 7, "");  // the rule answered once: the server's own answer
  stepUntil(3);
  EXPECT_EQ((std::vector<std::string>{
                "verify-filter 5 ok",
                "operation-note 5 (body :note (\"first line\"))",
                "operation-note 5 (body :note (second))",
                "operation-done 5 (body :operation-ok (true) :result (done))",
                "view-filter 6 ok",
                "operation-done 6 (body :operation-ok (false) :error (\"bad rule\") :message (look))",
                "verify-filter 7 ok",
                "operation-note 7 (body :note (\"Verifying the policy \"))",
                "operation-done 7 (body :operation-ok (true))",
            }),
            c.drain());
}

// Without a rule the policy operations a person starts by hand end by
// themselves: notes naming what they work on, then a successful end.
TEST_F(Operations, WithoutARuleThePolicyOperationsEndByThemselves) {
  Client c(port);
  c.send("verify-filter", 1, ":rulename (Std) :rule-base (\"\")");
  c.send("view-filter", 2, ":rulename (Std)");
  c.send("install-filter", 3, ":rulename (Std) :targets (target : (gw1) : (gw2))");
  c.send("uninstall-filter", 4, ":targets (target : (gw1))");
  c.send("do-command", 5, ":notifications () : (quaydam) : (verify) : (Std.F)");
  c.send("database-download", 6, ":targets (target : (gw1))");
  c.send("get-candidates", 7, "");  // not an operation: an ordinary reply
  stepUntil(7);
  EXPECT_EQ((std::vector<std::string>{
                "verify-filter 1 ok",
                "operation-note 1 (body :note (\"Verifying policy Std \"))",
                "operation-done 1 (body :operation-ok (true))",
                "view-filter 2 ok",
                "operation-done 2 (body :operation-ok (true) :result (\"# The script of policy Std, as the test server "
                "compiles it \"))",
                "install-filter 3 ok",
                "operation-note 3 (body :note (\"Installing policy Std on gw1 \"))",
                "operation-note 3 (body :note (\"Installing policy Std on gw2 \"))",
                "operation-done 3 (body :operation-ok (true))",
                "uninstall-filter 4 ok",
                "operation-note 4 (body :note (\"Uninstalling the policy on gw1 \"))",
                "operation-done 4 (body :operation-ok (true))",
                "do-command 5 ok",
                "operation-note 5 (body :note (\"quaydam verify Std.F: done \"))",
                "operation-done 5 (body :operation-ok (true))",
                "database-download 6 ok",
                "operation-note 6 (body :note (\"Installing the user database on gw1 \"))",
                "operation-done 6 (body :operation-ok (true))",
                "get-candidates 7 ok",
            }),
            c.drain());
}

TEST_F(Operations, AWordOfTheBodyPicksTheRuleAndARefusedRequestStartsNothing) {
  ASSERT_EQ("ok", control("operation subject=do-command match=gw2 end=failed error=no count=-1"));
  ASSERT_EQ("ok", control("operation subject=do-command reply=error"));
  ASSERT_EQ("ok", control("operation subject=do-command end=ok count=-1"));
  Client c(port);
  c.send("do-command", 1, ":target (gw22)");  // not the word gw2: the refusal rule
  c.send("do-command", 2, ":target (gw2)");
  c.send("do-command", 3, ":target (gw1)");
  stepUntil(3);
  EXPECT_EQ((std::vector<std::string>{
                "do-command 1 error 5",
                "do-command 2 ok",
                "operation-done 2 (body :operation-ok (false) :error (no))",
                "do-command 3 ok",
                "operation-done 3 (body :operation-ok (true))",
            }),
            c.drain());
}

TEST_F(Operations, ControlEndsAndAbortsGoByTheSeqTheyName) {
  ASSERT_EQ("ok", control("operation subject=install-filter end=control count=2 result=(r%20:a%20(1))"));
  ASSERT_EQ("ok", control("operation subject=uninstall-filter end=never abort=refuse"));
  ASSERT_EQ("ok", control("operation subject=view-filter end=never abort=ignore"));
  Client c(port);
  c.send("install-filter", 10, "");
  c.send("install-filter", 11, "");
  c.send("uninstall-filter", 12, "");
  c.send("view-filter", 13, "");
  stepUntil(4);
  EXPECT_EQ((std::vector<std::string>{"install-filter 10 ok", "install-filter 11 ok", "uninstall-filter 12 ok",
                                      "view-filter 13 ok"}),
            c.drain());
  // The abort names the first install, not the last request sent.
  c.send("abort-command", 14, ":seq (10)");
  c.send("abort-command", 15, ":seq (12)");
  c.send("abort-command", 16, ":seq (13)");
  c.send("abort-command", 17, ":seq (10)");  // already gone
  stepUntil(8);
  EXPECT_EQ((std::vector<std::string>{"abort-command 14 ok", "operation-aborted 10 (body)", "abort-command 15 error 7",
                                      "abort-command 16 ok", "abort-command 17 error 404"}),
            c.drain());
  EXPECT_EQ("ok 0", control("opend seq=10"));
  EXPECT_EQ("ok 1", control("opend"));  // only 11 waits for the control line
  EXPECT_EQ((std::vector<std::string>{"operation-done 11 (body :operation-ok (true) :result (r :a (1)))"}), c.drain());
  EXPECT_EQ("ok 0", control("opend"));
  EXPECT_EQ("error an operation needs a subject", control("operation end=ok"));
  EXPECT_EQ("error end is ok, failed, control or never", control("operation subject=x end=later"));
}

// A folder holding one resolve.nxs, removed afterwards.
struct ResolveFolder {
  std::string path;
  explicit ResolveFolder(const char *table) {
    char tmpl[] = "/tmp/nx-resolve-XXXXXX";
    path = mkdtemp(tmpl);
    if (table) {
      FILE *f = fopen((path + "/resolve.nxs").c_str(), "w");
      fputs(table, f);
      fclose(f);
    }
  }
  ~ResolveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Writes one file of a folder the server is to take as its database.
void WriteFolderFile(const std::string &folder, const char *name, const char *text)
{
  FILE *f = fopen((folder + "/" + name).c_str(), "w");
  ASSERT_NE(f, nullptr) << name;
  fputs(text, f);
  fclose(f);
}

// The text of a file the server keeps in its database folder, empty when
// there is none.
std::string FolderFileText(const std::string &folder, const char *name)
{
  FILE *f = fopen((folder + "/" + name).c_str(), "r");
  std::string text;
  char buf[4096];
  for (size_t n; f && (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  if (f) fclose(f);
  return text;
}

// A set text without its blanks, tabs and line ends, so that a check reads
// the names and their nesting whatever the layout the server writes.
std::string WithoutBlanks(const std::string &text)
{
  std::string out;
  for (char ch : text)
    if (ch != '\t' && ch != '\n' && ch != ' ') out += ch;
  return out;
}

const char kResolveTable[] =
    "(resolve\n"
    "\t:tcp-port (\n\t\t:http (80)\n\t\t:smtp (25)\n\t)\n"
    "\t:udp-port (\n\t\t:domain (53)\n\t)\n"
    "\t:rpc (\n\t\t:nfs (100003)\n\t)\n"
    "\t:host (\n\t\t:web-srv (198.51.100.10)\n\t)\n"
    "\t:network (\n\t\t:dmz-net (\"198.51.100.0/255.255.255.0\")\n\t)\n"
    ")\n";

TEST_F(Operations, ResolveNameAnswersFromTheTableAfterThePlainReply) {
  ResolveFolder folder(kResolveTable);
  server.SetFixtureDir(folder.path);
  Client c(port);
  struct Case {
    const char *body;
    const char *done;
  } cases[] = {
      {":type (tcp-port) :name (http)", "(body :operation-ok (true) :result (80))"},
      {":type (TCP-PORT) :name (SMTP)", "(body :operation-ok (true) :result (25))"},
      {":type (udp-port) :name (domain)", "(body :operation-ok (true) :result (53))"},
      {":type (rpc) :name (nfs)", "(body :operation-ok (true) :result (100003))"},
      // A name of another type is not known under this one.
      {":type (udp-port) :name (http)", "(body :operation-ok (false) :error (\"unknown name http\"))"},
      // Hosts answer their address, networks "address/mask".
      {":type (host) :name (web-srv)", "(body :operation-ok (true) :result (198.51.100.10))"},
      {":type (network) :name (DMZ-net)", "(body :operation-ok (true) :result (\"198.51.100.0/255.255.255.0\"))"},
      {":type (host) :name (dmz-net)", "(body :operation-ok (false) :error (\"unknown name dmz-net\"))"},
      {":type (ldap) :name (http)", "(body :operation-ok (false) :error (\"cannot resolve names of type ldap\"))"},
      {":type (tcp-port)", "(body :operation-ok (false) :error (\"unknown name (none)\"))"},
  };
  int seq = 20;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.body);
    c.send("resolve-name", seq, k.body);
    stepUntil(size_t(seq - 19));
    EXPECT_EQ((std::vector<std::string>{"resolve-name " + std::to_string(seq) + " ok",
                                        "operation-done " + std::to_string(seq) + " " + k.done}),
              c.drain());
    ++seq;
  }
}

TEST_F(Operations, ResolveNameGoesByTheDatabaseFolderAndLeavesRulesFirst) {
  ResolveFolder fixtures(nullptr);  // no table: the plain fixture answer
  ResolveFolder database(kResolveTable);
  server.SetFixtureDir(fixtures.path);
  Client c(port);
  c.send("resolve-name", 1, ":type (tcp-port) :name (http)");
  stepUntil(1);
  EXPECT_EQ((std::vector<std::string>{"resolve-name 1 ok"}), c.drain());

  ASSERT_EQ(0u, control("database " + database.path).rfind("ok ", 0));
  ASSERT_EQ("ok", control("rule subject=resolve-name status=error code=5 errtext=refused"));
  c.send("resolve-name", 2, ":type (tcp-port) :name (http)");
  c.send("resolve-name", 3, ":type (tcp-port) :name (http)");
  stepUntil(3);
  EXPECT_EQ((std::vector<std::string>{"resolve-name 2 error 5", "resolve-name 3 ok",
                                      "operation-done 3 (body :operation-ok (true) :result (80))"}),
            c.drain());
}

TEST_F(Operations, AnUnreadableTableFailsTheOperation) {
  ResolveFolder folder("(resolve\n\t:tcp-port (\n\t\t:http (80)\n");
  server.SetFixtureDir(folder.path);
  Client c(port);
  c.send("resolve-name", 4, ":type (tcp-port) :name (http)");
  stepUntil(1);
  EXPECT_EQ((std::vector<std::string>{"resolve-name 4 ok",
                                      "operation-done 4 (body :operation-ok (false) :error (\"unreadable resolve.nxs\"))"}),
            c.drain());
}

// The rule-base query: the server picks the rules as the editor does offline,
// for security and address-translation rule bases alike; a rule comes first.
TEST_F(Operations, ApplyRulesSelectionAnswersTheSelectedRuleNumbers) {
  Client c(port);
  struct Case {
    const char *body;
    const char *reply;
    const char *answer;
  } cases[] = {
      {":selection (q : (\"\" :column (dst) :explicit (true) :contain (\"\" : (dmz))))"
       " :rules (\"\" :rule (\"\" :dst (\"\" : (web))) :rule (\"\" :dst (\"\" : (dmz))) :rule (\"\" :dst (\"\" : (dmz))))",
       "ok", "( : (2) : (3))"},
      {":selection (q :negate (true) : (\"\" :column (dst_adtr) :contain (\"\" : (dmz))))"
       " :rules (\"\" :rule_adtr (\"\" :dst_adtr (\"\" : (dmz))) :rule_adtr (\"\" :dst_adtr (\"\" : (web))))",
       "ok", "( : (2))"},
      {":selection (q :operation (and)) :rules (\"\")", "ok", "()"},
      {":selection (q :operation (and))", "error 400", "-"},
  };
  int seq = 30;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.body);
    c.send("apply-rules-selection", seq, k.body);
    stepUntil(size_t(seq - 29));
    EXPECT_EQ((std::vector<std::string>{"apply-rules-selection " + std::to_string(seq) + " " + k.reply}), c.drain());
    ASSERT_EQ(1u, c.bodies.size());
    EXPECT_EQ(k.answer, c.bodies[0]);
    ++seq;
  }
  ASSERT_EQ("ok", control("rule subject=apply-rules-selection status=error code=7"));
  c.send("apply-rules-selection", 40, ":selection (q :operation (and)) :rules (\"\" :rule (\"\"))");
  stepUntil(5);
  EXPECT_EQ((std::vector<std::string>{"apply-rules-selection 40 error 7"}), c.drain());
}

// The certificate authority's key from cert-query.nxs of the database folder,
// else of the fixtures folder; a body without an object is refused, and a
// rule comes first.
TEST_F(Operations, CertQueryAnswersTheKeyFile) {
  ResolveFolder fixtures(nullptr);
  std::filesystem::copy_file(NX_FIXTURES "/server/cert-query.nxs", fixtures.path + "/cert-query.nxs");
  ResolveFolder database(nullptr);
  server.SetFixtureDir(fixtures.path);
  Client c(port);
  const std::string key =
      "(cert-query :key-id (4f1c2a90) :date (\"12-Mar-2026 10:15:00\") :exponent (65537) "
      ":modulus (c3a1f09e4b7d22e81a5c6f3390b4de7721aa0c95e6f14b8d03c2797be5a64f1d))";
  c.send("cert-query", 1, ":object (\"\" :type (ca))");
  c.send("cert-query", 2, "");
  stepUntil(2);
  EXPECT_EQ((std::vector<std::string>{"cert-query 1 ok", "cert-query 2 error 400"}), c.drain());
  ASSERT_EQ(2u, c.bodies.size());
  EXPECT_EQ(key, c.bodies[0]);
  EXPECT_EQ("-", c.bodies[1]);

  // In database mode the database folder's file answers.
  FILE *f = fopen((database.path + "/cert-query.nxs").c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("(cert-query :key-id (db-key))\n", f);
  fclose(f);
  ASSERT_EQ(0u, control("database " + database.path).rfind("ok ", 0));
  c.send("cert-query", 3, ":object (\"\" :type (ca))");
  stepUntil(3);
  EXPECT_EQ((std::vector<std::string>{"cert-query 3 ok"}), c.drain());
  EXPECT_EQ((std::vector<std::string>{"(cert-query :key-id (db-key))"}), c.bodies);

  ASSERT_EQ("ok", control("rule subject=cert-query status=error code=9 errtext=no%20key"));
  c.send("cert-query", 4, ":object (\"\" :type (ca))");
  stepUntil(4);
  EXPECT_EQ((std::vector<std::string>{"cert-query 4 error 9"}), c.drain());
}

}  // namespace

// An install that ends by itself is recorded in the database folder: the
// installed-policy list names each target with the policy, time, status and
// user, the target's rule base and objects are kept for Show Policy, and an
// uninstall takes the target off the list.
TEST_F(Operations, InstallsAreRecordedForTheInstalledPolicyList) {
  ResolveFolder database(nullptr);
  FILE *f = fopen((database.path + "/objects.nxs").c_str(), "w");
  fputs("(objects :netobj (\n: (gw1 :type (gateway))\n: (gw2 :type (gateway))\n)\n)\n", f);
  fclose(f);
  std::string opened = control("database " + database.path);
  ASSERT_EQ(0u, opened.rfind("ok ", 0)) << opened;
  Client c(port);
  c.send("get-installed-candidates", 1, "");
  stepUntil(1);
  c.drain();
  EXPECT_EQ(c.bodies, std::vector<std::string>{"(body :objects ())"}) << "nothing installed yet";

  c.send("install-filter", 2,
         ":targets (target\n: (gw1 :type (gateway))\n: (gw2 :type (gateway))\n) "
         ":rule-base (\n:rule (r :action (\n: (drop)\n))\n) :rulename (Standard)");
  stepUntil(2);
  c.drain();
  c.send("get-installed-candidates", 3, "");
  stepUntil(3);
  c.drain();
  ASSERT_EQ(c.bodies.size(), 1u);
  const std::string &list = c.bodies[0];
  for (const char *part : {": (gw1 :target (gw1) :policy (Standard) :time (", ":status (Installed) :installed-by (client-",
                           ": (gw2 :target (gw2) :policy (Standard)"})
    EXPECT_NE(list.find(part), std::string::npos) << part << " in " << list;

  c.send("load-installed-rulebase", 4, ":target (gw2)");
  stepUntil(4);
  c.drain();
  ASSERT_EQ(c.bodies.size(), 1u);
  EXPECT_EQ(c.bodies[0], "(body :objects (\"##Standard\" :rule (r :action ( : (drop)))))");
  c.send("load-target-objects", 5, ":target (gw1)");
  stepUntil(5);
  c.drain();
  ASSERT_EQ(c.bodies.size(), 1u);
  EXPECT_NE(c.bodies[0].find("(gw2 :type (gateway))"), std::string::npos) << c.bodies[0];

  c.send("uninstall-filter", 6, ":targets (target\n: (gw1 :type (gateway))\n)");
  stepUntil(6);
  c.drain();
  c.send("get-installed-candidates", 7, "");
  stepUntil(7);
  c.drain();
  ASSERT_EQ(c.bodies.size(), 1u);
  EXPECT_EQ(c.bodies[0].find("gw1"), std::string::npos) << c.bodies[0];
  EXPECT_NE(c.bodies[0].find(": (gw2 :target (gw2)"), std::string::npos) << c.bodies[0];
}

// An object modified under a new name with `#oldname` naming its former
// self is renamed: one element under the new name, and the groups, the
// references, the plain names of objects and rule actions, the users'
// locations and the rule cells that named the old name name the new one. The markers are not kept; a rename onto a name
// another object holds is refused and changes nothing.
TEST_F(Operations, ARenameTakesThePlaceOfTheFormerObjectAndWhatNamedItFollows) {
  ResolveFolder database(nullptr);
  auto write = [&](const char *name, const char *text) { WriteFolderFile(database.path, name, text); };
  write("objects.nxs",
        "(objects :netobj (\n: (lan :type (network))\n: (gw :type (gateway) :encdomain (\n:type (refobj)\n"
        ":refname (\"#_lan\")\n))\n: (nets :type (group)\n: (lan)\n: (wan)\n)\n: (wan :type (network))\n"
        ": (node :type (host) :gateway_cluster (lan))\n)\n)\n");
  write("users.nxs", "(users\n: (joe :type (user) :sources (\n: (lan)\n)\n)\n)\n");
  write("rules.nxs",
        "(\n:rule-base (\"##Standard\"\n:rule (\n:src (\n: (lan)\n: (wan)\n)\n:action (\n: (Encrypt :type (encrypt) "
        ":scheme (ISAKMP) :isakmp.gateway (lan))\n)\n:comments (lan)\n)\n)\n)\n");
  write("qdrules.nxs", "(\n:qd-rule-base (\"##Standard\"\n:installon (\n: (\n:target (lan)\n)\n)\n)\n)\n");
  std::string opened = control("database " + database.path);
  ASSERT_EQ(0u, opened.rfind("ok ", 0)) << opened;
  std::string dir = opened.substr(3);
  auto read = [&](const char *name) { return FolderFileText(dir, name); };
  Client c(port);
  // Onto the name of another object: refused, nothing changed.
  c.send("modify-net-obj", 1,
         ":object (\n:type (network) :\"#name\" (\n:type (refobj) :refname (\"#_wan\")) "
         ":\"#oldname\" (\n:type (refobj) :refname (\"#_lan\")))");
  stepUntil(1);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"modify-net-obj 1 error 409"});
  EXPECT_NE(WithoutBlanks(read("objects.nxs")).find(":(lan:type(network))"), std::string::npos);

  c.send("modify-net-obj", 2,
         ":object (\n:type (network) :color (red) :\"#name\" (\n:type (refobj) :refname (\"#_lan2\")) "
         ":\"#oldname\" (\n:type (refobj) :refname (\"#_lan\")))");
  stepUntil(2);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"modify-net-obj 2 ok"});
  std::string objects = WithoutBlanks(read("objects.nxs"));
  EXPECT_EQ(objects.find(":(lan:"), std::string::npos) << objects;
  EXPECT_NE(objects.find(":(lan2:type(network):color(red))"), std::string::npos) << objects;
  EXPECT_NE(objects.find(":(nets:type(group):(lan2):(wan))"), std::string::npos) << objects;
  EXPECT_NE(objects.find(":refname(\"#_lan2\")"), std::string::npos) << objects;
  EXPECT_EQ(objects.find("#oldname"), std::string::npos) << objects;
  EXPECT_EQ(objects.find("#name"), std::string::npos) << objects;
  EXPECT_NE(WithoutBlanks(read("users.nxs")).find(":sources(:(lan2))"), std::string::npos) << read("users.nxs");
  std::string rules = WithoutBlanks(read("rules.nxs"));
  EXPECT_NE(rules.find(":src(:(lan2):(wan))"), std::string::npos) << rules;
  EXPECT_NE(rules.find(":isakmp.gateway(lan2)"), std::string::npos) << rules;
  EXPECT_NE(rules.find(":comments(lan)"), std::string::npos) << "a text is no name: " << rules;
  EXPECT_NE(objects.find(":(node:type(host):gateway_cluster(lan2))"), std::string::npos) << objects;
  EXPECT_NE(WithoutBlanks(read("qdrules.nxs")).find(":target(lan2)"), std::string::npos) << read("qdrules.nxs");

  // A modify that keeps the name (its marker names itself) renames nothing.
  c.send("modify-net-obj", 3,
         ":object (\n:type (network) :\"#name\" (\n:type (refobj) :refname (\"#_wan\")) "
         ":\"#oldname\" (\n:type (refobj) :refname (\"#_wan\")))");
  stepUntil(3);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"modify-net-obj 3 ok"});
  objects = WithoutBlanks(read("objects.nxs"));
  EXPECT_NE(objects.find(":(wan:type(network))"), std::string::npos) << objects;
  EXPECT_NE(objects.find(":(nets:type(group):(lan2):(wan))"), std::string::npos) << objects;

  // A whole table sent has its markers taken off as well.
  c.send("send-conf-objects", 4,
         ":objects (objects :netobj (\n: (lan2 :type (network) :\"#oldname\" (\n:type (refobj) :refname (\"#_lan\")))\n))");
  stepUntil(4);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"send-conf-objects 4 ok"});
  objects = WithoutBlanks(read("objects.nxs"));
  EXPECT_NE(objects.find(":(lan2:type(network))"), std::string::npos) << objects;
  EXPECT_EQ(objects.find("#oldname"), std::string::npos) << objects;
}

// An entry of the user database set under a new name with `old-name` naming
// its former self is renamed as a modified object is: the rule cells (the
// group itself, its user-access entries "GROUP@WHERE", not another group's
// whose name only begins alike), the groups that hold it, the users' `groups`
// and the references of the object tables name the new name. A set that
// keeps its name renames nothing.
TEST_F(Operations, ARenamedUserGroupIsFollowedAsARenamedObjectIs) {
  ResolveFolder database(nullptr);
  auto write = [&](const char *name, const char *text) { WriteFolderFile(database.path, name, text); };
  write("objects.nxs",
        "(objects :netobj (\n: (lan :type (network))\n)\n:servers (\n: (ufp :type (ufp) :auth_user_group (\n"
        ":type (refobj)\n:refname (\"#_ops\")\n))\n)\n)\n");
  write("users.nxs",
        "(users\n: (\"All Users\" :type (usrgroup)\n: (ops)\n: (ann)\n)\n: (ops :type (usrgroup) :old-name (ops)\n"
        ": (ann)\n)\n: (opsx :type (usrgroup))\n: (ann :type (user) :groups (\n: (ops :type (usrgroup))\n)\n)\n)\n");
  write("rules.nxs",
        "(\n:rule-base (\"##Standard\"\n:rule (\n:src (\n: (lan)\n: (ops)\n)\n)\n:rule (\n:src (\n"
        ": (\"ops@lan\" :type (usrgroup) :at (lan))\n: (\"opsx@Any\" :type (usrgroup) :at (Any))\n)\n"
        ":comments (\"ops@lan\")\n)\n)\n)\n");
  std::string opened = control("database " + database.path);
  ASSERT_EQ(0u, opened.rfind("ok ", 0)) << opened;
  std::string dir = opened.substr(3);
  auto read = [&](const char *name) { return FolderFileText(dir, name); };
  const std::string rulesBefore = read("rules.nxs");
  Client c(port);
  // Saved under its own name: nothing follows.
  c.send("set-user-group", 1, ":group (ops :type (usrgroup) :old-name (ops)\n: (ann)\n)");
  stepUntil(1);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"set-user-group 1 ok"});
  EXPECT_EQ(read("rules.nxs"), rulesBefore);

  c.send("set-user-group", 2, ":group (ops-team :type (usrgroup) :old-name (ops)\n: (ann)\n)");
  stepUntil(2);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"set-user-group 2 ok"});
  std::string rules = WithoutBlanks(read("rules.nxs"));
  EXPECT_NE(rules.find(":src(:(lan):(ops-team))"), std::string::npos) << rules;
  EXPECT_NE(rules.find(":(ops-team@lan:type(usrgroup):at(lan))"), std::string::npos) << rules;
  EXPECT_NE(rules.find(":(opsx@Any:"), std::string::npos) << "another group stays: " << rules;
  EXPECT_NE(rules.find(":comments(ops@lan)"), std::string::npos) << "a text is no name: " << rules;
  std::string users = WithoutBlanks(read("users.nxs"));
  EXPECT_EQ(users.find(":(ops:"), std::string::npos) << users;
  EXPECT_NE(users.find(":(\"AllUsers\":type(usrgroup):(ops-team):(ann))"), std::string::npos) << users;
  EXPECT_NE(users.find(":groups(:(ops-team:type(usrgroup)))"), std::string::npos) << users;
  EXPECT_NE(users.find(":(opsx:type(usrgroup))"), std::string::npos) << users;
  EXPECT_NE(WithoutBlanks(read("objects.nxs")).find(":refname(\"#_ops-team\")"), std::string::npos)
      << read("objects.nxs");
}

// Whatever file stores a reference to a renamed object follows it, at any
// depth and under any key: the users' RADIUS server and an external group's
// account unit, a reference inside a rule cell's value, another object's
// interface. A reference to another object, and a name that only begins
// alike, stay.
TEST_F(Operations, ARenameIsFollowedIntoEveryReferenceOfEveryFile) {
  ResolveFolder database(nullptr);
  auto write = [&](const char *name, const char *text) { WriteFolderFile(database.path, name, text); };
  write("objects.nxs",
        "(objects :netobj (\n: (gw :type (gateway) :if-0 (\n:netaccess (\n:type (refobj) :refname (\"#_rad1\"))))\n)\n"
        ":servers (\n: (rad1 :type (radius))\n: (rad10 :type (radius))\n)\n)\n");
  write("users.nxs",
        "(users\n: (joe :type (user) :radius_server (\n:type (refobj) :refname (\"#_rad1\")))\n"
        ": (ann :type (user) :radius_server (\n:type (refobj) :refname (\"#_rad10\")))\n"
        ": (dir :type (extusrgroup) :au (\n:type (refobj) :refname (\"#_rad1\")))\n)\n");
  write("rules.nxs",
        "(\n:rule-base (\"##Standard\"\n:rule (\n:action (\n: (\"Client Auth\" :type (auth_client) "
        ":verifier (\n:type (refobj) :refname (\"#_rad1\")))\n)\n)\n)\n)\n");
  std::string opened = control("database " + database.path);
  ASSERT_EQ(0u, opened.rfind("ok ", 0)) << opened;
  std::string dir = opened.substr(3);
  auto read = [&](const char *name) { return WithoutBlanks(FolderFileText(dir, name)); };
  Client c(port);
  c.send("modify-server-obj", 1,
         ":object (\n:type (radius) :\"#name\" (\n:type (refobj) :refname (\"#_radius-main\")) "
         ":\"#oldname\" (\n:type (refobj) :refname (\"#_rad1\")))");
  stepUntil(1);
  EXPECT_EQ(c.drain(), std::vector<std::string>{"modify-server-obj 1 ok"});
  std::string users = read("users.nxs");
  EXPECT_NE(users.find(":(joe:type(user):radius_server(:type(refobj):refname(\"#_radius-main\")))"), std::string::npos)
      << users;
  EXPECT_NE(users.find(":(ann:type(user):radius_server(:type(refobj):refname(\"#_rad10\")))"), std::string::npos)
      << users;
  EXPECT_NE(users.find(":au(:type(refobj):refname(\"#_radius-main\"))"), std::string::npos) << users;
  std::string rules = read("rules.nxs");
  EXPECT_NE(rules.find(":verifier(:type(refobj):refname(\"#_radius-main\"))"), std::string::npos) << rules;
  std::string objects = read("objects.nxs");
  EXPECT_NE(objects.find(":netaccess(:type(refobj):refname(\"#_radius-main\"))"), std::string::npos) << objects;
  EXPECT_EQ(objects.find("\"#_rad1\""), std::string::npos) << objects;
}


// What the stored rules name, in each form a collection holds it, stays when
// its removal is asked: a time object named "(night)" (as a collection
// stored through the server holds it), a workstation named by its bare name,
// a user group by its access entry "ops@Any", a key by a manual IPsec
// action's `manual.SPI`, a workstation by an IKE action's peer gateway, and
// one that a user's Location names (kept while the user names it). Each removal is answered as taken and leaves the
// element where it was; a store of rules that no longer name it lets it go.
// What no stored rule names goes at once.
TEST_F(Operations, WhatStoredRulesNameStaysUntilTheRulesStopNamingIt) {
  ResolveFolder database(nullptr);
  auto write = [&](const char *name, const char *text) { WriteFolderFile(database.path, name, text); };
  write("objects.nxs",
        "(objects :netobj (\n: (ws1 :type (host))\n: (ws2 :type (host))\n: (ws4 :type (host))\n: (ws5 :type (host))\n)\n"
        ":timeobj (\n: (night :type (time))\n: (noon :type (time))\n)\n)\n");
  write("users.nxs",
        "(users\n: (ops :type (usrgroup))\n: (devs :type (usrgroup))\n: (carl :type (user) :sources (\n: (ws4)\n)\n)\n)\n");
  write("keys.nxs", "(keys\n: (0x1000 :type (spi))\n: (0x2000 :type (spi))\n)\n");
  write("rules.nxs",
        "(\n:rule-base (\"##Standard\"\n:rule (\n:src (\n: ws1\n: (\"ops@Any\" :type (usrgroup))\n)\n"
        ":action (\n: (encrypt :type (encrypt) :manual.SPI (0x1000) :isakmp.gateway (ws5))\n)\n:time (\n: (night)\n)\n)\n)\n)\n");
  std::string opened = control("database " + database.path);
  ASSERT_EQ(0u, opened.rfind("ok ", 0)) << opened;
  std::string dir = opened.substr(3);
  auto read = [&](const char *name) { return WithoutBlanks(FolderFileText(dir, name)); };
  struct Case {
    const char *subject, *body, *file, *element;
    bool named;
  } cases[] = {
      {"remove-time-obj", ":\"#name\" (\n:type (refobj) :refname (\"#_night\"))", "objects.nxs", ":(night:type(time))", true},
      {"remove-net-obj", ":\"#name\" (\n:type (refobj) :refname (\"#_ws1\"))", "objects.nxs", ":(ws1:type(host))", true},
      {"delete-user-group", ":group (ops :type (usrgroup))", "users.nxs", ":(ops:type(usrgroup))", true},
      {"delete-spi-key", ":spi (0x1000)", "keys.nxs", ":(0x1000:type(spi))", true},
      {"remove-net-obj", ":\"#name\" (\n:type (refobj) :refname (\"#_ws5\"))", "objects.nxs", ":(ws5:type(host))", true},
      {"remove-net-obj", ":\"#name\" (\n:type (refobj) :refname (\"#_ws4\"))", "objects.nxs", ":(ws4:type(host))", true},
      {"remove-time-obj", ":\"#name\" (\n:type (refobj) :refname (\"#_noon\"))", "objects.nxs", ":(noon:", false},
      {"remove-net-obj", ":\"#name\" (\n:type (refobj) :refname (\"#_ws2\"))", "objects.nxs", ":(ws2:", false},
      {"delete-user-group", ":group (devs :type (usrgroup))", "users.nxs", ":(devs:", false},
      {"delete-spi-key", ":spi (0x2000)", "keys.nxs", ":(0x2000:", false},
  };
  Client c(port);
  int seq = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.subject) + " " + k.element);
    c.send(k.subject, ++seq, k.body);
    stepUntil(size_t(seq));
    EXPECT_EQ(c.drain(), std::vector<std::string>{std::string(k.subject) + " " + std::to_string(seq) + " ok"});
    EXPECT_EQ(read(k.file).find(k.element) != std::string::npos, k.named) << read(k.file);
  }
  // The whole tables sent without the kept object put it back.
  c.send("send-conf-objects", ++seq, ":objects (objects :netobj (\n: (ws3 :type (host))\n) :timeobj ())");
  stepUntil(size_t(seq));
  c.drain();
  EXPECT_NE(read("objects.nxs").find(":(night:type(time))"), std::string::npos) << read("objects.nxs");
  EXPECT_NE(read("objects.nxs").find(":(ws1:type(host))"), std::string::npos) << read("objects.nxs");

  // Rules stored naming only ws3: every kept element goes.
  c.send("store-rules", ++seq, ":objects (\n:rule-base (\"##Standard\"\n:rule (\n:src (\n: (ws3)\n)\n)\n)\n)");
  stepUntil(size_t(seq));
  EXPECT_EQ(c.drain(), std::vector<std::string>{"store-rules " + std::to_string(seq) + " ok"});
  // A user's Location still names ws4: it stays.
  const std::string byUser = ":(ws4:type(host))";
  for (const Case &k : cases) {
    if (k.element != byUser) {
      EXPECT_EQ(read(k.file).find(k.element), std::string::npos) << k.element << " in " << read(k.file);
    }
  }
  EXPECT_NE(read("objects.nxs").find(byUser), std::string::npos) << read("objects.nxs");
  EXPECT_NE(read("objects.nxs").find(":(ws3:type(host))"), std::string::npos) << read("objects.nxs");
}

// A compile (verify, view or install of a security rule base; a verify or
// load of a stored bandwidth or compression one) whose rule base names what
// the database does not hold ends failed, naming the rule and the object, and
// an install so refused is not recorded. Actions, tracks and install groups
// of the setup, the user groups, the keys and "Any" are held.
TEST_F(Operations, ACompileRefusesARuleBaseNamingWhatTheDatabaseDoesNotHold) {
  ResolveFolder database(nullptr);
  auto write = [&](const char *name, const char *text) { WriteFolderFile(database.path, name, text); };
  write("objects.nxs", "(objects :netobj (\n: (gw :type (gateway))\n: (lan :type (network))\n)\n:timeobj ()\n)\n");
  write("setup.nxs", "(setup :actobj (\n: (accept :type (accept))\n)\n:trackobj (\n: (Short)\n)\n)\n");
  write("users.nxs", "(users\n: (ops :type (usrgroup))\n)\n");
  write("keys.nxs", "(keys\n: (0x1000 :type (spi))\n)\n");
  write("cmprules.nxs",
        "(\n:cmp-rule-base (\"##Standard\"\n:rnode (\n:rule (\n:profile (\n:src (\n: lan\n)\n:dst (\n: (Any)\n)\n)\n"
        ":installon (\n: (\n:target (gw)\n)\n)\n:time (\n: (night)\n)\n)\n)\n)\n)\n");
  std::string opened = control("database " + database.path);
  ASSERT_EQ(0u, opened.rfind("ok ", 0)) << opened;
  std::string dir = opened.substr(3);
  const std::string held =
      ":rule (\n:src (\n: (lan)\n: (\"ops@Any\" :type (usrgroup))\n)\n:dst (\n: (Any)\n)\n"
      ":action (\n: (encrypt :type (encrypt) :manual.SPI (0x1000) :isakmp.gateway (gw))\n: (accept)\n"
      ": (\"Session Auth\" :type (auth_session) :snauth.agent (Dst))\n)\n:track (\n: (Short)\n)\n)\n";
  struct Case {
    const char *subject;
    std::string body;
    const char *error;  // null: compiles
  } cases[] = {
      {"verify-filter", ":rulename (Standard) :rule-base (\n" + held + ")", nullptr},
      {"verify-filter", ":rulename (Standard) :rule-base (\n" + held + ":rule (\n:time (\n: (night)\n)\n)\n)",
       "Standard: Rule 2: unknown object night"},
      {"view-filter", ":rulename (Standard) :rule-base (\n:rule (\n:src (\n: (\"qa@Any\" :type (usrgroup))\n)\n)\n)",
       "Standard: Rule 1: unknown object qa"},
      {"install-filter",
       ":targets (target\n: (gw)\n) :rulename (Standard) :rule-base (\n:rule (\n:action (\n"
       ": (encrypt :type (encrypt) :manual.SPI (0x2000))\n)\n)\n)",
       "Standard: Rule 1: unknown object 0x2000"},
      {"verify-filter",
       ":rulename (Standard) :rule-base (\n:rule (\n:action (\n: (encrypt :type (encrypt) :scheme (ISAKMP) "
       ":isakmp.gateway (ghost-gw))\n)\n)\n)",
       "Standard: Rule 1: unknown object ghost-gw"},
      {"verify-filter",
       ":rulename (Standard) :rule-base (\n:rule (\n:action (\n: (\"Session Auth\" :type (auth_session) "
       ":snauth.agent (Src) :snauth.verifier_ps (ghost-ps))\n)\n)\n)",
       "Standard: Rule 1: unknown object ghost-ps"},
      {"do-command", ": (quaydam) : (verify) : (-comp) : (Standard.A)", "Standard.A: Rule 1: unknown object night"},
      {"do-command", ": (quaydam) : (unload) : (-comp) : (gw)", nullptr},
  };
  Client c(port);
  int seq = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.body);
    c.send(k.subject, ++seq, k.body);
    stepUntil(size_t(seq));
    std::vector<std::string> got = c.drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), std::string(k.subject) + " " + std::to_string(seq) + " ok");
    const std::string done = got.back();
    if (k.error)
      EXPECT_EQ(done, "operation-done " + std::to_string(seq) + " (body :operation-ok (false) :error (\"" + k.error +
                          "\"))");
    else
      EXPECT_EQ(done.rfind("operation-done " + std::to_string(seq) + " (body :operation-ok (true)", 0), 0u) << done;
  }
  EXPECT_EQ(FolderFileText(dir, "installed.nxs"), "") << "a refused install is not recorded";
}

// The status document against the test management server over loopback: a
// generated objects database and its candidates, a session, the store loaded
// from the server, and a host that notes what the document asked of the
// program around it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "tests/common/sessionfixture.h"
#include "tests/server/src/statusservice.h"

struct RecordingHost : CSsDocHost {
  std::vector<std::string> log;
  std::vector<int> rows;
  int connected = 1;
  std::string settingsFile;  // the default settings file, in the test's folder
  std::string server = "127.0.0.1";
  int IsConnected() override { return connected; }
  CString SettingsFile() override { return settingsFile.c_str(); }
  void ShownChanged() override { log.push_back("shown"); }
  void OnServerDisconnected() override { log.push_back("disconnected"); }
  CString ServerName() override { return server.c_str(); }
  void ModulesLoaded() override { log.push_back("modules"); }
  void ModuleRowChanged(int row) override { rows.push_back(row); }
  void FetchBusy() override { log.push_back("busy"); }
  void FetchIdle() override { log.push_back("idle"); }
  void StartAutoUpdate() override { log.push_back("auto"); }
};

inline CNxObjectStore *g_nbStore;
inline CNxSession *g_nbSession;

class DocFixture : public SessionFixture {
protected:
  std::string dbDir;
  std::unique_ptr<CNxObjectStore> store;
  RecordingHost host;

  // count generated modules, served as the database and the candidates.
  void Serve(int count)
  {
    char tmpl[] = "/tmp/nb-doc-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dbDir = tmpl;
    std::string error;
    ASSERT_TRUE(nxtest::GenerateModules(count, dbDir, error)) << error;
    ASSERT_EQ(0u, server.Command("database " + dbDir).find("ok "));
    ASSERT_EQ("ok", server.Command("statusfile " + dbDir + "/candidates.nxs"));
  }

  void SetUp() override
  {
    SessionFixture::SetUp();
    NbInstallResources();
    Serve(6);
    host.settingsFile = dbDir + "/monitor.nxs";
    g_nbSession = session.get();
    NxSetAppHooks({[] { return g_nbStore; }, [] { return g_nbSession; }, nullptr,
                   [](int i) { return NxMessageIdFromTable(kNbMessageIds, i); }});
    store = std::make_unique<CNxObjectStore>();
    store->SetSession(session.get());
    g_nbStore = store.get();
    ASSERT_EQ(1, store->Load(0x1, 1, 0));
  }
  void TearDown() override
  {
    store.reset();
    g_nbStore = nullptr;
    g_nbSession = nullptr;
    SessionFixture::TearDown();
    std::error_code ec;
    if (!dbDir.empty())
      std::filesystem::remove_all(dbDir, ec);
  }

  // Lets the notifications in until no status request is outstanding.
  void settle(CSsDoc &doc)
  {
    server.Command("wait " + std::to_string(server.Requests().size()));
    pumpUntil([&] { return doc.OutstandingFetches() == 0; });
  }

  // The recorded requests of one subject, as set texts.
  std::vector<std::string> requestsOf(const char *subject)
  {
    std::vector<std::string> out;
    auto sets = requests();
    for (NxSet *s : sets) {
      const char *subj = get(s, "subject");
      if (subj && !strcmp(subj, subject)) {
        NxSet *body = s->Find(NxAtom("body"));
        const char *t = body ? nxset_to_string(nullptr, 0, body) : "";
        out.push_back(t ? t : "");
      }
    }
    Release(sets);
    return out;
  }
  std::vector<std::string> subjects()
  {
    std::vector<std::string> out;
    auto sets = requests();
    for (NxSet *s : sets)
      out.push_back(get(s, "subject") ? get(s, "subject") : "");
    Release(sets);
    return out;
  }
};

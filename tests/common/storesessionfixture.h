// A session to the test management server that the store's objects send
// their requests through, with the requests the server recorded.
#pragma once

#include <algorithm>
#include <vector>

#include "objectsfixture.h"
#include "sessionfixture.h"

class StoreSessionFixture : public SessionFixture {
protected:
  void SetUp() override {
    SessionFixture::SetUp();
    g_testSession = session.get();
    InstallStoreHooks([](int i) { return NxMessageIdFromTable(kMessageIds, i); });
  }
  void TearDown() override {
    g_testSession = nullptr;
    SessionFixture::TearDown();
  }

  // The requests recorded since the last call, parsed (released by the caller).
  std::vector<NxSet *> newRequests() {
    std::vector<NxSet *> all = requests();
    std::vector<NxSet *> fresh(all.begin() + std::min(all.size(), seen), all.end());
    for (size_t i = 0; i < std::min(all.size(), seen); ++i) nxset_release(all[i]);
    seen = all.size();
    return fresh;
  }

  size_t seen = 0;
};

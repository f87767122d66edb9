// What a benchmark of the editor's rule views runs in: the Qt application,
// the editor's resources, the rule model's host and the hook that finds the
// benchmark's store; the hooks are put back when it goes.
#pragma once

#include "platform/core/apphooks.h"
#include "platform/qt/qtqueue.h"
#include "rulewright/rules/model/rulemodelhost.h"
#include "rulewright/shell/res/rwres.h"

class RwBenchViewHost {
public:
  explicit RwBenchViewHost(CNxObjectStore *(*store)())
  {
    NxQtEnsureApplication();
    RwInstallResources();
    NxSetRuleModelHost(&m_host);
    NxSetAppHooks({store, nullptr, nullptr, nullptr});
  }
  ~RwBenchViewHost()
  {
    NxSetAppHooks({});
    NxSetRuleModelHost(nullptr);
  }
  RwBenchViewHost(const RwBenchViewHost &) = delete;
  RwBenchViewHost &operator=(const RwBenchViewHost &) = delete;

private:
  CRuleModelHost m_host;
};

// The two checks every viewer's tests run over the tables the program
// installs: its templates read at their designed size, and every fixed string
// id its code (and the shared code it runs) shows is in its tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/strtable.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/layoutcheck.h"
#include "tests/support/stringids.h"

// `program` is the program's folder under the source tree; `install` adds its
// templates and string tables as its start-up does.
inline void NxExpectTemplatesReadAsDesigned(const std::string &program, void (*install)())
{
  NxQtEnsureApplication();
  NxClearDialogTemplates();
  install();
  ASSERT_FALSE(NxInstalledDialogTemplates().empty());
  for (const std::string &fault : NxCheckInstalledDialogLayouts(program.c_str()))
    ADD_FAILURE() << fault;
}

inline void NxExpectViewerStringIdsInstalled(const std::string &sourceDir, const std::string &program,
                                             void (*install)())
{
  NxQtEnsureApplication();
  NxClearStringTables();
  install();
  std::vector<NxStringIdUse> uses = NxFindStringIdUses({sourceDir + "/" + program, sourceDir + "/common"});
  // The editor's own helpers in the shared folder never run in a viewer.
  auto editorOnly = [](const NxStringIdUse &use) {
    return use.where.find("/common/nxed") != std::string::npos ||
           use.where.find("/common/policywarning") != std::string::npos;
  };
  uses.erase(std::remove_if(uses.begin(), uses.end(), editorOnly), uses.end());
  ASSERT_GT(uses.size(), 5u) << "the sources are where they were";
  for (const NxStringIdUse &use : uses)
    EXPECT_NE(NxFindString(use.id), nullptr) << "string " << use.id << " used at " << use.where;
}

// The policy with every kind of reference (tests/fixtures/everyref), copied
// over the policy files of a test's folder.
#pragma once

#include <filesystem>
#include <string>

inline void CopyEveryRefPolicy(const std::string &folder)
{
  for (const char *file : {"objects.nxs", "users.nxs", "rules.nxs", "qdrules.nxs"})
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/everyref/" + std::string(file), folder + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
}

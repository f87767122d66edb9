// The entry points of the shared library: C linkage, plain integers for the
// installer, messages to the person through the standard-error reporter.
#include "setupaid/setupaid.h"

#include "setupaid/copyfiles.h"
#include "setupaid/execute.h"
#include "setupaid/regdata.h"

namespace {

const char *or_empty(const char *s)
{
    return s ? s : "";
}

setupaid::StderrReporter g_reporter;

// The saved registry value of this loading of the library.
setupaid::RegDataCarrier g_regData;

} // namespace

extern "C" {

int32_t NexoraCopyFile(const char *sourceFolder, const char *pattern, const char *destFolder, const char *destName)
{
    return setupaid::copy_matching_files(or_empty(sourceFolder), or_empty(pattern), or_empty(destFolder),
                                         or_empty(destName), g_reporter);
}

int32_t NexoraExecuteCommand(const char *program, const char *arguments)
{
    return setupaid::execute_command(or_empty(program), or_empty(arguments), g_reporter);
}

int32_t NexoraUpgradeRegData(const char *keyPath, const char *valueName, int32_t phase)
{
    return g_regData.upgrade(or_empty(keyPath), or_empty(valueName), phase, g_reporter);
}

} // extern "C"

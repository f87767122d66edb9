/*
 * Keeps one table of validation messages per program and hands the table that matches the caller's
 * program kind to the layer's string tables. The programs use different ids for the same message:
 * "Value is required!" is 584 in the editor, 260 in the log viewer and 61473 in the monitor. Only
 * 63020 stands in all four tables, with a wording of its own in the editor.
 */
#include "common/res/nxxstrings.h"

#include "platform/core/strtable.h"

namespace {

const NxStringResource kEditor[] = {
    {584, "Value is required!"},
    {585, "Value is not valid!"},
    {565, "Name may not be empty!"},
    {566, "Name already used!"},
    {61605, "Object name must start with a letter"},
    {698, "Range is not valid!"},
    {129, "Note: There are text entries with leading spaces"},
    {130, "Note: There are text entries with trailing spaces"},
    {850, "Name is already used by a Global Object."},
    {63020, "%1 cannot hold double quotes (\"): the policy files have no way to store them.\n"
            "Please use apostrophes (') instead."},
};

// Has no rows for leading or trailing spaces, nor for names used by a Global Object.
const NxStringResource kLogViewer[] = {
    {260, "Value is required!"},
    {261, "Value is not valid!"},
    {262, "Name cannot be empty!"},
    {263, "Name already used!"},
    {41517, "Object name must start with a letter"},
    {698, "Range is not valid!"},
    {63020, "%1 cannot hold double quotes (\"): the files it is kept in have no way to store them.\n"
            "Please use apostrophes (') instead."},
};

const NxStringResource kMonitor[] = {
    {61473, "Value is required!"},
    {61474, "Value is not valid!"},
    {61475, "Name may not be empty!"},
    {61476, "Name already used!"},
    {61477, "Object name must start with a letter"},
    {61478, "Range is not valid!"},
    {61479, "Note: There are text entries with leading spaces"},
    {61480, "Note: There are text entries with trailing spaces"},
    {63020, "%1 cannot hold double quotes (\"): the files it is kept in have no way to store them.\n"
            "Please use apostrophes (') instead."},
};

// The status viewer edits nothing the data exchange checks but its
// settings' texts.
const NxStringResource kStatusViewer[] = {
    {63020, "%1 cannot hold double quotes (\"): the files it is kept in have no way to store them.\n"
            "Please use apostrophes (') instead."},
};

// N is deduced from the array itself, so the row count follows the table when rows come or go:
// kMonitor gives 9.
template <size_t N>
void Add(const NxStringResource (&table)[N])
{
  NxAddStringTable(table, N);
}

}  // namespace

void NxAddValidationStrings(NxProgramKind program)
{
  // A kind without a case adds nothing and reports nothing. A repeated call hands the same table
  // over again.
  switch (program) {
  case NX_PROGRAM_EDITOR:
    Add(kEditor);
    break;
  case NX_PROGRAM_LOG_VIEWER:
    Add(kLogViewer);
    break;
  case NX_PROGRAM_MONITOR:
    Add(kMonitor);
    break;
  case NX_PROGRAM_STATUS_VIEWER:
    Add(kStatusViewer);
    break;
  }
}

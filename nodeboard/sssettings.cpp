// The document's settings: the transition actions, which modules are shown
// and updated, and the automatic update; the settings file that carries them
// between sessions, and the commands that edit, open and save them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nodeboard/nbapp.h"
#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssoptdlg.h"
#include "nodeboard/ssseldlg.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/filedlg.h"
#include "nxu/safefile.h"

namespace {

constexpr const char *kFilter = "format files(*.nxs)|*.nxs||";
constexpr DWORD kFileFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;

NxSet *Named(const char *name) { return new NxSet(NxAtom(name ? name : "")); }

// A set named name with one entry key -> (value).
NxSet *WithLeaf(const char *name, const char *key, const char *value)
{
  NxSet *set = Named(name);
  set->Add(NxAtom(key), Named(value));
  return set;
}

const char *LeafName(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

bool IsTrueText(const char *text) { return text && !strcmp(text, "true"); }

// A decimal interval as the file holds it; anything else is 0.
int ParseInterval(const char *text)
{
  if (!text || !*text)
    return 0;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  if (!end || *end || v < -2147483647L || v > 2147483647L)
    return 0;
  return int(v);
}

// Writes set to path through a file beside it that is renamed over the old
// one, so a failed write leaves the previous file as it was.
// 0, or errno.
int WriteWhole(const char *path, NxSet *set)
{
  if (!path || !*path)
    return ENOENT;
  NxFileReplace file;
  if (int err = file.Open(path, 0644))
    return err;
  if (nxset_write(file.File(), set, nullptr) < 0)
    return errno ? errno : EIO;
  return file.Commit();
}

}  // namespace

const CSsActionChoice *SsActionChoices()
{
  static const CSsActionChoice rows[kSsActionChoiceCount] = {
      {"alertcmd", 61506}, {"mailcmd", 61507}, {"snmptrapcmd", 61510}, {"useralertcmd", 61511}, {"", 61512},
  };
  return rows;
}

CString CSsDocHost::SettingsFile()
{
  CString name;
  name.LoadString(IDS_SETTINGS_FILE);
  return name;
}

void CSsDoc::keepUnlistedFlag(int kind, const char *name)
{
  std::vector<std::string> &kept = m_unlistedFlags[kind ? 1 : 0];
  if (name && std::find(kept.begin(), kept.end(), name) == kept.end())
    kept.emplace_back(name);
}

// The first module list after a start that got none: the flags the settings
// file gave are set as the start would have set them, and from then on a
// module the list lacks loses its flags.
void CSsDoc::applyUnlistedFlags()
{
  if (m_listed)
    return;
  m_listed = true;
  const bool hidden = !m_unlistedFlags[1].empty();
  m_table.HoldDisplay();
  for (int kind = 0; kind < 2; ++kind) {
    for (const std::string &name : m_unlistedFlags[kind])
      SetModuleFlag(kind, name.c_str(), 0);
    m_unlistedFlags[kind].clear();
  }
  m_table.ReleaseDisplay();
  if (hidden) {
    UpdateAllViews(nullptr, 0);
    m_host->ShownChanged();
  }
}

void CSsDoc::SetModuleFlag(int kind, const char *name, int value)
{
  CSsModuleEntry *entry = FindEntry(name);
  if (!entry)
    return;
  if (kind == 0) {
    entry->updated = value;
  } else if (kind == 1 && entry->shown != value) {
    SetEntryShown(entry, value);
    m_table.SetShown(entry->name, value);
  }
}

int CSsDoc::SaveSettings(const char *path)
{
  if (m_host->ServerName() == "*local")
    return 1;
  NxSet *top = settingsSet();
  m_settingsError = WriteWhole(path, top);
  nxset_release(top);
  return m_settingsError == 0 ? 1 : 0;
}

std::string CSsDoc::SettingsText()
{
  NxSet *top = settingsSet();
  const char *text = nxset_to_string(nullptr, 0, top);
  std::string kept = text ? text : "";
  nxset_release(top);
  return kept;
}

NxSet *CSsDoc::settingsSet()
{
  NxSet *top = nxset_addref(Named(""));
  NxSet *dontShow = Named("dont-show"), *dontUpdate = Named("dont-update");
  for (CSsModuleEntry *e : m_modules) {
    if (!e->shown)
      dontShow->Add(NxAtom(""), Named(e->name));
    if (!e->updated)
      dontUpdate->Add(NxAtom(""), Named(e->name));
  }
  for (const std::string &name : m_unlistedFlags[1])
    dontShow->Add(NxAtom(""), Named(name.c_str()));
  for (const std::string &name : m_unlistedFlags[0])
    dontUpdate->Add(NxAtom(""), Named(name.c_str()));
  top->Add(NxAtom(""), dontShow);
  top->Add(NxAtom(""), dontUpdate);
  NxSet *automatic = Named("automatic-update");
  CString interval;
  interval.Format("%d", m_autoInterval);
  automatic->Add(NxAtom("timer-value"), Named(interval));
  automatic->Add(NxAtom("enable"), Named(m_autoEnabled ? "true" : "false"));
  top->Add(NxAtom(""), automatic);
  NxSet *actions = Named("actions");
  for (int i = 0; i < kSsTransitionCount; ++i) {
    auto *transit = static_cast<CStateTransit *>(SsTransitionTable()[i].cls->CreateObject());
    transit->m_doc = this;
    actions->Add(NxAtom(SsTransitionTable()[i].text), Named(transit->GetActionSetting()));
    delete transit;
  }
  top->Add(NxAtom(""), actions);
  top->Add(NxAtom(""), WithLeaf("high-availability", "enable", m_highAvailability ? "true" : "false"));
  return top;
}

int CSsDoc::LoadSettings(const char *path)
{
  FILE *f = path && *path ? nxfile_open_read(path, nullptr) : nullptr;  // never blocks on a FIFO
  if (!f)
    return 0;
  NxSet *top = nxset_read(f, nullptr);
  fclose(f);
  if (!top)
    return 0;
  bool shownChanged = false;
  m_table.HoldDisplay();
  auto flags = [&](NxSet *list, int kind) {
    for (int k = 0; k < list->Count(); ++k) {
      CSsModuleEntry *entry = FindEntry(list->ValueAt(k)->Name().Text());
      if (kind == 1 && entry && entry->shown)
        shownChanged = true;
      if (!m_listed && !entry)
        keepUnlistedFlag(kind, list->ValueAt(k)->Name().Text());
      SetModuleFlag(kind, list->ValueAt(k)->Name().Text(), 0);
    }
  };
  for (int i = 0; i < top->Count(); ++i) {
    NxSet *value = top->ValueAt(i);
    const char *name = value->Name().Text();
    if (!strcmp(name, "dont-show")) {
      flags(value, 1);
    } else if (!strcmp(name, "dont-update")) {
      flags(value, 0);
    } else if (!strcmp(name, "automatic-update")) {
      // Below a minute would run the timer with no period at all and keep
      // the server busy answering status requests.
      int minutes = ParseInterval(LeafName(value, "timer-value"));
      m_autoInterval = minutes < 1 ? 1 : minutes;
      m_autoEnabled = IsTrueText(LeafName(value, "enable")) ? 1 : 0;
    } else if (!strcmp(name, "actions")) {
      for (int t = 0; t < kSsTransitionCount; ++t) {
        auto *transit = static_cast<CStateTransit *>(SsTransitionTable()[t].cls->CreateObject());
        transit->m_doc = this;
        const char *action = LeafName(value, SsTransitionTable()[t].text);
        transit->SetActionSetting(action ? action : "");
        delete transit;
      }
    } else if (!strcmp(name, "high-availability")) {
      m_highAvailability = IsTrueText(LeafName(value, "enable")) ? 1 : 0;
    }
  }
  m_table.ReleaseDisplay();
  nxset_release(top);
  UpdateAllViews(nullptr, 0);
  if (shownChanged)
    m_host->ShownChanged();
  return 1;
}

void CSsDoc::RefillSelectDialog()
{
  if (m_selectDlg)
    m_selectDlg->Refill();
}

// ---------------------------------------------------------------------------
// Commands

void CSsDoc::OnOptions()
{
  CSsOptionsDlg dlg;
  // The dialog's order of settings and the transition table's rows.
  static const int kRowOfSetting[6] = {4, 5, 1, 0, 3, 2};
  for (int i = 0; i < 6; ++i)
    dlg.m_actions[i] = m_actions[kRowOfSetting[i]];
  m_optionsDlg = &dlg;
  INT_PTR result = dlg.DoModal();
  // Ended by the kill question: this document goes with the program.
  if (!NbStillRunning())
    return;
  m_optionsDlg = nullptr;
  if (result == IDOK)
    for (int i = 0; i < 6; ++i)
      if (dlg.m_actions[i] != m_actions[kRowOfSetting[i]])
        m_actions[kRowOfSetting[i]] = dlg.m_actions[i];
  m_host->FocusList();
}

void CSsDoc::OnOpen()
{
  CFileDialog dlg(TRUE, "nxs", nullptr, kFileFlags, kFilter);
  const CString folder = m_host->SettingsFolder();
  if (!folder.IsEmpty())
    dlg.m_ofn.lpstrInitialDir = folder;
  if (dlg.DoModal() != IDOK)
    return;
  CString path = dlg.GetPathName();
  LoadSettings(path);
  m_settingsPath = path;
  SetPathName(dlg.GetFileName());
}

void CSsDoc::OnSave()
{
  if (m_settingsPath.IsEmpty()) {
    OnSaveAs();
    return;
  }
  if (!SaveSettings(m_settingsPath)) {
    CString text;
    AfxFormatString1(text, 258, m_settingsPath);
    text += ("\n" + nxfile_reason(m_settingsError)).c_str();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  SetPathName(m_settingsPath);
}

void CSsDoc::OnSaveAs()
{
  CFileDialog dlg(FALSE, "nxs", nullptr, kFileFlags, kFilter);
  const CString folder = m_host->SettingsFolder();
  if (!folder.IsEmpty())
    dlg.m_ofn.lpstrInitialDir = folder;
  if (dlg.DoModal() != IDOK)
    return;
  CString path = dlg.GetPathName();
  if (!SaveSettings(path)) {
    // The file named, with why it was not written (a folder that cannot be
    // written, though the file may be).
    CString text;
    AfxFormatString1(text, 258, path);
    text += ("\n" + nxfile_reason(m_settingsError)).c_str();
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_settingsPath = path;
  SetPathName(dlg.GetFileTitle());
}

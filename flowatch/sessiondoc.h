// The document of the one monitoring session: creates the session on the
// server, keeps its setup set (read from and saved to the per-login setup
// file), sends it, and turns every data update into points of the chart data
// (a ring of 900 positions for 500 line series, and 100 bars).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "flowatch/director.h"
#include "flowatch/model/connectionindex.h"
#include "flowatch/model/historywindow.h"
#include "flowatch/model/rtmp.h"
#include "platform/qt/document.h"
#include "platform/qt/xrtchart.h"

class CSessionView;
class NxSet;
struct SetupSheetResult;

class CSessionDoc : public CDocument, public CSessionTarget {
  DECLARE_DYNCREATE(CSessionDoc)
public:
  static constexpr int kPositions = 900;
  static constexpr int kWindow = 16;
  static constexpr int kLineSeries = 500;
  static constexpr int kBarSeries = 100;
  static constexpr int kEntities = 50;

  CSessionDoc();
  ~CSessionDoc() override;

  BOOL OnNewDocument() override;
  void OnCloseDocument() override;
  // Writes the session's setup to the per-login setup file, beside it and
  // renamed over it, so that a kill or a full disk leaves the previous setup
  // whole. True when written, or when there is nothing to write (no session
  // runs, or a damaged file could not be kept aside).
  bool WriteSetupFile();
  // Why the last write of the setup file failed, in the system's words ("" when it did not).
  const std::string &SetupWriteReason() const { return m_setupWriteReason; }

  void LoadSetup(int id);
  // 0; -1 no reply; -2 other session id or result not 0; -3 id or result missing; -5 status missing;
  // kSetupRefusedTold: refused, and the refusal's box has said so.
  // When the server takes the setup only after the time-out, its late answer
  // is taken as an answer in time would be, and then thenLate runs (the
  // caller's own steps after a success). A later setup request drops that.
  // kSetupAnswerLate: no answer in time ("No response from server!" has said
  // so), and its answer is still followed, or came under that box and was
  // taken: nothing is known to have failed, so nothing more is to be said.
  static constexpr int kSetupRefusedTold = -4;
  static constexpr int kSetupAnswerLate = -6;
  // key and value, when given, are a change the setup sent carries: the
  // document's own setup takes it only once the server has (the caller's
  // thenLate or its own steps after a success).
  int SendSetup(std::function<void()> thenLate = nullptr, const char *key = nullptr, const char *value = nullptr);
  // Checks a setup reply and takes the scheduling it tells; SendSetup's results.
  int TakeSetupReply(NxSet *reply);
  void CollectInterfaces();
  void PrepareEntities(int inboundRate, int outboundRate);

  int OnDataUpdate(const unsigned char *block, int length, RtmpUpdate *update) override;
  int SetModuleState(int state) override;
  void SetScheduling(int active) override;
  int GetScheduling() const override { return m_scheduling; }
  const char *GetModuleName() const override;
  // The module of the session the server runs: the one the last accepted
  // setup named; empty while none runs.
  const std::string &RunningModule() const { return m_runningModule; }

  NxSet *GetSetup() const { return m_setup; }
  // Where the setup sheet swaps in the set it confirmed.
  NxSet **SetupSlot() { return &m_setup; }
  const char *SetupText(const char *key) const;
  void SetSetupText(const char *key, const char *value);
  XrtDataHandle GetLineData() const { return m_lineData; }
  XrtDataHandle GetBarData() const { return m_barData; }
  CHistoryWindow &GetHistory() { return m_history; }
  const CConnectionIndex &GetConnections() const { return m_connections; }
  int GetInboundRate() const { return m_inboundRate; }
  int GetOutboundRate() const { return m_outboundRate; }
  int GetBarCount() const { return m_barCount; }
  // Colours the bars of the last update's individual connections as their
  // groups, for a switch to the bar display (updates colour them as they come).
  void RecolourConnectionBars();
  void SetBarCount(int count) { m_barCount = count; }
  int GetPositions() const { return kPositions; }
  int GetSessionId() const { return m_sessionId; }
  int GetModuleState() const { return m_moduleState; }
  bool IsRegistered() const { return m_registered; }
  bool HasInterfaces() const { return m_hasInterfaces; }
  void SetRebuild() { m_rebuild = true; }
  bool GetRebuild() const { return m_rebuild; }
  NxSet *GetHosts() const { return m_hosts; }
  int EntityNameCount() const { return m_nameCount; }
  int EntityAddressCount() const { return m_addressCount; }

private:
  CSessionView *View() const;
  // The first setup's chart: entities, axis, history and labels.
  void StartCharting(const SetupSheetResult &chosen);

  bool m_hasInterfaces = false;
  char *m_names[kEntities] = {};
  int m_nameCount = 0;
  uint32_t m_addresses[kEntities];
  int m_addressCount = 0;
  NxSet *m_hosts = nullptr;
  bool m_rebuild = true;
  int m_previousBarCount = 0, m_barCount = 0;
  CHistoryWindow m_history;
  CConnectionIndex m_connections;
  int m_moduleState = 0;
  std::string m_runningModule;
  bool m_registered = false;
  std::string m_setupWriteReason;
  bool m_keepSetupFile = false;  // an unreadable setup file that could not be kept aside
  int m_inboundRate = 0, m_outboundRate = 0;
  RtmpItem m_items[kEntities];
  // The last update's connections: the group each bar is coloured as (-1:
  // not charted); none after an update of aggregate values.
  int m_barGroups[kEntities] = {};
  int m_connectionBars = 0;
  int32_t m_values[kEntities] = {};
  NxSet *m_setup = nullptr;
  int m_sessionId = -99;
  int m_scheduling = 1;
  XrtDataHandle m_lineData = nullptr;
  XrtDataHandle m_barData = nullptr;
};

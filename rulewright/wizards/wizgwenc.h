// The gateway's encryption wizard: Create makes sure that the gateway has a
// certificate-authority key and a Diffie-Hellman key. It asks the server
// whether each exists and has a missing one generated (keys kept on the
// management station) or fetched (kept elsewhere); the working set records
// what was done, so that the gateway's next save tells the server.
#pragma once

#include "common/nxwiz.h"

class CWizGatewayEncTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizGatewayEncTab)
public:
  CWizGatewayEncTab();
  void DoDataExchange(CDataExchange *dx) override;
  void OnCreate();
  DECLARE_MESSAGE_MAP()

private:
  // Asks whether a key exists: false when the request failed; *exists and
  // the label are set from the answer.
  bool QueryKey(const char *subject, bool withReference, bool *exists, int label);
  // Has one key generated or fetched: true only when the operation ended
  // with a result.
  bool ObtainKey(bool authority, bool local);
};

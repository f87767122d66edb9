// The pages of a certificate authority's sheet: General (name, comment,
// colour and the CA kind), which shows one second tab by the kind: the
// Dorazor page (version, the CA's dorazor.ini on the management server) for a
// Tunvara Certificate Manager or an Dorazor PKI, the Other page (where
// revocation lists come from) for a Zentra PKI. Both second tabs import the
// CA's own certificate from a file, save it to a file and show it; the
// certificate stays on the management server, which parses what the page
// sends and answers with its text, key id and subject.
#pragma once

#include <string>

#include "common/nxcolor.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxPropertySheet;
class NxSet;

// What the two second tabs share: the certificate buttons.
class CCAPropertyPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CCAPropertyPage)
public:
  explicit CCAPropertyPage(UINT templateId);
  // Reads a certificate file (at most 65535 bytes, kept as bytes), has the
  // server parse it and, once the administrator accepts what it shows,
  // records its key id and subject.
  virtual void ImportCACertificate();
  // Writes the certificate to a file: the imported file's bytes exactly,
  // else the server's Base64 form; through a temporary file renamed over
  // the target once complete.
  virtual void SaveCACertificate();
  // Shows the certificate's text: the imported one's, else the server's.
  virtual void ViewCACertificate();

  CWritePermissionPolicy m_policy;
  bool m_imported = false;
  std::string m_certText;
  std::string m_fileBytes;

protected:
  // Save As and View follow whether there is a certificate to save or show.
  void EnableCertificateButtons(bool enable);
  // The request with the CA's object, whose reply's body is ok: that body
  // (one reference) or null after the server's error was shown.
  NxSet *AskServer(const char *subject, const unsigned char *bytes, size_t length);

private:
  DECLARE_MESSAGE_MAP()
};

class CCADorazorPage : public CCAPropertyPage {
  DECLARE_DYNAMIC(CCADorazorPage)
public:
  CCADorazorPage();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnVersionChange();
  void OnGetIniFile();
  void OnViewIniFile();
  void OnGetCertificate();

  // The certificate's Get was pressed in this sheet.
  bool m_noteShown = false;

private:
  bool Tunvara() const;
  DECLARE_MESSAGE_MAP()
};

class CCAOtherPage : public CCAPropertyPage {
  DECLARE_DYNAMIC(CCAOtherPage)
public:
  CCAOtherPage();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnLdapClicked();
  void OnHttpClicked();

private:
  // Neither source left: ask, and check the clicked box again on Cancel.
  void ConfirmSources(int clicked);
  DECLARE_MESSAGE_MAP()
};

// Whether an account unit of the servers table serves revocation lists
// (`ldap_usage` with "crl" as its first or second element).
bool RwHasLdapCrlUnit();

class CCAGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CCAGeneralPage)
public:
  CCAGeneralPage(CNxPropertySheet *sheet, CCADorazorPage *dorazor, CCAOtherPage *other);
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  // Every save sets the version a CA kind needs, the page touched or not.
  BOOL OnKillActive() override;
  // Refuses OK while the CA lacks what it needs to accept certificates.
  BOOL OnApply() override;
  // The second tab of the kind selected now.
  void ShowSecondTab();

  CNxPropertySheet *m_sheet;
  CCADorazorPage *m_dorazor;
  CCAOtherPage *m_other;
  CNxColorCombobox m_colorCombo;
  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

// The bundled policy's bandwidth rules that tests click: Office, the first
// rule of the top level, and Mail, its first sub-rule.
#pragma once

#include <gtest/gtest.h>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"

inline void FindOfficeAndMail(CQDRuleBase *base, CQDRule *&office, CQDRule *&mail)
{
  ASSERT_NE(base, nullptr);
  office = base->GetRootLevel()->GetQDRule(0);
  ASSERT_NE(office, nullptr);
  ASSERT_EQ(office->GetName(), "Office");
  ASSERT_NE(office->GetSubRules(), nullptr);
  mail = office->GetSubRules()->GetQDRule(0);
  ASSERT_NE(mail, nullptr);
  ASSERT_EQ(mail->GetName(), "Mail");
}

/*
 * Builds a three-level class chain with the DECLARE and IMPLEMENT macros and checks the runtime
 * class records behind it. The records answer kind-of questions by following base links, create
 * objects directly or by name, and back the checked downcast. CShape is declared dynamic only
 * while the square classes can also be created, and the creation test relies on that difference.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/object.h"

namespace {

class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
public:
  virtual int Corners() const { return 0; }
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CSquare : public CShape {
  DECLARE_DYNCREATE(CSquare)
public:
  int Corners() const override { return 4; }
  // A non-zero initial value, so a test can tell that a created object was really constructed.
  int extra = 7;
};
IMPLEMENT_DYNCREATE(CSquare, CShape)

class CTinySquare : public CSquare {
  // The macro gives this class its own record; without it, its objects would report themselves as
  // CSquare.
  DECLARE_DYNCREATE(CTinySquare)
};
IMPLEMENT_DYNCREATE(CTinySquare, CSquare)

}  // namespace

// The check goes upwards only: a CSquare is not a CTinySquare, and a null class matches nothing.
TEST(RuntimeClass, KindOfFollowsTheBaseChainOnly) {
  CTinySquare tiny;
  CSquare square;
  struct Case {
    const CObject *object;
    const CRuntimeClass *cls;
    BOOL expected;
  } cases[] = {
      {&tiny, RUNTIME_CLASS(CTinySquare), TRUE}, {&tiny, RUNTIME_CLASS(CSquare), TRUE},
      {&tiny, RUNTIME_CLASS(CShape), TRUE},      {&tiny, RUNTIME_CLASS(CObject), TRUE},
      {&square, RUNTIME_CLASS(CTinySquare), FALSE}, {&square, nullptr, FALSE},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.object->IsKindOf(c.cls), c.expected)
        << c.object->GetRuntimeClass()->m_lpszClassName << " of "
        << (c.cls ? c.cls->m_lpszClassName : "null");
  EXPECT_STREQ(tiny.GetRuntimeClass()->m_lpszClassName, "CTinySquare");
  EXPECT_EQ(tiny.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CSquare));
  EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
}

TEST(RuntimeClass, CreatesByRecordAndByName) {
  // The caller owns the new object, hence the unique_ptr.
  std::unique_ptr<CObject> made(RUNTIME_CLASS(CTinySquare)->CreateObject());
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CTinySquare));
  EXPECT_EQ(static_cast<CSquare *>(made.get())->extra, 7);

  std::unique_ptr<CObject> byName(CRuntimeClass::CreateObject("CSquare"));
  ASSERT_TRUE(byName);
  EXPECT_EQ(static_cast<CShape *>(byName.get())->Corners(), 4);

  // A class that cannot be created is still found by name.
  EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
  // Without a create function, by an unknown name, by another case: nothing.
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("csquare"), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
}

TEST(RuntimeClass, DowncastChecksTheClass) {
  CTinySquare tiny;
  CShape *shape = &tiny;
  // The object's own class decides, not the pointer's type: this CShape pointer leads to a
  // CTinySquare, which is a CSquare.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, shape), &tiny);
  CSquare square;
  CObject *plain = &square;
  EXPECT_EQ(DYNAMIC_DOWNCAST(CTinySquare, plain), nullptr);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CSquare, static_cast<CObject *>(nullptr)), nullptr);
}

/*
 * Defines a view that draws nothing and makes no tabs.
 */
#include "maintabview.h"

IMPLEMENT_DYNCREATE(CNorvaneMainTabView, CView)

void CNorvaneMainTabView::OnDraw(CDC *) {}

void CNorvaneMainTabView::CreatePolicyTabs() {}

// The modify and remove requests of objects, over loopback to the test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objectsfixture.h"
#include "storesessionfixture.h"

namespace {

// Drives the save and remove requests of single objects against a test server on loopback, then
// compares the return value, the requests that arrived and what is left in the store. Server rules
// and message box answers are set up before the call that will use them. newRequests() hands over
// what arrived since it was last called, so each step drains it before the next one counts.
// Removal is checked in two places, the registration that loaded.Net() looks up and the element in
// the table, because the modes treat them differently.
class ObjectRequestsTest : public StoreSessionFixture {
protected:

  LoadedStore loaded;
  // Refers into the member above, so loaded must stay declared first: members are initialised in
  // declaration order.
  CNxObjectStore &store = loaded.store;
};

// Every category gets the same host class here, since the request's subject follows from the
// category and not from the class. The set is renamed before it is attached and added, so the
// object is registered under the given name and not as "x".
CNxObject *AddHost(CNxObjectCategory *category, const char *name) {
  CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, RUNTIME_CLASS(CNxHostNetObj)->CreateObject());
  NxSet *set = nxset_from_string("(x :type (host) :color (red) :_scratch (local))");
  set->Rename(NxAtom(name));
  object->AttachSet(set);
  // EXPECT and not ASSERT, because gtest's fatal macros return void and this function returns a
  // value.
  EXPECT_TRUE(category->Add(object, nullptr));
  return object;
}

}  // namespace

TEST_F(ObjectRequestsTest, SaveSendsTheObjectUnnamedWithItsNameAsReference) {
  ASSERT_TRUE(server.Rule("subject=* count=-1"));
  struct Case {
    int category;
    const char *subject;
  } cases[] = {
      {NXCAT_NETOBJ, "modify-net-obj"},           {NXCAT_SERVOBJ, "modify-srv-obj"},
      {NXCAT_RESOURCES, "modify-res-obj"},        {NXCAT_NETOBJ_ADTR, "modify-net-obj-adtr"},
      {NXCAT_SERVOBJ_ADTR, "modify-srv-obj-adtr"}, {NXCAT_TIMEOBJ, "modify-time-obj"},
      {NXCAT_SERVERS, "modify-server-obj"},       {NXCAT_GRAPH, "modify-graph-obj"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subject);
    std::string name = std::string("o-") + c.subject;
    CNxObject *object = AddHost(store.GetCategory(c.category), name.c_str());
    EXPECT_EQ(object->SaveToServer(), 1);
    EXPECT_FALSE(HasAttr(object->GetSet(), "_scratch")) << "local keys are dropped after the request";
    // The reference belongs to the sent copy only. For "o-modify-net-obj" the request holds an
    // unnamed set whose refname is "#_o-modify-net-obj", while the object keeps its name and gains
    // no attribute.
    EXPECT_FALSE(HasAttr(object->GetSet(), "#name"));
    EXPECT_STREQ(object->GetName(), name.c_str());
    std::vector<NxSet *> r = newRequests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_STREQ(get(r[0], "subject"), c.subject);
    NxSet *body = r[0]->Find(NxAtom("body"));
    NxSet *sent = body ? body->Find(NxAtom("object")) : nullptr;
    ASSERT_NE(sent, nullptr);
    EXPECT_STREQ(sent->Name().Text(), "");
    EXPECT_STREQ(get(sent, "type"), "host");
    EXPECT_STREQ(get(sent, "color"), "red");
    EXPECT_EQ(sent->Find(NxAtom("_scratch")), nullptr);
    NxSet *ref = sent->Find(NxAtom("#name"));
    ASSERT_NE(ref, nullptr);
    EXPECT_STREQ(get(ref, "type"), "refobj");
    EXPECT_EQ(std::string(get(ref, "refname")), "#_" + name);
    // body, sent and ref all point into r[0], so nothing may use them after this.
    Release(r);
  }
  // Categories without requests send nothing and report success.
  CNxObject *user = AddHost(store.GetCategory(NXCAT_USERS), "someone");
  EXPECT_EQ(user->SaveToServer(), 1);
  EXPECT_EQ(newRequests().size(), 0u);
}

TEST_F(ObjectRequestsTest, RefusedSaveGivesZeroAndShowsTheServersText) {
  ASSERT_TRUE(server.Rule("subject=modify-net-obj status=error errtext=Object%20is%20locked"));
  CNxObject *web = loaded.Net("web");
  SetAttrString(web->GetSet(), "_scratch", "x");
  // Queued ahead of the save, because the box comes up inside the call.
  boxes.Answer(IDOK);
  EXPECT_EQ(web->SaveToServer(), 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Object is locked");
  // Local keys go after a refusal as well as after a success.
  EXPECT_FALSE(HasAttr(web->GetSet(), "_scratch"));
}

TEST_F(ObjectRequestsTest, GroupSaveWritesQueryAndMembersFirst) {
  ASSERT_TRUE(server.Rule("subject=* count=-1"));
  auto *group = new CNxGroupObj("type = 'host'");
  // The set has neither query nor member yet, so what the request holds of them was written by the
  // save itself.
  group->AttachSet(nxset_from_string("(hosts :type (group))"));
  ASSERT_TRUE(loaded.Net()->Add(group, nullptr));
  group->ResolveMembers(loaded.Net());
  group->GetMembers().AddTail(loaded.Net("mail"));
  EXPECT_EQ(group->SaveToServer(), 1);
  std::vector<NxSet *> r = newRequests();
  ASSERT_EQ(r.size(), 1u);
  NxSet *sent = r[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  EXPECT_STREQ(get(sent, "query"), "type = 'host'");
  EXPECT_EQ(ElementNames(sent), (std::vector<std::string>{"mail"}));
  Release(r);
}

TEST_F(ObjectRequestsTest, RemoveSucceedsOrLeavesEverythingInPlace) {
  // Without a count this refusal serves one request: it meets the removal of mail and is used up
  // when lan is removed, which falls to the rule below.
  ASSERT_TRUE(server.Rule("subject=remove-net-obj status=error errtext=In%20use%20by%20a%20rule"));
  ASSERT_TRUE(server.Rule("subject=* count=-1"));
  // Counts elements in the table itself, so a leftover or doubled entry shows even when the lookup
  // by name looks right.
  auto listed = [&](const char *name) {
    std::vector<std::string> names = ElementNames(store.m_netobj);
    return std::count(names.begin(), names.end(), name);
  };

  // Refused: still registered and still in the table.
  CNxObject *mail = loaded.Net("mail");
  boxes.Answer(IDOK);
  EXPECT_EQ(mail->RemoveFromServer(), 0);
  EXPECT_EQ(loaded.Net("mail"), mail);
  EXPECT_EQ(listed("mail"), 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "In use by a rule");
  std::vector<NxSet *> r = newRequests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_STREQ(get(r[0], "subject"), "remove-net-obj");
  NxSet *ref = r[0]->Find(NxAtom("body"))->Find(NxAtom("#name"));
  ASSERT_NE(ref, nullptr);
  EXPECT_STREQ(get(ref, "refname"), "#_mail");
  Release(r);

  // Accepted: unregistered and gone from the table.
  CNxObject *lan = loaded.Net("lan");
  EXPECT_EQ(lan->RemoveFromServer(), 1);
  EXPECT_EQ(loaded.Net("lan"), nullptr);
  EXPECT_EQ(listed("lan"), 0);
  r = newRequests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_STREQ(get(r[0], "subject"), "remove-net-obj");
  Release(r);
  // Removal hands the object back to the caller, who has to free it.
  delete lan;

  // A wizard object goes without a request.
  CNxObject *cloud = loaded.Net("cloud");
  cloud->AddFlags(NXOBJ_WIZARD);
  EXPECT_EQ(cloud->RemoveFromServer(), 1);
  EXPECT_EQ(loaded.Net("cloud"), nullptr);
  EXPECT_EQ(listed("cloud"), 0);
  delete cloud;
  // The sync marks the end of the sequence: a remove request sent for cloud would be recorded as
  // well and make the count two.
  ASSERT_EQ(0, session->SendCommand("sync", nullptr, nullptr, 1, 1, 0, 1));
  r = newRequests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_STREQ(get(r[0], "subject"), "sync");
  Release(r);

  // Local mode: no request; the element goes, the caller unregisters.
  g_testSession = nullptr;
  CNxObject *edge = loaded.Net("edge");
  EXPECT_EQ(edge->RemoveFromServer(), 1);
  // Still registered, so unlike lan and cloud it is not deleted here.
  EXPECT_EQ(loaded.Net("edge"), edge);
  EXPECT_EQ(listed("edge"), 0);
  EXPECT_EQ(edge->SaveToServer(), 1);
  g_testSession = session.get();
  ASSERT_EQ(0, session->SendCommand("sync", nullptr, nullptr, 1, 1, 0, 1));
  r = newRequests();
  ASSERT_EQ(r.size(), 1u);
  Release(r);
}

TEST_F(ObjectRequestsTest, ClearDetachesTheDefinitionsFromTheSession) {
  // The extra reference keeps the template alive across the import until the release at the end.
  NxSet *tmpl = nxset_addref(nxset_from_string("(t :netobj (\n: (dmz :type (wizard_network))\n))"));
  store.SetDefinitions(nxset_from_string("(defs)"));
  store.ImportWizardObjects(tmpl, 0);
  EXPECT_EQ(session->GetDefinitions(), store.GetDefinitions());
  // Both pointers have to go together, or the session would go on naming definitions the store has
  // given up.
  store.Clear(0);
  EXPECT_EQ(store.GetDefinitions(), nullptr);
  EXPECT_EQ(session->GetDefinitions(), nullptr);
  nxset_release(tmpl);
}

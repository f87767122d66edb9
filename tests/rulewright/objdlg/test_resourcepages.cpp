// The checks of the URI, SMTP and FTP pages: each refused text shows its
// message and keeps the sheet open; the SMTP rewriting balance, the partial
// message question and the size limit; the FTP method check at OK.
#include <gtest/gtest.h>

#include <string>

#include "objdlg/smtppages.h"
#include "tests/rulewright/objdlg/resfixture.h"

namespace {

// Each helper parses a new resource from set text, so no test depends on what another one stored.
// The tests hand it to EditObject with a script for the open sheet, then compare three things: the
// returned number, the boxes shown, and the attributes in the resource's set. For these resources
// the result is 1 after an accepted OK and 2 after Cancel.
class ResourcePageTest : public ResourceSheetFixture {
protected:
  CNxObject *Uri()
  {
    return Resource("(u1 :type (uri) :spec_select (\"wild cards\") :connection_method (: (Proxy)) :color (red))");
  }
  CNxObject *Smtp()
  {
    CNxObject *smtp = Resource("(s1 :type (smtp) :color (red))");
    smtp->InitDefaults();
    return smtp;
  }
  CNxObject *Ftp()
  {
    CNxObject *ftp = Resource("(f1 :type (ftp) :color (red))");
    ftp->InitDefaults();
    return ftp;
  }
};

// Every row types one bad text into one edit and presses OK. A refusal has to show in four places:
// exactly one box, the sheet still open, focus on the offending edit, and a set that is unchanged
// after Cancel.
TEST_F(ResourcePageTest, ARefusedFieldShowsItsMessageAndKeepsTheSheet)
{
  struct Case {
    const char *kind;  // "uri", "smtp", "ftp"
    int tab, edit;
    const char *text;
    const char *message;
    // The button that answers the box. Plain messages have only OK, so the default serves them;
    // the backslash row overrides it with IDNO because that box asks whether to keep the
    // definition, and No is the answer that leaves the sheet open.
    int answer = IDOK;
  } cases[] = {
      {"uri", 1, IDC_URI_HOST, "a(b", "Host field is invalid"},
      {"uri", 1, IDC_URI_PATH, "a(b", "Path field is invalid"},
      {"uri", 1, IDC_URI_QUERY, "a(b", "Query field is invalid"},
      {"uri", 1, IDC_URI_METHOD_OTHER, "a(b", "Methods other field is invalid"},
      {"uri", 1, IDC_URI_SCHEME_OTHER, "a(b", "Schemes other field is invalid"},
      {"uri", 1, IDC_URI_HOST, "Www.example.com", "Host field should not include capital letters"},
      {"uri", 1, IDC_URI_PATH, "/Index", "Path field should not include capital letters"},
      {"smtp", 0, IDC_SMTP_MAIL_SERVER, "a(b", "Mail Server field is invalid"},
      {"smtp", 0, IDC_SMTP_ERROR_SERVER, "a(b", "Error Handling Server field is invalid"},
      {"smtp", 1, IDC_SMTP_MATCH_FROM, "a(b", "Sender field is invalid"},
      {"smtp", 1, IDC_SMTP_MATCH_FROM, " x@example.com", "Leading spaces in Sender field are not allowed"},
      {"smtp", 1, IDC_SMTP_MATCH_TO, " x@example.com", "Leading spaces in Recipient field are not allowed"},
      {"smtp", 1, IDC_SMTP_MATCH_TO, "a(b", "Recipient field is invalid"},
      {"smtp", 2, IDC_SMTP_FROM_ORIGINAL, "a(b", "Sender original field is invalid"},
      {"smtp", 2, IDC_SMTP_FROM_NEW, "a(b", "Sender translated field is invalid"},
      {"smtp", 2, IDC_SMTP_TO_ORIGINAL, "a(b", "Recipient original field is invalid"},
      {"smtp", 2, IDC_SMTP_TO_NEW, "a(b", "Recipient translated field is invalid"},
      {"smtp", 2, IDC_SMTP_FIELD, "a(b", "Field field is invalid"},
      {"smtp", 2, IDC_SMTP_CONTENTS_ORIGINAL, "a(b", "Contents original field is invalid"},
      {"smtp", 2, IDC_SMTP_CONTENTS_NEW, "a(b", "Contents translated field is invalid"},
      {"smtp", 3, IDC_SMTP_STRIP_MIME, "a(b", "Strip MIME field is invalid"},
      {"ftp", 1, IDC_FTP_PATH, "a(b", "Path field is invalid"},
      {"ftp", 1, IDC_FTP_PATH, "/Pub", "Path field should not include capital letters"},
      {"ftp", 1, IDC_FTP_PATH, "\\pub", nullptr, IDNO},
  };
  for (const Case &c : cases) {
    std::string kind = c.kind;
    SCOPED_TRACE(kind + " " + std::to_string(c.edit) + " " + c.text);
    CNxObject *resource = kind == "uri" ? Uri() : kind == "smtp" ? Smtp() : Ftp();
    // An FTP resource without a method is refused at OK with a different message, so GET (value 1)
    // is set first and the path is the only thing left to object to.
    if (kind == "ftp")
      SetAttrString(resource->GetSet(), NxAtom("method_val"), "1");
    // Taken after the method is set, so that the comparison after Cancel sees only what the sheet
    // itself did.
    std::string before = SetText(resource->GetSet());
    const char *caption = kind == "uri" ? "URI Definition" : kind == "smtp" ? "SMTP Definition" : "FTP Definition";
    boxes.Clear();
    boxes.Answer(c.answer);
    bool open = false;
    int focus = 0;
    int result = EditObject(resource, caption, [&](NxDialogDriver &d) {
      d.SelectTab(c.tab);
      d.Type(c.edit, c.text);
      d.Click(IDOK);
      // The open state and focus must be read between OK and Cancel, since Cancel closes the sheet
      // that holds them.
      open = d.IsOpen();
      focus = d.FocusId();
      d.Click(IDCANCEL);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(SetText(resource->GetSet()), before);
    // An assertion rather than an expectation, because the lines below index the first box.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // A null message marks the backslash row: its longer text and its Yes/No buttons are checked,
    // but not the focus.
    if (c.message) {
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(focus, c.edit);
    } else {
      EXPECT_EQ(boxes.Shown()[0].text,
                "Warning: Backslash ('\\') cannot be used as a path separator. \n\nUse slash ('/') in this case.\n\n"
                "Backslash can be used for quoting special characters.\n\nKeep your current definition ?");
      EXPECT_EQ(boxes.Shown()[0].buttons(), UINT(MB_YESNO));
    }
    // The resource leaves its category before it is deleted, so the category keeps no pointer to
    // it, and the next row of the same kind can use the same name again.
    resource->GetCategory()->Remove(resource, nullptr);
    delete resource;
  }
}

// Choosing the read mode of content vectoring makes a server mandatory. With no server picked, OK
// must refuse and leave the sheet open, on all three kinds of resource.
TEST_F(ResourcePageTest, EachContentVectoringPageRequiresItsServer)
{
  struct Case {
    const char *kind, *caption;
    int tab, readRadio, combo;
  } cases[] = {
      {"uri", "URI Definition", 2, IDC_URI_CVP_READ, IDC_URI_CVP_SERVER},
      {"smtp", "SMTP Definition", 3, IDC_SMTP_CVP_READ, IDC_SMTP_CVP_SERVER},
      {"ftp", "FTP Definition", 2, IDC_FTP_CVP_READ, IDC_FTP_CVP_SERVER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    std::string kind = c.kind;
    CNxObject *resource = kind == "uri" ? Uri() : kind == "smtp" ? Smtp() : Ftp();
    if (kind == "ftp")
      SetAttrString(resource->GetSet(), NxAtom("method_val"), "1");
    if (kind == "smtp")
      SetAttrString(resource->GetSet(), NxAtom("content-type"), "");
    boxes.Clear();
    boxes.Answer(IDOK);
    bool open = false, noneGreys = false;
    EditObject(resource, c.caption, [&](NxDialogDriver &d) {
      d.SelectTab(c.tab);
      // Read before the radio button is clicked: while no vectoring is chosen, the server box has
      // to be disabled.
      noneGreys = !d.Enabled(c.combo);
      d.Click(c.readRadio);
      d.Click(IDOK);
      open = d.IsOpen();
      d.Click(IDCANCEL);
    });
    EXPECT_TRUE(noneGreys);
    EXPECT_TRUE(open);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown()[0].text, "You must select a CVP Server");
  }
}

// The count is 0 for text that does not begin with a brace once leading spaces are skipped, so
// "x{a}" gives 0 while "  {a}" gives 1. Text after the closing brace is ignored, and a list that
// is never closed gives -1, which keeps it apart from a plain value.
TEST(SmtpBraceLists, ItemCounts)
{
  struct Case {
    const char *text;
    int count;
  } cases[] = {{"", 0}, {"a@b", 0}, {"  {a}", 1}, {"{a, b}", 2}, {"{a,b,c} tail", 3}, {"{a, b", -1}, {"x{a}", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(RwBraceItemCount(c.text), c.count) << c.text;
}

// A list already strips partial messages if any item is "message" or "message/partial", in any
// position and with either slash. Otherwise the type goes in front: empty text becomes the bare
// "message/partial", a single type becomes a braced pair, and an existing list keeps its items
// after the new one, with the outer spaces dropped.
TEST(SmtpBraceLists, PartialMessagesComeFirst)
{
  struct Case {
    // Null where the text already strips partial messages; the rewriting function is not called
    // for those rows.
    const char *text, *rewritten;
    bool strips;
  } cases[] = {
      {"", "message/partial", false},
      {"  {a, b} ", "{message/partial, a, b}", false},
      {"image/gif", "{message/partial, image/gif}", false},
      {" message ", nullptr, true},
      {"{message, image/gif}", nullptr, true},
      {"{image/gif, message}", nullptr, true},
      {"{message\\partial}", nullptr, true},
      {"message/partial", nullptr, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RwStripsPartialMessages(c.text), c.strips);
    if (c.rewritten) {
      EXPECT_EQ(std::string(RwAddPartialMessages(c.text)), c.rewritten);
    }
  }
}

// The original and translated sides must hold equally many items. "{a,b}" against "{c}" is 2 to 1
// and refused; "a" against "{c}" is also refused, since a plain value counts as 0 and the braced
// one as 1. Field and both contents texts are balanced as one group of three. Focus goes to the
// first edit of the refused group.
TEST_F(ResourcePageTest, RewritingRulesMustBalance)
{
  struct Case {
    const char *from, *fromNew, *to, *toNew, *field, *contents, *contentsNew;
    const char *message;  // null: saved
    int focus;
  } cases[] = {
      {"{a,b}", "{c}", "", "", "", "", "", "Sender fields are not balanced", IDC_SMTP_FROM_ORIGINAL},
      {"{a,b}", "{c,d}", "", "", "", "", "", nullptr, 0},
      {"a", "{c}", "", "", "", "", "", "Sender fields are not balanced", IDC_SMTP_FROM_ORIGINAL},
      {"", "", "{a}", "b", "", "", "", "Recipient fields are not balanced", IDC_SMTP_TO_ORIGINAL},
      {"", "", "", "", "{x,y}", "{a,b}", "{c}", "The Field/Contents fields are not balanced", IDC_SMTP_FIELD},
      {"", "", "", "", "{x,y}", "{a,b}", "{c,d}", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + "|" + c.fromNew + "|" + c.to + "|" + c.toNew + "|" + c.field);
    CNxObject *smtp = Smtp();
    boxes.Clear();
    // An answer is queued only where a box is due; a saved row must show none.
    if (c.message)
      boxes.Answer(IDOK);
    int focus = 0;
    int result = EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
      d.SelectTab(2);
      d.Type(IDC_SMTP_FROM_ORIGINAL, c.from);
      d.Type(IDC_SMTP_FROM_NEW, c.fromNew);
      d.Type(IDC_SMTP_TO_ORIGINAL, c.to);
      d.Type(IDC_SMTP_TO_NEW, c.toNew);
      d.Type(IDC_SMTP_FIELD, c.field);
      d.Type(IDC_SMTP_CONTENTS_ORIGINAL, c.contents);
      d.Type(IDC_SMTP_CONTENTS_NEW, c.contentsNew);
      d.Click(IDOK);
      // An accepted OK has already closed the sheet, so only a refused one is read for its focus
      // and cancelled.
      if (d.IsOpen()) {
        focus = d.FocusId();
        d.Click(IDCANCEL);
      }
    });
    if (c.message) {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(LastBox(), c.message);
      EXPECT_EQ(focus, c.focus);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(boxes.Shown().empty());
    }
    smtp->GetCategory()->Remove(smtp, nullptr);
    delete smtp;
  }
  // The rewriting pairs are stored as the fields' lists, in control order.
  CNxObject *smtp = Smtp();
  EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(2);
    d.Type(IDC_SMTP_FROM_ORIGINAL, "{a,b}");
    d.Type(IDC_SMTP_FROM_NEW, "{c,d}");
    d.Click(IDOK);
  });
  EXPECT_EQ(Fields(smtp->GetSet(), "from"), "{a,b}|{c,d}");
  // Three empty items joined by two bars: the field and both contents edits are stored even when
  // nothing was typed in them.
  EXPECT_EQ(Fields(smtp->GetSet(), "user_field"), "||");
}

// Three runs on one resource. Yes rewrites the edit but does not save, so a second OK is needed; a
// list that already covers partial messages raises no question; No saves the text as typed.
TEST_F(ResourcePageTest, ContentVectoringOffersToStripPartialMessages)
{
  CNxObject *smtp = Smtp();
  boxes.Answer(IDYES);
  std::string shown;
  bool open = false;
  int result = EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(3);
    d.Type(IDC_SMTP_STRIP_MIME, "{a, b}");
    d.Click(IDC_SMTP_CVP_READ);
    // Without a server the page would refuse OK for that reason instead.
    d.Select(IDC_SMTP_CVP_SERVER, 0);
    d.Click(IDOK);
    open = d.IsOpen();
    shown = d.Text(IDC_SMTP_STRIP_MIME).GetString();
    d.Click(IDOK);
  });
  EXPECT_TRUE(open) << "the user confirms the new text";
  EXPECT_EQ(shown, "{message/partial, a, b}");
  // One box for two OKs: the second finds "message/partial" in the list and does not ask again.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONQUESTION));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Fields(smtp->GetSet(), "content-type"), "{message/partial, a, b}");
  EXPECT_EQ(Attr(smtp, "av_setting"), "check");

  // "message" strips every message type already: nothing is asked.
  boxes.Clear();
  // The resource still has the vectoring saved by the first run, so only the new text can explain
  // why no question appears.
  result = EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(3);
    d.Type(IDC_SMTP_STRIP_MIME, "message");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(boxes.Shown().empty());
  // No keeps the text.
  boxes.Answer(IDNO);
  result = EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(3);
    d.Type(IDC_SMTP_STRIP_MIME, "image/gif");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Fields(smtp->GetSet(), "content-type"), "image/gif");
}

// The limit accepts 1 to 2000000 with both ends included, and the rows sit on and just outside
// them. An empty edit is accepted too, whereas 0 is refused.
TEST_F(ResourcePageTest, TheMailSizeLimit)
{
  struct Case {
    const char *text;
    bool saved;
  } cases[] = {{"0", false}, {"2000001", false}, {"", true}, {"1", true}, {"2000000", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    CNxObject *smtp = Smtp();
    boxes.Clear();
    if (!c.saved)
      boxes.Answer(IDOK);
    int result = EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
      d.SelectTab(3);
      d.Type(IDC_SMTP_MAXSIZE, c.text);
      d.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, c.saved ? 1 : 2);
    if (!c.saved) {
      EXPECT_EQ(LastBox(), "Value is not valid! : Don't Accept Mail Larger Than\nEnter a number from 1 to 2000000.");
    } else if (*c.text) {
      EXPECT_EQ(Attr(smtp, "maxsize"), c.text);
    }
    smtp->GetCategory()->Remove(smtp, nullptr);
    delete smtp;
  }
}

// Leaving the Match page with no method chosen must stay silent; only OK raises the message. The
// refusal leaves the current page in front, and choosing methods afterwards lets the same sheet be
// saved.
TEST_F(ResourcePageTest, TheFtpMethodIsCheckedAtOkOnly)
{
  CNxObject *ftp = Ftp();
  boxes.Answer(IDOK);
  bool open = false;
  // Starts at a value the test would reject, so a script that never ran cannot pass for "no
  // boxes".
  size_t afterSwitch = 99;
  int active = -1;
  int result = EditObject(ftp, "FTP Definition", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    d.SelectTab(2);
    afterSwitch = boxes.Shown().size();
    d.Click(IDOK);
    open = d.IsOpen();
    active = d.Sheet()->GetActiveIndex();
    d.SelectTab(1);
    d.Click(IDC_FTP_GET);
    d.Click(IDC_FTP_PUT);
    d.Click(IDOK);
  });
  EXPECT_EQ(afterSwitch, 0u);
  EXPECT_TRUE(open);
  EXPECT_EQ(active, 2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "You must select GET or PUT or both");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Attr(ftp, "path"), "*");
  // GET counts 1 and PUT counts 2, so both together are stored as 3, next to the list of names.
  EXPECT_EQ(Attr(ftp, "method_val"), "3");
  EXPECT_EQ(List(ftp->GetSet(), "method"), "GET,PUT");
}

// Typing starts without selecting a tab because the sheet opens on the General page. One OK has to
// store the edits of both visited pages.
TEST_F(ResourcePageTest, TheSmtpGeneralPageStoresServersAndTrack)
{
  CNxObject *smtp = Smtp();
  EditObject(smtp, "SMTP Definition", [&](NxDialogDriver &d) {
    d.Type(IDC_SMTP_MAIL_SERVER, "mail.example.com");
    d.Click(IDC_SMTP_NOTIFY);
    d.Click(IDC_SMTP_TRACK_LOG);
    d.SelectTab(1);
    d.Type(IDC_SMTP_MATCH_TO, "*@example.com");
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(smtp, "default_server"), "mail.example.com");
  EXPECT_EQ(Attr(smtp, "err_notify"), "true");
  // The track is stored as a reference to another object, so the check reads the name inside it
  // and not a plain text value.
  EXPECT_STREQ(GetAttrString(smtp->GetSet()->Find(NxAtom("except_track")), NxAtom("refname")),
               "#_Exception Log");
  EXPECT_EQ(Fields(smtp->GetSet(), "match_to"), "*@example.com");
}

}  // namespace

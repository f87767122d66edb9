/*
 * Converts X.500 names between comma text, slash text and DER, and compares them. Whatever the
 * source, a name is held as relative names in DER order, so comma text is reversed on the way in
 * and again on the way out. Decoding and comma parsing build into locals and replace the object's
 * contents after success, while slash parsing appends directly and relies on the constructor to
 * clear a partial result. NameFromText and NameFromDer turn an empty name into a null pointer.
 */
#include "nxcert/name.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "nxcert/der.h"
#include "nxu/dn.h"
#include "nxu/error.h"

namespace {

struct Keyword {
    const char *word;
    Oid type;
};

// Keywords of the text forms, in the order output prefers them.
const Keyword kKeywords[] = {
    {"CN", Oid::CommonName},       {"C", Oid::CountryName},        {"ST", Oid::StateName},
    {"O", Oid::OrganizationName},  {"OU", Oid::OrganizationUnit},  {"L", Oid::LocalityName},
    {"T", Oid::Title},             {"serialNumber", Oid::SerialNumber}, {"IP", Oid::IpAddress},
};

// Slash text has its own tags, matched with letter case: state is S and title TI here, where
// kKeywords has ST and T. A three-character tag cannot hide a four-character one, because its
// third character is "=": "/CN=" already differs from "/C=" at the N.
struct SlashTag {
    const char *tag;
    Oid type;
};

const SlashTag kSlash3[] = {
    {"/C=", Oid::CountryName}, {"/O=", Oid::OrganizationName}, {"/S=", Oid::StateName}, {"/L=", Oid::LocalityName}};
const SlashTag kSlash4[] = {{"/IP=", Oid::IpAddress},  {"/OU=", Oid::OrganizationUnit}, {"/CN=", Oid::CommonName},
                            {"/TI=", Oid::Title},      {"/SN=", Oid::SerialNumber}};

// A relative name holds at most this many assertions in the comma syntax.
constexpr int kMaxAssertions = 5;

void trace(const char *text)
{
    if (error_log_verbose)
        error_log_print(0, 0, "%s", text);
}

// A type outside the table comes back in dotted form, which type_of_keyword can read again.
String keyword_of(const ObjId &type)
{
    for (const Keyword &k : kKeywords)
        if (type == KnownOid(k.type))
            return String(k.word);
    return type.ToDotted();
}

bool type_of_keyword(const char *word, ObjId &out)
{
    for (const Keyword &k : kKeywords)
        if (strcasecmp(word, k.word) == 0) {
            out = KnownOid(k.type);
            return true;
        }
    // A word outside the table may still be a dotted identifier such as 2.5.4.9. ObjId leaves
    // itself empty when the text does not parse, which the count shows.
    ObjId dotted(word);
    if (dotted.Count() == 0)
        return false;
    out = dotted;
    return true;
}

// Folds ASCII letters only, so 'A' (65) becomes 97 and equals 'a'; other octets, spaces and those
// above 0x7F included, must match exactly.
bool equal_fold(const Bstream &a, const Bstream &b)
{
    if (a.Length() != b.Length())
        return false;
    const unsigned char *x = a.Data(), *y = b.Data();
    for (int i = 0; i < a.Length(); ++i) {
        unsigned char c = x[i], d = y[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + 32);
        if (d >= 'A' && d <= 'Z')
            d = static_cast<unsigned char>(d + 32);
        if (c != d)
            return false;
    }
    return true;
}

// Constructed elements end where their length says; an inner element that
// runs past that end is an error, not a silent overlap with what follows.
int check_inside(int consumed, int length)
{
    // For example, 12 octets consumed of a stated 10 give ASN1_DER_EOS, while 8 of 10 give 0 and
    // leave the other 2 to the caller.
    return consumed > length ? ASN1_DER_EOS : 0;
}

} // namespace

// ---------------------------------------------------------------- Rdn

Bstream Rdn::Find(const ObjId &type) const
{
    for (const Ava &a : avas_)
        if (a.type == type)
            return a.value;
    return Bstream();
}

String Rdn::ToText(const char *separator) const
{
    String out("");
    for (size_t i = 0; i < avas_.size(); ++i) {
        if (i)
            out += String(separator);
        out += keyword_of(avas_[i].type);
        out += String("=");
        out += avas_[i].value.ToString();
    }
    return out;
}

// Each value goes out under the tag kept beside it, so a decoded assertion keeps its string type;
// those made with Add carry the default 0x13.
Bstream Rdn::Encode() const
{
    DerSetOf set;
    for (const Ava &a : avas_)
        set.Add(asn1_der_encode_sequence(asn1_der_encode_objid(a.type) + asn1_der_encode_string(a.tag, a.value)));
    return set.Encode();
}

// On failure this object keeps its old assertions, but the stream may already have advanced past
// the part that was read.
int Rdn::Decode(Bstream &in)
{
    int length = 0;
    int rc = asn1_der_decode_set(in, length);
    if (rc < 0)
        return rc;
    Rdn out;
    // The stream shrinks as it is read, so start minus the current length is the number of content
    // octets consumed so far.
    int start = in.Length();
    while (start - in.Length() < length) {
        int avaLength = 0;
        rc = asn1_der_decode_sequence(in, avaLength);
        if (rc < 0)
            return rc;
        int avaStart = in.Length();
        Ava a;
        rc = asn1_der_decode_objid(in, a.type);
        if (rc < 0)
            return rc;
        rc = asn1_der_decode_string(in, a.value, &a.tag);
        if (rc < 0)
            return rc;
        int used = avaStart - in.Length();
        if ((rc = check_inside(used, avaLength)) < 0)
            return rc;
        // Steps over octets left after the value so that the next pass starts at the next
        // assertion: with avaLength 20 and used 17, it skips 3.
        in.Skip(avaLength - used);
        out.avas_.push_back(std::move(a));
    }
    if ((rc = check_inside(start - in.Length(), length)) < 0)
        return rc;
    *this = std::move(out);
    return 0;
}

// Assertions are paired by type rather than by position, so CN=Joe+O=Acme equals O=acme+CN=joe.
// The string tag takes no part in the comparison.
bool Rdn::operator==(const Rdn &other) const
{
    if (this == &other)
        return true;
    if (avas_.size() != other.avas_.size())
        return false;
    for (const Ava &a : avas_) {
        const Ava *match = nullptr;
        for (const Ava &b : other.avas_)
            if (b.type == a.type) {
                match = &b;
                break;
            }
        if (!match || !equal_fold(a.value, match->value))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- Name

Name::Name(const char *text, int syntax)
{
    bool ok;
    if (syntax == SlashSyntax)
        ok = ParseSlash(text);
    else if (syntax == CommaSyntax)
        ok = ParseComma(text);
    else {
        if (error_log_verbose)
            error_log_print(0, 0, "Name: unknown type %d", syntax);
        ok = false;
    }
    // ParseSlash may have appended several relative names before meeting a bad tag; clearing them
    // keeps a half-read name from looking valid.
    if (!ok)
        rdns_.clear();
}

// Each pass consumes one tag and its value, and adds one relative name with a single assertion. In
// "/O=Acme/CN=Joe" the value of O stops at the slash before CN, and the next pass starts on that
// slash. A slash followed by more text therefore ends a value, and the text must go on with a
// known tag there or the whole parse fails.
bool Name::ParseSlash(const char *text)
{
    if (!text)
        return false;
    const char *p = text;
    while (*p) {
        const SlashTag *tag = nullptr;
        size_t taglen = 0;
        for (const SlashTag &t : kSlash3)
            if (strncmp(p, t.tag, 3) == 0) {
                tag = &t;
                taglen = 3;
            }
        if (!tag)
            for (const SlashTag &t : kSlash4)
                if (strncmp(p, t.tag, 4) == 0) {
                    tag = &t;
                    taglen = 4;
                }
        if (!tag) {
            trace("get_str_attrtype: about to return bad OID");
            trace("Name::Name: Invalid Name syntax");
            return false;
        }
        p += taglen;
        const char *end = p;
        // A "/" that is the last character belongs to the value.
        while (*end && !(*end == '/' && end[1]))
            ++end;
        AppendAva(KnownOid(tag->type), Bstream(static_cast<int>(end - p), reinterpret_cast<const unsigned char *>(p)));
        p = end;
    }
    return true;
}

bool Name::ParseComma(const char *text)
{
    if (!text) {
        trace("dn_explode_prefix: NULL DN");
        return false;
    }
    // dn_explode_prefix takes a writable string, so it works on a copy; the extra 1 brings the
    // terminating NUL along, which the loop below needs to stop.
    std::vector<char> copy(text, text + strlen(text) + 1);
    std::vector<Rdn> reversed;
    char *p = copy.data();
    while (*p) {
        char *types[kMaxAssertions], *values[kMaxAssertions];
        // On the way in count is the capacity of both arrays, on return the number of assertions
        // found.
        int count = kMaxAssertions;
        char *next = dn_explode_prefix(p, types, values, &count);
        if (!next || count <= 0)
            return false;
        Rdn rdn;
        for (int i = 0; i < count; ++i) {
            ObjId type;
            if (!type_of_keyword(types[i], type))
                return false;
            rdn.Add(type, Bstream(static_cast<int>(strlen(values[i])), reinterpret_cast<unsigned char *>(values[i])));
        }
        reversed.push_back(std::move(rdn));
        p = next;
    }
    // The text lists the most specific relative name first; DER order is the reverse.
    rdns_.assign(reversed.rbegin(), reversed.rend());
    return true;
}

void Name::AppendAva(const ObjId &type, const Bstream &value)
{
    Rdn r;
    r.Add(type, value);
    rdns_.push_back(std::move(r));
}

// The front of the list is the least specific end, so the new assertion appears first in slash
// text and last in comma text.
void Name::PrependAva(const ObjId &type, const Bstream &value)
{
    Rdn r;
    r.Add(type, value);
    rdns_.insert(rdns_.begin(), std::move(r));
}

// Searches in DER order, so of two attributes with the same type the one nearer the front wins. An
// empty result stands both for no such attribute and for an empty value.
Bstream Name::Find(const ObjId &type) const
{
    for (const Rdn &r : rdns_)
        for (int i = 0; i < r.Count(); ++i)
            if (r.At(i).type == type)
                return r.At(i).value;
    return Bstream();
}

String Name::CommonName() const
{
    return Find(KnownOid(Oid::CommonName)).ToString();
}

String Name::ToText(int syntax) const
{
    String out("");
    if (syntax == CommaSyntax) {
        // Walks backwards with an unsigned index: the test comes before the decrement, so an empty
        // list ends at once instead of wrapping. Stored C=US, O=Acme, CN=Joe gives
        // "CN=Joe,O=Acme,C=US", with no comma after index 0.
        for (size_t i = rdns_.size(); i-- > 0;) {
            out += rdns_[i].ToText("+");
            if (i)
                out += String(",");
        }
        return out;
    }
    for (const Rdn &r : rdns_) {
        out += String("/");
        // Assertions of one relative name are joined with the same slash as separate names, so
        // slash text does not show the grouping.
        out += r.ToText("/");
    }
    return out;
}

void Name::Print() const
{
    printf("%s", ToText(CommaSyntax).Data());
}

Bstream Name::Encode() const
{
    Bstream content;
    for (const Rdn &r : rdns_)
        content += r.Encode();
    return asn1_der_encode_sequence(content);
}

// Works like Rdn::Decode one level up: relative names collect in a local that replaces this name
// only when the lengths agree.
int Name::Decode(Bstream &in)
{
    int length = 0;
    int rc = asn1_der_decode_sequence(in, length);
    if (rc < 0)
        return rc;
    Name out;
    int start = in.Length();
    while (start - in.Length() < length) {
        Rdn r;
        rc = r.Decode(in);
        if (rc < 0)
            return rc;
        out.rdns_.push_back(std::move(r));
    }
    if ((rc = check_inside(start - in.Length(), length)) < 0)
        return rc;
    *this = std::move(out);
    return 0;
}

bool Name::operator==(const Name &other) const
{
    if (this == &other)
        return true;
    // The order of relative names matters here, while Rdn's own comparison ignores assertion order
    // and letter case.
    return rdns_ == other.rdns_;
}

// ---------------------------------------------------------------- C-style

Name *NameFromText(const char *text, int syntax)
{
    Name *n = new Name(text, syntax);
    // Empty text and text that does not parse both end here, so the caller sees null for either.
    if (n->RdnCount() == 0) {
        delete n;
        return nullptr;
    }
    return n;
}

Name *NameFromDer(const unsigned char *der, int length)
{
    Bstream in(length, der);
    Name *n = new Name;
    if (n->Decode(in) < 0 || n->RdnCount() == 0) {
        delete n;
        return nullptr;
    }
    return n;
}

void NameFree(Name *name)
{
    delete name;
}

char *NameToText(const Name *name, char *buffer, int size)
{
    // A null result means that nothing was written to the buffer.
    if (!name || name->RdnCount() == 0 || !buffer || size <= 0)
        return nullptr;
    String text = name->ToText(Name::CommaSyntax);
    strncpy(buffer, text.Data(), static_cast<size_t>(size));
    return buffer;
}

int NameCommonNameFromText(const char *commaText, char *buffer, int size)
{
    Name n(commaText, Name::CommaSyntax);
    if (n.RdnCount() == 0 || !buffer)
        return -1;
    String cn = n.CommonName();
    // The value needs room for its NUL: "Joe" fits a buffer of 4 but not of 3. Nothing is cut
    // short; a value that does not fit gives -1.
    if (cn.Length() == 0 || cn.Length() >= size)
        return -1;
    memcpy(buffer, cn.Data(), static_cast<size_t>(cn.Length()) + 1);
    return 0;
}

int NameEqual(const Name *a, const Name *b)
{
    // Two null pointers do not count as equal.
    return a && b && *a == *b;
}

int NameTextsEqual(const char *commaText, const char *slashText)
{
    // Both parsers store DER order, so "CN=Joe,O=Acme,C=US" matches "/C=US/O=Acme/CN=Joe".
    return Name(commaText, Name::CommaSyntax) == Name(slashText, Name::SlashSyntax);
}

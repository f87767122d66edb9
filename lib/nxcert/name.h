// Distinguished names: relative names of attribute assertions, their two text
// syntaxes (comma: "CN=Joe,O=Acme,C=US", most specific first; slash:
// "/C=US/O=Acme/CN=Joe", in DER order) and their DER form.
#pragma once

#include <vector>

#include "nxcert/bstream.h"
#include "nxcert/objid.h"

struct Ava {
    ObjId type;
    Bstream value;  // the string's octets, no NUL
    unsigned char tag = 0x13;  // the string type it is written with
};

class Rdn {
public:
    void Add(const ObjId &type, const Bstream &value) { avas_.push_back(Ava{type, value}); }
    // Value of the first attribute of that type; empty when none.
    Bstream Find(const ObjId &type) const;
    String ToText(const char *separator) const;
    // SET OF attributes, each value written as a PrintableString.
    Bstream Encode() const;
    int Decode(Bstream &in);
    int Count() const { return static_cast<int>(avas_.size()); }
    const Ava &At(int i) const { return avas_[static_cast<size_t>(i)]; }
    // Values compare without regard to letter case.
    bool operator==(const Rdn &other) const;
    bool operator!=(const Rdn &other) const { return !(*this == other); }

private:
    std::vector<Ava> avas_;
};

class Name {
public:
    enum { SlashSyntax = 0, CommaSyntax = 1 };

    Name() = default;
    // Text that does not parse gives an empty name.
    Name(const char *text, int syntax);

    void AppendRdn(const Rdn &rdn) { rdns_.push_back(rdn); }
    void PrependRdn(const Rdn &rdn) { rdns_.insert(rdns_.begin(), rdn); }
    void AppendAva(const ObjId &type, const Bstream &value);
    void PrependAva(const ObjId &type, const Bstream &value);
    Bstream Find(const ObjId &type) const;
    String CommonName() const;
    int RdnCount() const { return static_cast<int>(rdns_.size()); }
    const Rdn &At(int i) const { return rdns_[static_cast<size_t>(i)]; }
    // CommaSyntax: comma text; anything else: slash text.
    String ToText(int syntax) const;
    void Print() const;
    Bstream Encode() const;
    int Decode(Bstream &in);
    bool operator==(const Name &other) const;
    bool operator!=(const Name &other) const { return !(*this == other); }

private:
    bool ParseSlash(const char *text);
    bool ParseComma(const char *text);
    std::vector<Rdn> rdns_;
};

// C-style entry points; names they return are freed with NameFree.
Name *NameFromText(const char *text, int syntax);
Name *NameFromDer(const unsigned char *der, int length);
void NameFree(Name *name);
// Comma text with strncpy semantics (no NUL when it fills the buffer).
char *NameToText(const Name *name, char *buffer, int size);
int NameCommonNameFromText(const char *commaText, char *buffer, int size);
int NameEqual(const Name *a, const Name *b);
int NameTextsEqual(const char *commaText, const char *slashText);

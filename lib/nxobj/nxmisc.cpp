/*
 * Stores secrets as attributes of a set and reads them back, and joins a user's account unit and
 * name. Hidden bytes pass through nxhide and the hex attributes of nxobj; passwords live in a
 * child set that has an older and a newer form.
 */
#include "nxobj/nxmisc.h"

#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/nxhide.h"

#include <cstdlib>
#include <cstring>

void nxobj_set_hidden(NxSet *set, const char *key, unsigned char *bytes, int length)
{
    if (set == nullptr || key == nullptr || length < 0 || (bytes == nullptr && length > 0))
        return;
    // The caller's buffer holds the scrambled bytes afterwards.
    nxhide_buffer(bytes, bytes, length);
    nxobj_set_bin(set, key, bytes, length);
}

int nxobj_get_hidden(NxSet *set, const char *key, unsigned char *buffer, int length)
{
    int n = nxobj_get_bin(set, key, buffer, length);
    // On -1 nothing was read, and the count must not reach the unscrambling.
    if (n != -1)
        nxunhide_buffer(buffer, buffer, n);
    return n;
}

void passwd_set_attr(NxSet *set, const char *key, const char *hex_text)
{
    NxSet *child = nxobj_child(set, key, 1);
    if (child == nullptr)
        return;
    // Renaming drops the older form, where the name was the password itself.
    nxobj_rename(child, "");
    // Under an empty key, unlike a null one, the text becomes a value and leaves the name alone.
    nxobj_set(child, "", hex_text != nullptr ? hex_text : "");
    nxobj_set(child, "version", "1");
}

const char *passwd_get_attr(NxSet *set, const char *key)
{
    NxSet *child = nxobj_child(set, key, 0);
    if (child == nullptr)
        return nullptr;
    const char *text = nxobj_get(child, "");
    // An empty value falls through to the name, which passwd_set_attr has emptied, so a cleared
    // password still reads as empty.
    return *text != '\0' ? text : nxobj_get(child, nullptr);
}

const char *passwd_get_version(NxSet *set, const char *key)
{
    NxSet *child = nxobj_child(set, key, 0);
    return child != nullptr ? nxobj_get(child, "version") : "";
}

char *dn_join_au(NxSet *set, const char *default_text)
{
    const char *au = nxobj_get(set, "_au");
    const char *dn = nxobj_get(set, "_dn");
    if (*au != '\0' && *dn != '\0') {
        size_t la = std::strlen(au), ld = std::strlen(dn);
        // Two more bytes for the colon and the terminator: "ab" and "xyz" need 2 + 3 + 2 = 7 for
        // "ab:xyz".
        char *out = static_cast<char *>(std::malloc(la + ld + 2));
        if (out != nullptr) {
            std::memcpy(out, au, la);
            out[la] = ':';
            std::memcpy(out + la + 1, dn, ld + 1);
        }
        return out;
    }
    const char *d = default_text != nullptr ? default_text : "";
    size_t n = std::strlen(d) + 1;
    char *out = static_cast<char *>(std::malloc(n));
    if (out != nullptr)
        std::memcpy(out, d, n);
    return out;
}

#include "nxset/NxAtom.h"

#include "nxu/error.h"
#include "nxu/hash.h"
#include "nxu/hash_str.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

hash_table *atom_table = nullptr;

} // namespace

NxAtomRecord nxatom_null_record = {0x7fffffff, {0}};
NxAtomRecord nxatom_empty_record = {0x7fffffff, {0}};

NxAtom::NxAtom(const char *text)
{
    if (!text) {
        rec_ = &nxatom_null_record;
        return;
    }
    if (!*text) {
        rec_ = &nxatom_empty_record;
        return;
    }
    if (!atom_table) {
        atom_table = hash_new(10000, hash_str, hash_strcmp, nullptr);
        if (!atom_table)
            abort();
    }
    auto key = reinterpret_cast<uintptr_t>(text);
    // The table starts at 16384 buckets and doubles once chains average two
    // atoms, so that interning stays fast for databases of any size.
    if (static_cast<uint32_t>(hash_count(atom_table)) > 2 * (atom_table->mask + 1))
        hash_grow(atom_table, static_cast<int>(2 * (atom_table->mask + 1)));
    hash_node **slot = hash_slot(atom_table, key);
    if (*slot) {
        rec_ = reinterpret_cast<NxAtomRecord *>((*slot)->value);
        rec_->count++;
        return;
    }
    size_t len = strlen(text);
    auto *r = static_cast<NxAtomRecord *>(malloc(offsetof(NxAtomRecord, text) + len + 1));
    if (!r)
        abort();
    r->count = 1;
    memcpy(r->text, text, len + 1);
    if (hash_insert_at(nullptr, atom_table, slot, reinterpret_cast<uintptr_t>(r->text),
                       reinterpret_cast<uintptr_t>(r)) < 0)
        abort();
    rec_ = r;
}

void NxAtom::Unintern(NxAtomRecord *r) noexcept
{
    if (IsStatic(r))
        return;
    uintptr_t removed = atom_table ? hash_delete(atom_table, reinterpret_cast<uintptr_t>(r->text)) : 0;
    if (removed != reinterpret_cast<uintptr_t>(r))
        fprintf(stderr, "NxAtom: Hash atom corruption for %s at %lx", r->text,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)));
    free(r);
}

int nxatom_count()
{
    return atom_table ? hash_count(atom_table) : 0;
}

void nxatom_dump()
{
    if (!atom_table)
        return;
    hash_iter *it = hash_iter_new(atom_table);
    while (uintptr_t v = hash_iter_next(it)) {
        auto *r = reinterpret_cast<NxAtomRecord *>(v);
        error_debug_hook(0, 0, "found atom :%s: at %lx with refcount %d\n", r->text,
                         static_cast<unsigned long>(v), r->count);
    }
    hash_iter_free(it);
    hash_destroy(atom_table);
    atom_table = nullptr;
}

// The console's text forms: rows as plain lines ("name: text") and the whole store
// into a handle.
#include <cstring>
#include <string>

#include "editor/console/console.h"
#include "editor/console/ruvwindow.h"
#include "ruv/post.h"
#include "ruv/sysmem.h"

namespace {

// The extra byte holds the terminator, so an empty text still yields a one-byte block, and null
// means only that the allocation failed.
char *copy_out(const std::string &text)
{
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<long>(text.size()) + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = 0;
    return out;
}

}  // namespace

char *ruvwindow_rowstext(Postrow *const *rows, long count)
{
    std::string out;
    out.reserve(2048);
    for (long i = 0; i < count; ++i) {
        Postrow *row = rows[i];
        if (!row) continue;
        if (row->refname && row->refname->name[0]) {
            out += row->refname->name;
            out += ": ";
        }
        out += row->text;
        out += '\n';
    }
    return copy_out(out);
}

char *ruvwindow_gettext(ruvwindow *, long count, Postrow **rows)
{
    // A null array counts as zero rows, so the caller gets an empty string instead of null.
    return ruvwindow_rowstext(rows, rows ? count : 0);
}

long ruvwindow_getalltext(ruvwindow *x, char **handle)
{
    if (!handle) return RUV_ERR_INVALID_PTR;
    char *text = x ? ruvwindow_rowstext(x->store->data(), static_cast<long>(x->store->size())) : copy_out("");
    if (!text) return RUV_ERR_OUT_OF_MEMORY;
    // The terminator is counted in, as the handle receives it too: "a: b\n" gives 6.
    const long size = static_cast<long>(std::strlen(text)) + 1;
    long err = sysmem_resizehandle(handle, size);
    // The handle is written only after a successful resize, while the temporary block is freed on
    // both paths.
    if (err == RUV_ERR_NONE) std::memcpy(*handle, text, static_cast<size_t>(size));
    sysmem_freeptr(text);
    return err;
}

// Selecting the entry-point table for a call, resolving a slot into it, copying the
// default table for a new context, and resolving the multitexture-coordinate entries
// once for the process.
#include <cstring>

#include "ruv/sysmem.h"
#include "tzl_glprocs.h"

namespace {

bool g_tzl_gl_procs_inited = false;

#include "orvane_glprocs_touch.inc"

}  // namespace

// Slots are addressed by byte offset, so the struct must be exactly a packed run of pointers; a
// field of another size would break this check.
static_assert(sizeof(tzl_gl_proctable) == TZL_GL_PROC_COUNT * sizeof(void *));

extern "C" {

tzl_gl_proctable *_tzl_gl_get_proctable(void)
{
    return _tzl_gl_proctable_of(tzl_gl_get_context());
}

tzl_gl_proctable *_tzl_gl_proctable_of(tzl_gl_context *current)
{
    // With no context, or one without its own table, reads and writes land in the shared default
    // table.
    return current && current->procs ? current->procs : &_tzl_gl_extension_procs;
}

void *tzl_gl_proctable_slot(const tzl_gl_proctable *table, long slot)
{
    if (!table || slot < 0 || slot >= TZL_GL_PROC_COUNT) return nullptr;
    void *address = nullptr;
    // The offset is in bytes: with 8-byte pointers, slot 3 is read from byte 24.
    std::memcpy(&address, reinterpret_cast<const char *>(table) + slot * sizeof(void *), sizeof address);
    return address;
}

void *tzl_gl_proc_resolve(long slot, const char *name)
{
    void *address = nsglGetProcAddress(name);
    // A failed lookup leaves the slot's previous entry in place.
    if (!address) return nullptr;
    std::memcpy(reinterpret_cast<char *>(_tzl_gl_get_proctable()) + slot * sizeof(void *), &address,
                sizeof address);
    return address;
}

tzl_gl_proctable *tzl_gl_proctable_copy_default(void)
{
    auto *table = static_cast<tzl_gl_proctable *>(sysmem_newptr(sizeof(tzl_gl_proctable)));
    // The copy is a snapshot, so entries resolved into the default table later do not reach it.
    if (table) std::memcpy(table, &_tzl_gl_extension_procs, sizeof *table);
    return table;
}

void tzl_gl_proctable_free(tzl_gl_proctable *table)
{
    if (table) sysmem_freeptr(table);
}

long tzl_gl_procs_init(void)
{
    if (g_tzl_gl_procs_inited) return 0;
    // Set before the work, so later calls return 0 even if this one reports an error.
    g_tzl_gl_procs_inited = true;
    tzl_gl_procs_touch_multitexcoords();
    return tzl_gl_report_error("tzl.gl.proc: initializing function pointers");
}

}  // extern "C"

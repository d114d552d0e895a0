// The tool file: a byte file with a 512-byte buffer, read or written through a file
// handle of a folder, or read from memory (a copy of a handle's bytes, or the rest of
// a file pulled in by toolfile_burp). The binary message-file reader and writer use
// it byte by byte, so the common calls touch only the buffer.
#include "ruv/toolfile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "kernel/objects/kernel_firstuse.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"

struct _toolfile {
    object ob;
    sysfile *file;
    bool writing;
    unsigned char buffer[TOOLFILE_BUFFERSIZE];
    long start;                          // file position of buffer[0]
    long fill;                           // valid bytes (reading) or pending bytes (writing)
    long index;                          // next byte of the buffer to read
    long end;                            // largest position written so far (writing)
    std::vector<unsigned char> *memory;  // reading from memory when non-null
    long mempos;
    long werror;
    long version;
};

namespace {

ruvclass *g_toolfile_class = nullptr;

void toolfile_free(toolfile *f)
{
    if (!f) return;
    if (f->file) {
        toolfile_flush(f);
        sysfile_close(f->file);
        f->file = nullptr;
    }
    delete f->memory;
    f->memory = nullptr;
}

}  // namespace

void toolfile_makeclass(void)
{
    DeferredMaker making(toolfile_makeclass);
    if (!making.first() || g_toolfile_class) return;
    ruvclass *c = class_new("toolfile", nullptr, reinterpret_cast<method>(toolfile_free),
                            (long)sizeof(toolfile), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_toolfile_class = c;
}

namespace {

void register_class()
{
    if (!g_toolfile_class) toolfile_makeclass();
}

toolfile *make()
{
    register_class();
    auto *f = static_cast<toolfile *>(object_alloc(g_toolfile_class));
    if (!f) return nullptr;
    f->file = nullptr;
    f->writing = false;
    f->start = f->fill = f->index = f->end = 0;
    f->memory = nullptr;
    f->mempos = 0;
    f->werror = 0;
    f->version = 0;
    return f;
}

// Reading from the file: the next buffer's worth after the current one.
bool refill(toolfile *f)
{
    f->start += f->fill;
    f->fill = f->index = 0;
    if (sysfile_setpos(f->file, SYSFILE_FROMSTART, f->start) != 0) return false;
    sysfile_offset count = TOOLFILE_BUFFERSIZE;
    ruv_err err = sysfile_read(f->file, &count, f->buffer);
    if (err != 0 && err != SYSFILE_ERR_EOF) return false;
    f->fill = (long)count;
    return count > 0;
}

}  // namespace

void toolfile_initclass(void)
{
    register_class();
}

toolfile *toolfile_new(const char *name, short path, long type)
{
    sysfile *file = nullptr;
    short err = type == 0 ? path_opensysfile(name, path, &file, READ_PERM)
                          : path_createsysfile(name, path, type, &file);
    if (err != 0 || !file) return nullptr;
    toolfile *f = make();
    if (!f) {
        sysfile_close(file);
        return nullptr;
    }
    f->file = file;
    f->writing = type != 0;
    return f;
}

toolfile *toolfile_fromhandle(ruv_handle handle, long size)
{
    if (!handle || !*handle || size < 0) return nullptr;
    long available = sysmem_handlesize(handle);
    if (size > available) size = available;
    toolfile *f = make();
    if (!f) return nullptr;
    f->memory = new (std::nothrow)
        std::vector<unsigned char>((unsigned char *)*handle, (unsigned char *)*handle + size);
    if (!f->memory) {
        object_free(f);
        return nullptr;
    }
    return f;
}

long toolfile_getc(toolfile *f)
{
    if (!f) return -1;
    if (f->memory) return f->mempos < (long)f->memory->size() ? (*f->memory)[(size_t)f->mempos++] : -1;
    if (!f->file || f->writing) return -1;
    if (f->index >= f->fill && !refill(f)) return -1;
    return f->buffer[f->index++];
}

long toolfile_flush(toolfile *f)
{
    if (!f || !f->file || !f->writing || f->fill == 0) return f ? f->werror : -1;
    if (sysfile_setpos(f->file, SYSFILE_FROMSTART, f->start) != 0) f->werror = -1;
    sysfile_offset count = f->fill;
    if (!f->werror && (sysfile_write(f->file, &count, f->buffer) != 0 || count != f->fill)) f->werror = -1;
    f->start += f->fill;
    f->fill = 0;
    return f->werror;
}

long toolfile_putc(toolfile *f, long byte)
{
    if (!f || !f->file || !f->writing) return -1;
    if (f->fill >= TOOLFILE_BUFFERSIZE && toolfile_flush(f) != 0) return -1;
    f->buffer[f->fill++] = (unsigned char)byte;
    f->end = std::max(f->end, f->start + f->fill);
    return f->werror ? -1 : 0;
}

long toolfile_fread(toolfile *f, void *buffer, long count)
{
    if (!f || !buffer || count <= 0) return 0;
    auto *out = static_cast<unsigned char *>(buffer);
    if (f->memory) {
        long n = std::min(count, (long)f->memory->size() - f->mempos);
        if (n <= 0) return 0;
        memcpy(out, f->memory->data() + f->mempos, (size_t)n);
        f->mempos += n;
        return n;
    }
    long done = 0;
    while (done < count) {
        if (f->index >= f->fill && !refill(f)) break;
        long n = std::min(count - done, f->fill - f->index);
        memcpy(out + done, f->buffer + f->index, (size_t)n);
        f->index += n;
        done += n;
    }
    return done;
}

long toolfile_fwrite(toolfile *f, const void *buffer, long count)
{
    if (!f || !buffer || count <= 0) return 0;
    const auto *in = static_cast<const unsigned char *>(buffer);
    long done = 0;
    for (; done < count; done++)
        if (toolfile_putc(f, in[done]) != 0) break;
    return done;
}

long toolfile_seek(toolfile *f, long position)
{
    if (!f || position < 0) return -1;
    if (f->memory) {
        f->mempos = std::min(position, (long)f->memory->size());
        return 0;
    }
    if (!f->file) return -1;
    if (f->writing) {
        toolfile_flush(f);
        f->start = position;
        return f->werror ? -1 : 0;
    }
    f->start = position;
    f->fill = f->index = 0;
    return 0;
}

long toolfile_tell(toolfile *f)
{
    if (!f) return 0;
    if (f->memory) return f->mempos;
    return f->writing ? f->start + f->fill : f->start + f->index;
}

long toolfile_length(toolfile *f)
{
    if (!f) return 0;
    if (f->memory) return (long)f->memory->size();
    if (!f->file) return 0;
    sysfile_offset size = 0;
    sysfile_geteof(f->file, &size);
    return f->writing ? std::max((long)size, f->end) : (long)size;
}

long toolfile_error(toolfile *f)
{
    return f ? f->werror : 0;
}

long toolfile_check(toolfile *f, long version)
{
    if (f) f->version = version;
    return version == 2 || version == 3 ? 0 : 1;
}

long toolfile_getversion(toolfile *f)
{
    return f ? f->version : 0;
}

long toolfile_burp(toolfile *f)
{
    if (!f || !f->file || f->writing) return -1;
    long position = toolfile_tell(f);
    sysfile_offset size = 0;
    if (sysfile_geteof(f->file, &size) != 0) return -1;
    auto *data = new (std::nothrow) std::vector<unsigned char>((size_t)size);
    if (!data) return -1;
    sysfile_offset count = size;
    ruv_err err = sysfile_setpos(f->file, SYSFILE_FROMSTART, 0);
    if (!err && size) err = sysfile_read(f->file, &count, data->data());
    if (err != 0 && err != SYSFILE_ERR_EOF) {
        delete data;
        return -1;
    }
    data->resize((size_t)count);
    sysfile_close(f->file);
    f->file = nullptr;
    f->memory = data;
    f->mempos = std::min(position, (long)data->size());
    return 0;
}

void toolfile_freedata(toolfile *f)
{
    if (!f || !f->memory) return;
    f->memory->clear();
    f->memory->shrink_to_fit();
    f->mempos = 0;
}

// Device documents (".vrvd"): a patcher wrapped for a host application. The layout is
// a run of chunks, each a four-byte tag, a little-endian 32-bit length and that many
// bytes: first "ampf" of length 4 holding the device kind ('aaaa' audio effect, 'mmmm'
// MIDI effect, 'iiii' instrument), then optionally "anno" (an annotation text with its
// zero byte), then "ptch" (the patcher document itself). Chunks of other tags are
// passed over, so a later writer may add some. Every length is checked against the
// bytes that are really there before anything is read.
#include <cstring>
#include <string>

#include "kernel/loader/loader_internal.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/loader.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// A device document larger than this is refused before it is read.
constexpr sysfile_offset kMaxDocumentBytes = 256L * 1024 * 1024;

// Packs the first character into the top byte, so tag("ampf") is 0x616d7066, the same value
// read_tag gets from those bytes in a file. The parameter type takes only literals of exactly four
// characters plus the zero.
constexpr uint32_t tag(const char (&text)[5])
{
    // Each char goes through unsigned char first; where char is signed, a byte of 0x80 or more
    // would otherwise spread its sign bit over the higher bytes.
    return (uint32_t)(unsigned char)text[0] << 24 | (uint32_t)(unsigned char)text[1] << 16 |
           (uint32_t)(unsigned char)text[2] << 8 | (uint32_t)(unsigned char)text[3];
}

uint32_t read_tag(const char *p)
{
    return (uint32_t)(unsigned char)p[0] << 24 | (uint32_t)(unsigned char)p[1] << 16 |
           (uint32_t)(unsigned char)p[2] << 8 | (uint32_t)(unsigned char)p[3];
}

// Lengths run the opposite way to tags: bytes 04 00 00 00 give 4 here, but 0x04000000 through
// read_tag. Neither reader checks bounds, so the caller must know that four bytes are there.
uint32_t read_le32(const char *p)
{
    return (uint32_t)(unsigned char)p[0] | (uint32_t)(unsigned char)p[1] << 8 |
           (uint32_t)(unsigned char)p[2] << 16 | (uint32_t)(unsigned char)p[3] << 24;
}

void put_tag(std::string &out, uint32_t t)
{
    for (int i = 3; i >= 0; i--) out += (char)((t >> (8 * i)) & 0xff);
}

void put_le32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; i++) out += (char)((v >> (8 * i)) & 0xff);
}

bool known_kind(uint32_t kind)
{
    return kind == tag("aaaa") || kind == tag("mmmm") || kind == tag("iiii");
}

// What a device-document load tells the code it runs: the record its event context
// carries.
struct DeviceLoad {
    std::string name;
    std::string collective;
    long frozen;
    uint32_t kind;
};

// Searches from the innermost context outwards, so loads nested inside a device still find it, and
// the nearest device wins. The record lives on the stack of lowload_jpatcher_fromvrvd_data, so the
// pointer must not be kept after that load.
const DeviceLoad *current_device_load()
{
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing)
        if (c->type == EVENTCONTEXT_CLASS_LOADING && c->variant == EVENTCONTEXT_VARIANT_DEVICEDOCUMENT)
            return static_cast<const DeviceLoad *>(c->data);
    return nullptr;
}

ruv_loader::OpenerTable<loader_dataopener_fn> &dataopeners()
{
    static ruv_loader::OpenerTable<loader_dataopener_fn> table;
    return table;
}

}  // namespace

// The pointers in parts lead into data and nothing is copied, so data must outlive them. parts is
// written only on success.
short vrvd_parse(const char *data, long size, vrvd_parts *parts)
{
    // 12 bytes are the whole "ampf" chunk: tag, length and kind, four each.
    if (!data || size < 12 || !parts) return -1;
    vrvd_parts out{};
    if (read_tag(data) != tag("ampf") || read_le32(data + 4) != 4) return -1;
    out.kind = read_tag(data + 8);
    if (!known_kind(out.kind)) return -1;
    long at = 12;
    while (at < size) {
        // One to seven bytes left over cannot hold a chunk header, so trailing padding makes the
        // document invalid.
        if (size - at < 8) return -1;
        uint32_t chunk = read_tag(data + at);
        uint32_t length = read_le32(data + at + 4);
        at += 8;
        // Compares with what remains instead of adding length to at, which could overflow. With
        // size 40 and at 20, a length of 20 passes and 21 is refused.
        if ((uint64_t)length > (uint64_t)(size - at)) return -1;
        if (chunk == tag("anno")) {
            // The annotation is text with its terminating zero.
            if (length == 0 || data[at + length - 1] != 0) return -1;
            out.annotation = data + at;
            out.annotationsize = (long)length;
        } else if (chunk == tag("ptch")) {
            out.patcher = data + at;
            out.patchersize = (long)length;
        }
        at += (long)length;
    }
    // Tests the pointer, not the size: a "ptch" chunk of length 0 counts as present. If a tag is
    // repeated, the last chunk wins.
    if (!out.patcher) return -1;
    *parts = out;
    return 0;
}

// Writes the layout vrvd_parse reads, into a new handle that the caller owns. A 100-byte patcher
// without annotation gives 12 + 8 + 100 = 120 bytes; the annotation "hi" adds 8 + 3.
ruv_handle vrvd_build(uint32_t kind, const char *annotation, const char *patcher, long patchersize)
{
    if (!known_kind(kind) || (!patcher && patchersize) || patchersize < 0 || patchersize > kMaxDocumentBytes)
        return nullptr;
    std::string out;
    put_tag(out, tag("ampf"));
    put_le32(out, 4);
    put_tag(out, kind);
    if (annotation) {
        // Counts the terminating zero, which vrvd_parse insists on.
        size_t length = strlen(annotation) + 1;
        put_tag(out, tag("anno"));
        put_le32(out, (uint32_t)length);
        out.append(annotation, length);
    }
    put_tag(out, tag("ptch"));
    put_le32(out, (uint32_t)patchersize);
    if (patchersize) out.append(patcher, (size_t)patchersize);
    ruv_handle h = sysmem_newhandle((long)out.size());
    if (!h) return nullptr;
    memcpy(*h, out.data(), out.size());
    return h;
}

// On success the caller owns the handle and must free it; on every failure with a non-null
// document, *document is nullptr.
short loader_loadvrvd_tohandle(const char *name, short path, ruv_handle *document)
{
    if (document) *document = nullptr;
    if (!name || !*name || !document) return -1;
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) {
        error("%s: can't open device document", name);
        return -1;
    }
    sysfile_offset size = 0;
    sysfile_geteof(f, &size);
    if (size > kMaxDocumentBytes) {
        sysfile_close(f);
        error("%s: device document too large", name);
        return -1;
    }
    if (size < 12) {
        sysfile_close(f);
        error("%s: not a valid device document", name);
        return -1;
    }
    ruv_handle h = nullptr;
    ruv_err err = sysfile_readtohandle(f, &h);
    sysfile_close(f);
    if (err != 0 || !h) {
        if (h) sysmem_freehandle(h);
        error("%s: can't read device document", name);
        return -1;
    }
    // Used only to validate; the handle keeps the whole document, wrapper included, and
    // lowload_jpatcher_fromvrvd_data parses it again.
    vrvd_parts parts;
    if (vrvd_parse(*h, sysmem_handlesize(h), &parts) != 0) {
        sysmem_freehandle(h);
        error("%s: not a valid device document", name);
        return -1;
    }
    *document = h;
    return 0;
}

void loader_registerdataopener(long type, loader_dataopener_fn fn)
{
    dataopeners().set(type, fn);
}

loader_dataopener_fn loader_getdataopener(long type)
{
    return dataopeners().get(type);
}

void *lowload_jpatcher_fromvrvd_data(const char *name, const char *data, long size, long flags)
{
    if (!name) name = "";
    vrvd_parts parts;
    if (vrvd_parse(data, size, &parts) != 0) {
        error("%s: not a valid device document", name);
        return nullptr;
    }
    loader_dataopener_fn opener = loader_getdataopener(FILETYPE_JSON);
    if (!opener) {
        ruv_loader::cannot_open(name, FILETYPE_JSON);
        return nullptr;
    }
    DeviceLoad load{name, {}, 0, parts.kind};
    // Only an outermost load opens the bracket. open_device_document passes LOWLOAD_NESTED because
    // open_with has already dealt with it.
    bool bracket = !(flags & LOWLOAD_NESTED);
    if (bracket) lowload_preload();
    void *made = nullptr;
    {
        // The inner braces end this context before lowload_postload runs, so work held back until
        // then no longer sees this device load.
        EventContextScope context(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_DEVICEDOCUMENT, &load, nullptr);
        made = opener(name, parts.patcher, parts.patchersize, flags | LOWLOAD_NESTED);
    }
    if (bracket) lowload_postload();
    return made;
}

short fileutils_is_lowload_vrvd(void)
{
    return current_device_load() ? 1 : 0;
}

// Builds a new dictionary on each call, and gives nullptr when no device load is running on the
// context chain.
dictionary *fileutils_get_vrvd_info(void)
{
    const DeviceLoad *load = current_device_load();
    if (!load) return nullptr;
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    // Unpacks the kind top byte first, undoing read_tag: 0x6d6d6d6d becomes "mmmm". The fifth
    // element ends the string for gensym.
    char kind[5] = {(char)(load->kind >> 24), (char)(load->kind >> 16), (char)(load->kind >> 8), (char)load->kind, 0};
    dictionary_appendsym(d, gensym("name"), gensym(load->name.c_str()));
    dictionary_appendsym(d, gensym("collective"), gensym(load->collective.c_str()));
    dictionary_appendlong(d, gensym("frozen"), load->frozen);
    dictionary_appendsym(d, gensym("vrvdtype"), gensym(kind));
    return d;
}

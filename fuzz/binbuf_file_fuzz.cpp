// Fuzz target of the binary message-file reader: any bytes are written as a file and
// read as a binary message file. A read that fails must leave the binbuf as it was; one
// that succeeds must write back into a file that reads again to the same atoms, and
// its text form must be made.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/console/console.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/startup.h"
#include "ruv/sysmem.h"

namespace {

std::string g_folder;
short g_path = 0;

std::vector<atom> atoms_of(binbuf *b)
{
    long n = 0;
    atom *av = nullptr;
    if (binbuf_copyatoms(b, &n, &av) != 0) abort();
    std::vector<atom> out(av, av + n);
    if (av) sysmem_freeptr(av);
    return out;
}

bool same(const std::vector<atom> &a, const std::vector<atom> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type) return false;
        if (a[i].type == atomtype_semi || a[i].type == atomtype_comma) continue;
        if (std::memcmp(&a[i].value, &b[i].value, sizeof a[i].value) != 0) return false;
    }
    return true;
}

// Damaged input posts a console line per file; the rows are dropped, not queued.
long drop_row(void *, const console_row *)
{
    return 1;
}

void remove_folder()
{
    for (const char *name : {"input", "again"}) std::remove((g_folder + "/" + name).c_str());
    rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    std::atexit(ruv_shutdown);
    console_sethook(drop_row, nullptr);
    char templ[] = "/tmp/ruv-binbuf-fuzz-XXXXXX";
    if (!mkdtemp(templ)) abort();
    g_folder = templ;
    std::atexit(remove_folder);
    char name[MAX_FILENAME_CHARS];
    if (path_frompathname(g_folder.c_str(), &g_path, name) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input = g_folder + "/input";
    FILE *f = std::fopen(input.c_str(), "wb");
    if (!f) abort();
    if (size && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);

    binbuf *b = binbuf_new();
    const atom marker[] = {{atomtype_long, {.v_long = 12345}}};
    binbuf_insq(b, 1, marker, 0, 0);
    const short result = binbuf_read(b, "input", g_path, 1);
    const std::vector<atom> got = atoms_of(b);
    if (result != 0) {
        if (!same(got, std::vector<atom>(marker, marker + 1))) abort();  // nothing lost
        object_free(b);
        return 0;
    }

    if (binbuf_write(b, "again", g_path, 1) != 0) abort();
    binbuf *back = binbuf_new();
    if (binbuf_read(back, "again", g_path, 1) != 0) abort();
    if (!same(got, atoms_of(back))) abort();

    ruv_handle text = sysmem_newhandle(0);
    long length = 0;
    if (binbuf_totext(b, text, &length) != 0) abort();
    sysmem_freehandle(text);
    object_free(back);
    object_free(b);
    return 0;
}

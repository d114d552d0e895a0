// Fuzz target of the atom lexer and the atom text form: any bytes are read with both
// lexers and every flag setting, and with the current lexer the text form is a fixed
// point: text printed from the atoms of a text reads back into atoms that print the
// same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/binbuf.h"
#include "ruv/object.h"
#include "ruv/startup.h"
#include "ruv/sysmem.h"

namespace {

// The text form of the atoms of text (read by binbuf_text), without empty symbols,
// which have no text of their own.
std::string reprint(const std::string &text)
{
    binbuf *b = binbuf_new();
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!text.empty()) std::memcpy(*h, text.data(), text.size());
    if (binbuf_text(b, h, static_cast<long>(text.size())) != 0) abort();
    long count = 0;
    atom *atoms = nullptr;
    binbuf_copyatoms(b, &count, &atoms);
    std::vector<atom> kept;
    for (long i = 0; i < count; ++i) {
        if (atoms[i].type == atomtype_sym && atoms[i].value.v_sym->name[0] == '\0') continue;
        kept.push_back(atoms[i]);
    }
    sysmem_freeptr(atoms);
    binbuf_clear(b);
    binbuf_insq(b, static_cast<long>(kept.size()), kept.data(), 1, 1);
    long size = 0;
    binbuf_totext(b, h, &size);
    std::string out(*h, static_cast<size_t>(size));
    sysmem_freehandle(h);
    object_free(b);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ruv_early_startup();
    // The kernel frees what it holds at exit, so the leak check then sees only leaks.
    std::atexit(ruv_shutdown);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    // The first byte picks the lexer and its flags; the rest is the text.
    const long flags = data[0] & 3;
    const bool old = data[0] & 4;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    std::vector<char> token(READATOM_BUFSIZE);
    char *cursor = text.data();
    atom_long position = 0;
    atom a{};
    const long was = cmdlex_setoldreadatom(old ? 1 : 0);
    long atoms = 0;
    while (readatom_flags(token.data(), &cursor, &position, static_cast<atom_long>(text.size()), &a, flags)) {
        if (position > static_cast<atom_long>(text.size())) abort();
        if (std::strlen(token.data()) >= READATOM_BUFSIZE) abort();
        if (++atoms > static_cast<long>(text.size())) abort();  // every atom consumes something
    }
    cmdlex_setoldreadatom(was);
    if (position != static_cast<atom_long>(text.size())) abort();

    if (!old) {
        const std::string once = reprint(text);
        const std::string twice = reprint(once);
        if (once != twice) abort();
    }
    return 0;
}

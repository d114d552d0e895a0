// Text preferences: small message files of the preferences folder, one message per
// line, written in one go and read back by sending every message to the object
// bound to its first symbol.
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/prefs/prefs_internal.h"
#include "ruv/atom.h"
#include "ruv/binbuf.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// A message file of more than this is not a preference file.
constexpr size_t kMaxTextPreferenceBytes = 16u << 20;

// Turns each format letter into one atom: "sl" with gensym("foo") and 3L gives [foo, 3]. The
// arguments must have exactly the types read here: a symbol pointer for s (not a C string), a long
// for l, a double for f.
std::vector<atom> atoms_from_format(const char *format, va_list args)
{
    std::vector<atom> out;
    for (const char *f = format ? format : ""; *f; ++f) {
        atom a{};
        switch (*f) {
            case 's': {
                symbol *s = va_arg(args, symbol *);
                // A null symbol becomes the empty symbol, so the atoms after it keep their places.
                atom_setsym(&a, s ? s : ps_);
                break;
            }
            case 'l':
                atom_setlong(&a, va_arg(args, long));
                break;
            case 'f':
                atom_setfloat(&a, va_arg(args, double));
                break;
            default:
                // Continues the for loop: an unknown letter adds no atom and uses up no argument.
                continue;
        }
        out.push_back(a);
    }
    return out;
}

// Adds the atoms and then a semicolon atom, which is where textpreferences_close ends the line. An
// empty message is refused.
ruv_err append_message(textpreferences *buf, const std::vector<atom> &atoms)
{
    if (!buf || atoms.empty()) return RUV_ERR_GENERIC;
    if (binbuf_insq(buf, static_cast<long>(atoms.size()), atoms.data(), 1, 1) != RUV_ERR_NONE)
        return RUV_ERR_GENERIC;
    atom semi{};
    semi.type = atomtype_semi;
    return binbuf_insq(buf, 1, &semi, 1, 1);
}

// A separator atom, or the symbol of its text (the symbols made once).
bool is_separator(const atom &a, short type)
{
    // Made once, since this runs for each atom of a file.
    static symbol *const semi = gensym(";"), *const comma = gensym(",");
    if (a.type == type) return true;
    return a.type == atomtype_sym && a.value.v_sym == (type == atomtype_semi ? semi : comma);
}

// The text of one message's atoms, as the message reader reads them back.
std::string message_text(const atom *atoms, long count)
{
    std::string line;
    std::vector<char> text(BINBUF_ATOMTEXT_SIZE);
    for (long i = 0; i < count; ++i) {
        if (atoms[i].type == atomtype_sym) {
            // Escaping can double a text: longer ones would not fit the buffer.
            const char *name = atoms[i].value.v_sym->name;
            if (strlen(name) > BINBUF_ATOMTEXT_MAX / 2 - 2) name = "";
            slash_flags(text.data(), name, 0);
            requote(text.data());
        } else {
            binbuf_atomtext(&atoms[i], text.data(), 0);
        }
        if (i) line += ' ';
        line += text.data();
    }
    return line;
}

// A path other than 0 is used as it is; 0 means the preferences folder, which is the only one
// `create` applies to.
short resolve_folder(short path, bool create, short *out)
{
    if (path != 0) {
        *out = path;
        return 0;
    }
    return ruv_prefs::folder("", create, out);
}

// The first symbol names the receiver and a second one the message: "ruv foo 3" sends foo with 3
// to the object bound to ruv. When the second atom is no symbol, as in "x 5 6", x gets "list" with
// 5 and 6. A message that starts with a number is dropped.
void deliver(const atom *atoms, long count)
{
    if (count < 1 || atoms[0].type != atomtype_sym) return;
    object *receiver = static_cast<object *>(atoms[0].value.v_sym->thing);
    if (object_isnogood(receiver)) return;
    if (count >= 2 && atoms[1].type == atomtype_sym)
        typedmess(receiver, atoms[1].value.v_sym, count - 2, const_cast<atom *>(atoms + 2));
    else
        typedmess(receiver, gensym("list"), count - 1, const_cast<atom *>(atoms + 1));
}

}  // namespace

textpreferences *textpreferences_open(void)
{
    return binbuf_new();
}

// Puts "ruv" in front of the message: the format "sl" with foo and 3L becomes the line "ruv foo
// 3;". Even an empty format therefore adds a message, while textpreferences_addraw refuses one.
ruv_err textpreferences_add(textpreferences *buf, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vector<atom> atoms = atoms_from_format(format, args);
    va_end(args);
    atom head{};
    atom_setsym(&head, gensym("ruv"));
    atoms.insert(atoms.begin(), head);
    return append_message(buf, atoms);
}

ruv_err textpreferences_addraw(textpreferences *buf, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vector<atom> atoms = atoms_from_format(format, args);
    va_end(args);
    return append_message(buf, atoms);
}

ruv_err textpreferences_addatoms(textpreferences *buf, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return RUV_ERR_GENERIC;
    return append_message(buf, std::vector<atom>(argv, argv + argc));
}

// Writes the buffer as text and frees it, whatever the result, so `buf` must not be used after
// this call even when it fails.
ruv_err textpreferences_close(textpreferences *buf, const char *name, short path)
{
    if (!buf) return RUV_ERR_GENERIC;
    ruv_err result = RUV_ERR_GENERIC;
    short folder = 0;
    if (!name || !name[0]) {
        error("textpreferences: no file name");
    } else if (resolve_folder(path, true, &folder) != 0) {
        error("textpreferences: %s: no preferences folder", name);
    } else {
        long count = 0;
        atom *atoms = nullptr;
        std::string text;
        if (binbuf_copyatoms(buf, &count, &atoms) == RUV_ERR_NONE) {
            long start = 0;
            // Runs one step past the last atom so that a final message without a semicolon is
            // written too; i == count is tested first, so atoms[count] is not read. For "ruv a 1 ;
            // ruv b", count is 6: i = 3 writes atoms 0 to 2, and i = 6 writes atoms 4 and 5.
            for (long i = 0; i <= count; ++i) {
                bool end = i == count || is_separator(atoms[i], atomtype_semi);
                if (!end) continue;
                // Two separators in a row leave i equal to start and write no line.
                if (i > start) text += message_text(atoms + start, i - start) + ";\n";
                start = i + 1;
            }
            if (atoms) sysmem_freeptr(atoms);
            result = ruv_prefs::write_text(name, folder, FILETYPE_TEXT, text) == 0 ? RUV_ERR_NONE
                                                                                   : RUV_ERR_GENERIC;
        }
    }
    object_free(buf);
    return result;
}

ruv_err textpreferences_read(const char *name, short path, long flags)
{
    (void)flags;
    return ruv_prefs::read_messages(name, path) == ruv_prefs::ReadResult::ok ? RUV_ERR_NONE : RUV_ERR_GENERIC;
}

// The whole file is read and parsed before the first message is sent, so a file that does not
// parse delivers nothing.
ruv_prefs::ReadResult ruv_prefs::read_messages(const char *name, short path)
{
    using ruv_prefs::ReadResult;
    if (!name || !name[0]) return ReadResult::missing;
    short folder = 0;
    if (resolve_folder(path, false, &folder) != 0) return ReadResult::missing;
    std::string text;
    ReadResult r = ruv_prefs::read_text(name, folder, text);
    if (r == ReadResult::missing) return r;
    // The limit is 16 * 1,048,576 = 16,777,216 bytes; a file of exactly that size is still read.
    if (r == ReadResult::broken || text.size() > kMaxTextPreferenceBytes)
        return ruv_prefs::keep_aside(name, folder, "textpreferences") == 0 ? ReadResult::broken
                                                                           : ReadResult::stuck;
    binbuf *b = binbuf_new();
    // Running out of memory says nothing about the file, so it is not renamed aside; `stuck` keeps
    // it from being written over.
    if (!b) return ReadResult::stuck;
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!h) {
        object_free(b);
        return ReadResult::stuck;
    }
    if (!text.empty()) sysmem_copyptr(text.data(), *h, static_cast<long>(text.size()));
    long failed = binbuf_text(b, h, static_cast<long>(text.size()));
    sysmem_freehandle(h);
    long count = 0;
    atom *atoms = nullptr;
    if (failed) {
        object_free(b);
        return ruv_prefs::keep_aside(name, folder, "textpreferences") == 0 ? ReadResult::broken
                                                                           : ReadResult::stuck;
    }
    if (binbuf_copyatoms(b, &count, &atoms) != RUV_ERR_NONE) {
        object_free(b);
        return ReadResult::stuck;  // out of memory: the file itself may be fine
    }
    object_free(b);
    long start = 0;
    for (long i = 0; i <= count; ++i) {
        // A comma ends a message just as a semicolon does, and what follows names its own
        // receiver: "a b 1, c d 2" sends b to a and d to c.
        bool end = i == count || is_separator(atoms[i], atomtype_semi) ||
                   is_separator(atoms[i], atomtype_comma);
        if (!end) continue;
        if (i > start) deliver(atoms + start, i - start);
        start = i + 1;
    }
    // Freed only after the last delivery, because receivers are handed pointers into this array.
    if (atoms) sysmem_freeptr(atoms);
    return ReadResult::ok;
}

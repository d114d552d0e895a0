// The two source providers of the parameter mappings and their names: the dotted
// source names the event code builds from MIDI messages and key presses, the short
// readable forms of the mappings window in both directions, the key-code names, the
// layout character of a native key code, and the comparison and mapping function
// each provider gives.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "params/mappings/parameter_map_internal.h"
#include "ruv/class.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace params::mappings {

namespace {

// All four stay null until sources_init; registry_init needs the two objects.
ruvclass *g_midi_class = nullptr, *g_key_class = nullptr;
object *g_midi = nullptr, *g_key = nullptr;

template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

symbol *empty()
{
    return gensym("");
}

bool contains(symbol *s, const char *part)
{
    return s && std::strstr(s->name, part) != nullptr;
}

bool begins(symbol *s, const char *part)
{
    return s && std::strncmp(s->name, part, std::strlen(part)) == 0;
}

// ---- key-code and control-character names ----

symbol *code_key(long code)
{
    // The hash tables are keyed by symbols, so a code becomes its decimal text, -17 the symbol
    // "-17". to_chars writes no terminator, hence the byte held back.
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, code).ptr = 0;
    return gensym(text);
}

// A name of a numbered key: the prefix, the number and ">" ("<fn1>", "<numpad0>").
symbol *numbered_name(const char *prefix, int n)
{
    char text[32];
    const size_t length = std::strlen(prefix);
    std::memcpy(text, prefix, length);
    char *at = std::to_chars(text + length, text + sizeof text - 2, n).ptr;
    at[0] = '>';
    at[1] = 0;
    return gensym(text);
}

// The names of the keys without a character, by key code and back. Only key
// mappings ask for them, so the tables are made at the first look-up.
struct KeyNames {
    hashtab *code2sym;
    hashtab *sym2code;

    void add(long code, symbol *name) const
    {
        hashtab_storesym(code2sym, code_key(code), name);
        hashtab_storelong(sym2code, name, code);
    }
};

// A code follows from a name's position, counting down from -2: "<space>" is -2, "<end>" -16,
// "<fn1>" -17, "<numpad0>" -33, "<numpad_add>" -43 and "<numpad_prevtrack>" -54. Source names
// carry these numbers, so a name put in the middle would shift the codes after it and make
// existing source names mean other keys; new names belong at the end.
KeyNames make_key_names()
{
    const KeyNames t{hashtab_new(0), hashtab_new(0)};
    static const char *const kFirst[] = {"<space>",     "<esc>",    "<return>",   "<tab>",  "<delete>",
                                         "<backspace>", "<insert>", "<up>",       "<down>", "<left>",
                                         "<right>",     "<pageup>", "<pagedown>", "<home>", "<end>"};
    long code = -2;
    for (const char *name : kFirst) t.add(code--, gensym(name));
    for (int i = 1; i <= 16; ++i) t.add(code--, numbered_name("<fn", i));
    for (int i = 0; i <= 9; ++i) t.add(code--, numbered_name("<numpad", i));
    static const char *const kPad[] = {"<numpad_add>",    "<numpad_subtract>",  "<numpad_multiply>",
                                       "<numpad_divide>", "<numpad_separator>", "<numpad_decimalpoint>",
                                       "<numpad_equals>", "<numpad_delete>",    "<numpad_playpause>",
                                       "<numpad_stop>",   "<numpad_nextrack>",  "<numpad_prevtrack>"};
    for (const char *name : kPad) t.add(code--, gensym(name));
    return t;
}

const KeyNames &key_names()
{
    static const KeyNames tables = make_key_names();
    return tables;
}

symbol *code_name(long code)
{
    symbol *s = nullptr;
    if (hashtab_lookupsym(key_names().code2sym, code_key(code), &s) != RUV_ERR_NONE || !s) return nullptr;
    return s;
}

bool code_from_name(const char *name, long *code)
{
    atom_long v = 0;
    if (hashtab_lookuplong(key_names().sym2code, gensym(name), &v) != RUV_ERR_NONE) return false;
    *code = static_cast<long>(v);
    return true;
}

struct ControlName {
    long character;
    const char *name;
};
// All of these names but "<enter>" also stand in the key-name tables under negative codes:
// "<return>" is 13 here and -4 there. From a character to a name this table decides; from a name
// to a code the key names are asked first, so only "<enter>" gets its code from here.
constexpr ControlName kControlNames[] = {{10, "<enter>"}, {13, "<return>"}, {27, "<esc>"},
                                         {28, "<left>"},  {29, "<right>"},  {30, "<up>"},
                                         {31, "<down>"},  {32, "<space>"},  {127, "<backspace>"}};

// One UTF-16 unit as UTF-8; false for a surrogate half.
bool utf8_of_unit(long unit, std::string &out)
{
    out.clear();
    if (unit < 0 || unit > 0xFFFF || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
    const auto u = static_cast<unsigned>(unit);
    if (u < 0x80) {
        // Unit 0 gives a string holding a zero byte, which character_name turns into the empty
        // symbol; parameter_map_source_keycode_readablesym tests for that.
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return true;
}

// The first character of UTF-8 text as one UTF-16 unit, with its length in bytes;
// false for text that is empty, malformed or needs two units.
bool unit_of_utf8(const char *text, long *unit, size_t *length)
{
    const auto *b = reinterpret_cast<const unsigned char *>(text);
    if (!b[0]) return false;
    if (b[0] < 0x80) {
        *unit = b[0];
        *length = 1;
        return true;
    }
    // The terminating zero is no continuation byte, so the && stops before anything beyond the end
    // of the text is read.
    if ((b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) {
        *unit = ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
        *length = 2;
        // A value below 0x80 in two bytes is an overlong form: C1 81 would decode to 0x41. The
        // three-byte case refuses values below 0x800 likewise, and surrogate halves. *unit and
        // *length are already written by then, so they count only when the result is true.
        return *unit >= 0x80;
    }
    if ((b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80) {
        *unit = ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
        *length = 3;
        return *unit >= 0x800 && (*unit < 0xD800 || *unit > 0xDFFF);
    }
    return false;
}

// A character by its control-character name, or itself; null when it is no unit.
symbol *character_name(long unit)
{
    for (const ControlName &c : kControlNames)
        if (c.character == unit) return gensym(c.name);
    std::string text;
    if (!utf8_of_unit(unit, text)) return nullptr;
    return gensym(text.c_str());
}

// ---- the layout characters of native key codes ----

// Native key codes are the characters the keys type without modifiers (a letter's
// lower-case character); special keys come as negative kernel codes instead.
struct CodeToString {
    unsigned short character[128] = {};
    CodeToString()
    {
        // An entry left at 0 means that the code has no layout character. That holds for the
        // upper-case letters, and for 32 and 127, which get their names from character_name.
        for (int code = 33; code < 127; ++code)
            if (code < 'A' || code > 'Z') character[code] = static_cast<unsigned short>(code);
    }
};

const CodeToString &codeToStringDict()
{
    static const CodeToString dict;
    return dict;
}

// ---- MIDI readable names ----

struct MidiKind {
    // The label opens the readable form, the kind stands in the source name: "CC#7/1" and
    // "7.ctrl.0.chan.midi" name the same source.
    const char *label;
    const char *kind;
};
// Tried in order. "CC" does not catch "CC14#7" because its pattern wants "#" right after the
// label, and "ctrl" wants a dot where "ctrl14" has a digit.
constexpr MidiKind kMidiKinds[] = {{"CC", "ctrl"}, {"CC14", "ctrl14"}, {"NOTE", "note"}, {"BEND", "bend"}};

}  // namespace

unsigned short createStringForKey(long code)
{
    return code >= 0 && code < 128 ? codeToStringDict().character[code] : 0;
}

unsigned short getStringForKey(long code)
{
    if (code < 0 || code >= 128) return 0;
    return createStringForKey(code & 0xFFFF);
}

object *midi_provider()
{
    return g_midi;
}

object *key_provider()
{
    return g_key;
}

ruvclass *midi_provider_class()
{
    return g_midi_class;
}

ruvclass *key_provider_class()
{
    return g_key_class;
}

symbol *midi_getreadablename(object *, symbol *name)
{
    if (!name) return nullptr;
    for (const MidiKind &k : kMidiKinds)
        if (symbol *s = parameter_map_source_midi_getreadablename_type(name, k.label, k.kind)) return s;
    return nullptr;
}

symbol *midi_setreadablename(object *, symbol *text)
{
    if (!text) return nullptr;
    for (const MidiKind &k : kMidiKinds)
        if (symbol *s = parameter_map_source_midi_setreadablename_type(text, k.label, k.kind)) return s;
    return nullptr;
}

// Controllers and bend map the position continuously; other names, notes among them, and a null
// name go through the default trigger. Returns -1 without a mapping or a place for the result.
long midi_custommap(object *, _parameter_mapinfo *mapping, double *out, double position)
{
    if (!mapping || !out) return -1;
    symbol *name = mapping->srcname;
    // The mappings of one event share its source name: its kind is read once.
    thread_local symbol *known = nullptr;
    thread_local bool continuous = false;
    if (name != known || !name) {
        continuous = contains(name, ".ctrl.") || contains(name, ".ctrl14.") || begins(name, "bend.");
        known = name;
    }
    if (continuous) {
        *out = parameter_map_default_mapping(mapping, position);
        return 0;
    }
    return parameter_map_default_trigger(mapping, out, position);
}

// A mapping stored for a 14-bit controller also accepts the plain controller event of the same
// number and channel: "7.ctrl14.0.chan.midi" equals "7.ctrl.0.chan.midi", whatever the port. This
// works one way; other combinations need the identical symbol.
long midi_isequal(object *, symbol *stored, symbol *event)
{
    if (contains(stored, ".ctrl14.") && contains(event, ".ctrl.")) {
        long sc = 0, sch = 0, ec = 0, ech = 0;
        if (std::sscanf(stored->name, "%ld.ctrl14.%ld.", &sc, &sch) == 2 &&
            std::sscanf(event->name, "%ld.ctrl.%ld.", &ec, &ech) == 2)
            return sc == ec && sch == ech;
        return 0;
    }
    return stored == event;
}

symbol *key_getreadablename(object *, symbol *name)
{
    if (!name) return nullptr;
    long number = 0, code = 0;
    char word[256] = {}, rest[256] = {}, word2[256] = {}, tail[256] = {};
    symbol *result = nullptr;
    // Three layouts are read: "97.char.key", "97.code.key" and "2.modifiers.97.code.key". The last
    // also fills three fields here, but rest is then "97.code.key", so it drops to the second
    // scan.
    if (std::sscanf(name->name, "%ld.%255[^.].%255s", &number, word, rest) == 3 &&
        std::strcmp(rest, "key") == 0) {
        if (std::strcmp(word, "char") == 0)
            result = character_name(number);
        else if (std::strcmp(word, "code") == 0)
            result = parameter_map_source_keycode_readablesym_old(number);
    } else if (std::sscanf(name->name, "%ld.%255[^.].%ld.%255[^.].%255s", &number, word, &code, word2,
                           tail) == 5 &&
               std::strcmp(word, "modifiers") == 0 && std::strcmp(word2, "code") == 0 &&
               std::strcmp(tail, "key") == 0) {
        // In this layout the first number is the modifiers and the second the code, hence the
        // swapped arguments: "2.modifiers.97.code.key" reads "Shift+a".
        result = parameter_map_source_keycode_readablesym(code, number);
    }
    // A name that cannot be read comes back unchanged, unlike in the MIDI provider, which gives
    // null.
    return result && result->name[0] ? result : name;
}

symbol *key_setreadablename(object *, symbol *text)
{
    return text ? parameter_map_source_key_fromreadablesym(text) : nullptr;
}

long key_custommap(object *, _parameter_mapinfo *mapping, double *out, double position)
{
    return parameter_map_default_trigger(mapping, out, position);
}

// Makes the classes and objects once; a second call finds them made. It has to run before
// registry_init, whose register_source looks up the method names added here and refuses a provider
// without the two for readable names.
void sources_init()
{
    if (!g_midi_class) {
        ruvclass *c = class_new("parameter_map_source", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
        class_register(gensym("nobox"), c);
        c = class_new("parameter_map_source_midi", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
        class_addmethod(c, M(midi_getreadablename), "getreadablename", atomtype_cant, 0);
        class_addmethod(c, M(midi_setreadablename), "setreadablename", atomtype_cant, 0);
        class_addmethod(c, M(midi_custommap), "custommap", atomtype_cant, 0);
        class_addmethod(c, M(midi_isequal), "isequal", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_midi_class = c;
        c = class_new("parameter_map_source_key", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
        class_addmethod(c, M(key_getreadablename), "getreadablename", atomtype_cant, 0);
        class_addmethod(c, M(key_setreadablename), "setreadablename", atomtype_cant, 0);
        class_addmethod(c, M(key_custommap), "custommap", atomtype_cant, 0);
        class_register(gensym("nobox"), c);
        g_key_class = c;
    }
    if (!g_midi) g_midi = static_cast<object *>(object_alloc(g_midi_class));
    if (!g_key) g_key = static_cast<object *>(object_alloc(g_key_class));
}

}  // namespace params::mappings

using namespace params::mappings;

void parameter_map_symtab_init(void)
{
    (void)key_names();
}

// The buffer needs at least 20 bytes: the four prefixes together, "Cmd+Shift+Ctrl+Alt+", are 19
// characters, and the terminator follows. Bits beyond these four are ignored; 6 gives
// "Shift+Ctrl+".
void parameter_map_source_keycode_modstr(long modifiers, char *buffer)
{
    if (!buffer) return;
    buffer[0] = 0;
    if (modifiers & 1) std::strcat(buffer, "Cmd+");
    if (modifiers & 2) std::strcat(buffer, "Shift+");
    if (modifiers & 4) std::strcat(buffer, "Ctrl+");
    if (modifiers & 8) std::strcat(buffer, "Alt+");
}

// Serves the layout without modifiers: a letter keeps its case, special keys go through the key
// names, and other codes, such as 49, give the empty symbol, so that key_getreadablename returns
// the source name instead.
symbol *parameter_map_source_keycode_readablesym_old(long code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) {
        char text[2] = {static_cast<char>(code), 0};
        return gensym(text);
    }
    symbol *s = code_name(code);
    return s ? s : empty();
}

// Negative codes are looked up among the key names. Others take the layout character or, failing
// that, character_name: 97 gives "a", while 32 has no layout character and gives "<space>", with
// modifiers 2 "Shift+<space>". The empty symbol means that the code has no name.
symbol *parameter_map_source_keycode_readablesym(long code, long modifiers)
{
    symbol *base = nullptr;
    if (code < 0) {
        base = code_name(code);
        if (!base) return empty();
    } else if (unsigned short c = getStringForKey(code)) {
        std::string text;
        if (utf8_of_unit(c, text) && text.size() <= 256) base = gensym(text.c_str());
    }
    if (!base && code >= 0) base = character_name(code);
    // Code 0 ends here, as character_name gives the empty symbol for it. Without this test,
    // modifiers would yield a prefix with no key after it.
    if (!base || !base->name[0]) return empty();
    if (!modifiers) return base;
    char prefix[32];
    parameter_map_source_keycode_modstr(modifiers, prefix);
    std::string text = std::string(prefix) + base->name;
    return gensym(text.c_str());
}

symbol *parameter_map_source_key_readablesym(const char *utf8text)
{
    if (!utf8text) return empty();
    long unit = 0;
    size_t length = 0;
    if (unit_of_utf8(utf8text, &unit, &length) && utf8text[length] == 0)
        if (symbol *s = character_name(unit)) return s;
    return gensym(utf8text);
}

long parameter_map_source_keycode_fromreadablesym(symbol *name)
{
    long code = 0;
    // 0 can stand for an unknown name because the codes in the tables are negative.
    return name && code_from_name(name->name, &code) ? code : 0;
}

// The way back from parameter_map_source_keycode_readablesym: "Ctrl+Shift+a" gives modifiers 4 + 2
// = 6 and code 97, so "6.modifiers.97.code.key". Null when what follows the prefixes is neither a
// known name nor a single character of the layout.
symbol *parameter_map_source_key_fromreadablesym(symbol *name)
{
    if (!name || !name->name[0]) return nullptr;
    // The bits have to agree with parameter_map_source_keycode_modstr.
    static const struct {
        const char *prefix;
        long bit;
    } kPrefixes[] = {{"Cmd+", 1}, {"Shift+", 2}, {"Ctrl+", 4}, {"Alt+", 8}};
    const char *rest = name->name;
    long modifiers = 0;
    // Passes repeat until one finds no prefix, so the order of the prefixes does not matter. A
    // prefix given twice stays in rest, which then matches no key.
    for (bool found = true; found;) {
        found = false;
        for (const auto &p : kPrefixes) {
            const size_t n = std::strlen(p.prefix);
            // "+" alone, or a prefix followed by nothing, names the plus key itself.
            if (std::strncmp(rest, p.prefix, n) == 0 && rest[n] && !(modifiers & p.bit)) {
                modifiers |= p.bit;
                rest += n;
                found = true;
            }
        }
    }
    long code = 0;
    if (!code_from_name(rest, &code)) {
        long unit = 0;
        size_t length = 0;
        bool named = false;
        for (const ControlName &c : kControlNames)
            if (std::strcmp(rest, c.name) == 0) {
                unit = c.character;
                named = true;
            }
        if (!named && !(unit_of_utf8(rest, &unit, &length) && rest[length] == 0)) return nullptr;
        if (named) {
            code = unit;
        } else {
            // Searches the layout from character back to code. unit is not 0 here, so the empty
            // entries cannot match. An upper-case letter or a character beyond ASCII has no entry,
            // and the name is refused.
            code = -1;
            for (long k = 0; k < 128 && code < 0; ++k)
                if (getStringForKey(k) == unit) code = k;
            if (code < 0) return nullptr;
        }
    }
    // Two 64-bit numbers take up to 20 characters each and the fixed text another 20, which with
    // the terminator makes 61.
    char text[64];
    std::snprintf(text, sizeof text, "%ld.modifiers.%ld.code.key", modifiers, code);
    return gensym(text);
}

// Writes a source name in short form, the channel counted from 1 and the port as a letter:
// "7.ctrl.0.chan.2.port.midi" with "CC" and "ctrl" gives "CC#7/1/b". Null when the name is of
// another kind.
symbol *parameter_map_source_midi_getreadablename_type(symbol *name, const char *label, const char *kind)
{
    if (!name || !label || !kind) return nullptr;
    char pattern[128], text[128];
    long a = 0, b = 0, c = 0;
    if (std::strcmp(kind, "bend") == 0) {
        // The doubled percent signs come out of this snprintf as conversions for the sscanf below.
        std::snprintf(pattern, sizeof pattern, "%s.%%ld.chan.%%ld.port.midi", kind);
        const int n = std::sscanf(name->name, pattern, &a, &b);
        if (n == 1)
            std::snprintf(text, sizeof text, "%s/%ld", label, a + 1);
        else if (n == 2)
            std::snprintf(text, sizeof text, "%s/%ld/%c", label, a + 1,
                          static_cast<char>(('a' + b - 1) % 256));
        else
            return nullptr;
        return gensym(text);
    }
    std::snprintf(pattern, sizeof pattern, "%%ld.%s.%%ld.chan.%%ld.port.midi", kind);
    // The count tells whether a port is present: in "7.ctrl.0.chan.midi" the third conversion
    // meets "midi" and fails, leaving 2.
    const int n = std::sscanf(name->name, pattern, &a, &b, &c);
    if (n == 2)
        std::snprintf(text, sizeof text, "%s#%ld/%ld", label, a, b + 1);
    else if (n == 3)
        std::snprintf(text, sizeof text, "%s#%ld/%ld/%c", label, a, b + 1,
                      static_cast<char>(('a' + c - 1) % 256));
    else
        return nullptr;
    return gensym(text);
}

// The way back: the channel becomes 0-based and the port letter a number, so "CC#7/3/b" gives
// "7.ctrl.2.chan.2.port.midi". Parts may be left off from the right: "CC#7" means channel 1 and
// names no port. Null for text of another kind or out of range.
symbol *parameter_map_source_midi_setreadablename_type(symbol *text, const char *label, const char *kind)
{
    if (!text || !label || !kind) return nullptr;
    char pattern[128], out[128];
    long n = 0, c = 0;
    char letter = 0;
    if (std::strcmp(kind, "bend") == 0) {
        std::snprintf(pattern, sizeof pattern, "%s/%%ld/%%c", label);
        const int got = std::sscanf(text->name, pattern, &c, &letter);
        if (got >= 1) {
            if (c < 1 || c > 320) return nullptr;
            if (got == 1) {
                std::snprintf(out, sizeof out, "%s.%ld.chan.midi", kind, c - 1);
            } else {
                if (letter < 'a' || letter > 'z') return nullptr;
                std::snprintf(out, sizeof out, "%s.%ld.chan.%d.port.midi", kind, c - 1, letter - 'a' + 1);
            }
            return gensym(out);
        }
        // Reached when no channel could be read. Text beginning with lower-case "bend" is taken as
        // the first channel without a port, whatever follows.
        if (std::strncmp(text->name, "bend", 4) == 0) {
            std::snprintf(out, sizeof out, "%s.0.chan.midi", kind);
            return gensym(out);
        }
        return nullptr;
    }
    std::snprintf(pattern, sizeof pattern, "%s#%%ld/%%ld/%%c", label);
    const int got = std::sscanf(text->name, pattern, &n, &c, &letter);
    // The first test covers both a different label and the negative EOF that sscanf gives for
    // empty text.
    if (got < 1 || n < 0 || n > 127) return nullptr;
    if (got == 1) {
        std::snprintf(out, sizeof out, "%ld.%s.0.chan.midi", n, kind);
    } else {
        if (c < 1 || c > 320) return nullptr;
        if (got == 2) {
            std::snprintf(out, sizeof out, "%ld.%s.%ld.chan.midi", n, kind, c - 1);
        } else {
            // Port letters a to z give ports 1 to 26; an upper-case letter is refused.
            if (letter < 'a' || letter > 'z') return nullptr;
            std::snprintf(out, sizeof out, "%ld.%s.%ld.chan.%d.port.midi", n, kind, c - 1, letter - 'a' + 1);
        }
    }
    return gensym(out);
}

// The legacy font table (font numbers of old documents <-> font names), the import
// font scale, and the re-encoding of old documents' texts through iconv.
#include "ruv/fontinfo.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "ruv/charset.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

// A run of numbers, both ends included, that share one name; a single number has first equal to
// last.
struct FontRange {
    short first;
    short last;
    const char *name;
};

// The built-in rows, in order: where several numbers share a name, the name leads to
// the last of them.
const FontRange kFonts[] = {
    {0, 1, "Arial"},
    {2, 2, "Times New Roman"},
    {3, 3, "Arial"},
    {4, 4, "Courier New"},
    {5, 9, "Times New Roman"},
    {10, 10, "Arial"},
    {11, 11, "Wingdings"},
    {12, 12, "Baskerville Old Face"},
    {13, 19, "Arial"},
    {20, 20, "Times New Roman"},
    {21, 21, "Arial"},
    {22, 22, "Courier New"},
    {23, 23, "Symbol"},
    {24, 24, "Wingdings"},
    {25, 127, "Arial"},
    {128, 128, "MS Serif"},
    {129, 129, "Baskerville Old Face"},
    {130, 130, "MS Serif"},
    {131, 133, "MS Sans Serif"},
    {134, 134, "Courier"},
    {135, 135, "Modern"},
    {136, 136, "Roman"},
    {137, 137, "Script"},
    {138, 138, "Terminal"},
    {139, 139, "Arial"},
    {140, 140, "Times New Roman"},
    {141, 141, "Courier New"},
    {142, 142, "@Arial Unicode MS"},
    {143, 143, "@MS Mincho"},
    {144, 144, "ADMUI3Lg"},
    {145, 145, "ADMUI3Sm"},
    {146, 146, "Agency FB"},
    {147, 147, "Algerian"},
    {148, 148, "Arial Black"},
    {149, 149, "Arial Narrow"},
    {150, 150, "Arial Rounded MT Bold"},
    {151, 151, "Arial Unicode MS"},
    {152, 152, "Baskerville Old Face"},
    {153, 153, "Bauhaus 93"},
    {154, 154, "Bell MT"},
    {155, 155, "Berlin Sans FB"},
    {156, 156, "Berlin Sans FB Demi"},
    {157, 157, "Bernard MT Condensed"},
    {158, 158, "Blackadder ITC"},
    {159, 159, "Bodoni MT"},
    {160, 160, "Bodoni MT Black"},
    {161, 161, "Bodoni MT Condensed"},
    {162, 162, "Bodoni MT Poster Compressed"},
    {163, 163, "Book Antiqua"},
    {164, 164, "Bookman Old Style"},
    {165, 165, "Bookshelf Symbol 7"},
    {166, 166, "Bradley Hand ITC"},
    {167, 167, "Britannic Bold"},
    {168, 168, "Broadway"},
    {169, 169, "Brush Script MT"},
    {170, 170, "Calibri"},
    {171, 171, "Californian FB"},
    {172, 172, "Calisto MT"},
    {173, 173, "Cambria"},
    {174, 174, "Cambria Math"},
    {175, 175, "Candara"},
    {176, 176, "Castellar"},
    {177, 177, "Centaur"},
    {178, 178, "Century"},
    {179, 179, "Century Gothic"},
    {180, 180, "Century Schoolbook"},
    {181, 181, "Chiller"},
    {182, 182, "Colonna MT"},
    {183, 183, "Comic Sans MS"},
    {184, 184, "Consolas"},
    {185, 185, "Constantia"},
    {186, 186, "Cooper Black"},
    {187, 187, "Copperplate Gothic Bold"},
    {188, 188, "Copperplate Gothic Light"},
    {189, 189, "Corbel"},
    {190, 190, "Curlz MT"},
    {191, 191, "Edwardian Script ITC"},
    {192, 192, "Elephant"},
    {193, 193, "Engravers MT"},
    {194, 194, "Eras Bold ITC"},
    {195, 195, "Eras Demi ITC"},
    {196, 196, "Eras Light ITC"},
    {197, 197, "Eras Medium ITC"},
    {198, 198, "Estrangelo Edessa"},
    {199, 199, "Felix Titling"},
    {200, 200, "Fixedsys"},
    {201, 201, "Footlight MT Light"},
    {202, 202, "Forte"},
    {203, 203, "Franklin Gothic Book"},
    {204, 204, "Franklin Gothic Demi"},
    {205, 205, "Franklin Gothic Demi Cond"},
    {206, 206, "Franklin Gothic Heavy"},
    {207, 207, "Franklin Gothic Medium"},
    {208, 208, "Franklin Gothic Medium Cond"},
    {209, 209, "Freestyle Script"},
    {210, 210, "French Script MT"},
    {211, 211, "Garamond"},
    {212, 212, "Gautami"},
    {213, 213, "Georgia"},
    {214, 214, "Gigi"},
    {215, 215, "Gill Sans MT"},
    {216, 216, "Gill Sans MT Condensed"},
    {217, 217, "Gill Sans MT Ext Condensed Bold"},
    {218, 218, "Gill Sans Ultra Bold"},
    {219, 219, "Gill Sans Ultra Bold Condensed"},
    {220, 220, "Gloucester MT Extra Condensed"},
    {221, 221, "Goudy Old Style"},
    {222, 222, "Goudy Stout"},
    {223, 223, "Haettenschweiler"},
    {224, 224, "Harlow Solid Italic"},
    {225, 225, "Harrington"},
    {226, 226, "High Tower Text"},
    {227, 227, "Impact"},
    {228, 228, "Imprint MT Shadow"},
    {229, 229, "Informal Roman"},
    {230, 230, "Jokerman"},
    {231, 231, "Juice ITC"},
    {232, 232, "Kartika"},
    {233, 233, "Kristen ITC"},
    {234, 234, "Kunstler Script"},
    {235, 235, "Latha"},
    {236, 236, "Lucida Bright"},
    {237, 237, "Lucida Calligraphy"},
    {238, 238, "Lucida Console"},
    {239, 239, "Lucida Fax"},
    {240, 240, "Lucida Handwriting"},
    {241, 241, "Lucida Sans"},
    {242, 242, "Lucida Sans Typewriter"},
    {243, 243, "Lucida Sans Unicode"},
    {244, 244, "Magneto"},
    {245, 245, "Maiandra GD"},
    {246, 246, "Mangal"},
    {247, 247, "Marlett"},
    {248, 248, "Matura MT Script Capitals"},
    {249, 249, "Microsoft Sans Serif"},
    {250, 250, "Mistral"},
    {251, 251, "Modern No. 20"},
    {252, 252, "Monotype Corsiva"},
    {253, 253, "MS Mincho"},
    {254, 254, "MS Outlook"},
    {255, 255, "MS Reference Sans Serif"},
    {256, 256, "MS Reference Specialty"},
    {257, 257, "MT Extra"},
    {258, 258, "MV Boli"},
    {259, 259, "Myriad Condensed Web"},
    {260, 260, "Myriad Web"},
    {261, 261, "Myriad Web Pro"},
    {262, 262, "Myriad Web Pro Condensed"},
    {263, 263, "Niagara Engraved"},
    {264, 264, "Niagara Solid"},
    {265, 265, "OCR A Extended"},
    {266, 266, "Old English Text MT"},
    {267, 267, "Onyx"},
    {268, 268, "Palace Script MT"},
    {269, 269, "Palatino Linotype"},
    {270, 270, "Papyrus"},
    {271, 271, "Parchment"},
    {272, 272, "Perpetua"},
    {273, 273, "Perpetua Titling MT"},
    {274, 274, "Playbill"},
    {275, 275, "Poor Richard"},
    {276, 276, "Pristina"},
    {277, 277, "Raavi"},
    {278, 278, "Rage Italic"},
    {279, 279, "Ravie"},
    {280, 280, "Rockwell"},
    {281, 281, "Rockwell Condensed"},
    {282, 282, "Rockwell Extra Bold"},
    {283, 283, "Script MT Bold"},
    {284, 284, "Segoe UI"},
    {285, 285, "Showcard Gothic"},
    {286, 286, "Shruti"},
    {287, 287, "Small Fonts"},
    {288, 288, "Snap ITC"},
    {289, 289, "Stencil"},
    {290, 290, "Sydnie"},
    {291, 291, "Sylfaen"},
    {292, 292, "System"},
    {293, 293, "Tahoma"},
    {294, 294, "Tempus Sans ITC"},
    {295, 295, "Trebuchet MS"},
    {296, 296, "Tunga"},
    {297, 297, "Tw Cen MT"},
    {298, 298, "Tw Cen MT Condensed"},
    {299, 299, "Tw Cen MT Condensed Extra Bold"},
    {300, 300, "Verdana"},
    {301, 301, "Viner Hand ITC"},
    {302, 302, "VisualUI"},
    {303, 303, "Vivaldi"},
    {304, 304, "Vladimir Script"},
    {305, 305, "Vrinda"},
    {306, 306, "Webdings"},
    {307, 307, "Wide Latin"},
    {308, 308, "Wingdings 2"},
    {309, 309, "Wingdings 3"},
    {310, 310, "WST_Czec"},
    {311, 311, "WST_Engl"},
    {312, 312, "WST_Fren"},
    {313, 313, "WST_Germ"},
    {314, 314, "WST_Ital"},
    {315, 315, "WST_Span"},
    {12077, 12077, "Arial Black"},
};

// Names are lower-cased in a buffer of this size; longer names are refused.
constexpr size_t kNameBuffer = 1024;

// Names of the numbers 0 to 511 (which hold nearly all the built-in rows) stand in an
// array; those of the other numbers in a table.
constexpr int kDirectNumbers = 512;

// The two directions need not mirror each other: many numbers may lead to one name, but a
// lower-cased name leads to one number. The lock covers the three containers, shared for readers
// and exclusive for writers. Symbol keys are compared by address, so lookups rely on gensym giving
// equal texts the same symbol.
struct FontTable {
    std::shared_mutex lock;
    symbol *direct[kDirectNumbers] = {};           // number -> name, for 0 to 511
    std::unordered_map<short, symbol *> names;    // number -> name, for the others
    std::unordered_map<symbol *, short> numbers;  // lower-cased name -> number

    // For writing: a number outside 0 to 511 without an entry gets a null one here, so the caller
    // must hold the lock exclusively. 12077 and negative numbers go to the map.
    symbol *&name_of(short number)
    {
        return number >= 0 && number < kDirectNumbers ? direct[number] : names[number];
    }
    // For reading under the shared lock: it uses find, since operator[] would insert and change
    // the map under other readers. A number without a name gives null.
    symbol *find_name(short number) const
    {
        if (number >= 0 && number < kDirectNumbers) return direct[number];
        auto it = names.find(number);
        return it == names.end() ? nullptr : it->second;
    }
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialization.
FontTable &table()
{
    static FontTable t;
    return t;
}

std::once_flag s_fill_once;
double s_import_scale = 1.0;

// Lowers A to Z only; other bytes, such as those of UTF-8 sequences, pass unchanged. On false the
// buffer is left unwritten.
bool lowered(const char *name, char *buffer)
{
    size_t n = strnlen(name, kNameBuffer);
    // strnlen answers 1024 when it meets no zero in that many bytes; 1023 bytes is the longest
    // name that leaves room for the terminator.
    if (n >= kNameBuffer) return false;
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    buffer[n] = 0;
    return true;
}

// The built-in rows, each named once: a row's numbers all take its name, and its
// lower-cased name the last of them, as adding them one by one leaves them.
void fill()
{
    FontTable &t = table();
    std::unique_lock guard(t.lock);
    t.numbers.reserve(256);
    char lower[kNameBuffer];
    for (const FontRange &r : kFonts) {
        lowered(r.name, lower);
        symbol *key = gensym(lower);
        symbol *display = gensym(r.name);
        for (int n = r.first; n <= r.last; n++) t.name_of((short)n) = display;
        // A later row with the same name overwrites the number: Arial goes through 1, 3, 10 and so
        // on to 139, and Arial Black moves from 148 to 12077.
        t.numbers[key] = r.last;
    }
    // fontinfo_add takes the same lock, and a thread may not lock a shared_mutex it already holds,
    // so it must be released first.
    guard.unlock();
    // Number 3 becomes Geneva in place of the row's Arial; Arial still leads to 139.
    fontinfo_add(nullptr, 3, "Geneva");
}

// iconv names of the legacy encodings (glibc has no Mac Japanese, Chinese, Korean or
// Thai: their usual counterparts read the same bytes for the common characters).
const char *iconv_name(long encoding)
{
    switch (encoding) {
        case FONTINFO_ENC_MACROMAN:
            return "MACINTOSH";
        case FONTINFO_ENC_MACJAPANESE:
            return "SHIFT_JIS";
        case FONTINFO_ENC_MACCHINESETRAD:
            return "BIG5";
        case FONTINFO_ENC_MACKOREAN:
            return "EUC-KR";
        case FONTINFO_ENC_MACCYRILLIC:
            return "MAC-CYRILLIC";
        case FONTINFO_ENC_MACTHAI:
            return "TIS-620";
        case FONTINFO_ENC_MACCHINESESIMP:
            return "EUC-CN";
        case FONTINFO_ENC_MACCENTRALEUR:
            return "MAC-CENTRALEUROPE";
        case FONTINFO_ENC_MACICELANDIC:
            return "MAC-IS";
        case FONTINFO_ENC_MACUKRAINIAN:
            return "MACUKRAINIAN";
        case FONTINFO_ENC_ISOLATIN1:
            return "ISO-8859-1";
        case FONTINFO_ENC_WINDOWSLATIN1:
            return "CP1252";
        case FONTINFO_ENC_UTF8:
            return "UTF-8";
        default:
            return nullptr;
    }
}

// Converts to UTF-8, putting U+FFFD for each byte that reads as no character.
long convert_to_utf8(const char *text, long length, long encoding, std::string &out)
{
    const char *from = iconv_name(encoding);
    if (!from) return FONTINFO_UNSUPPORTED_ENCODING;
    iconv_t cd = iconv_open("UTF-8", from);
    // iconv_open also fails when the system has no converter for the name, so a listed encoding
    // can still be reported as unsupported.
    if (cd == (iconv_t)-1) return FONTINFO_UNSUPPORTED_ENCODING;
    bool fallbacks = false;
    char *in = const_cast<char *>(text);
    size_t inleft = (size_t)length;
    char buffer[4096];
    // Each pass finishes the input, fills the buffer or steps over one bad byte. iconv advances in
    // and inleft itself, so the next pass resumes where the last one stopped.
    while (inleft > 0) {
        char *o = buffer;
        size_t oleft = sizeof buffer;
        size_t r = iconv(cd, &in, &inleft, &o, &oleft);
        // Saved at once, because the append below may allocate and change errno.
        int e = errno;
        out.append(buffer, (size_t)(o - buffer));
        // E2BIG means only that the buffer is full: the loop goes on with it emptied. On success
        // inleft is 0 and the loop ends.
        if (r != (size_t)-1 || e == E2BIG) continue;
        // An invalid or cut-short sequence: one fallback character for its first byte.
        out += "\xEF\xBF\xBD";
        fallbacks = true;
        // Only one byte is skipped, so reading picks up again at the very next one. With UTF-8
        // input of the bytes 41 FF 42, iconv stops at FF with inleft 2, and the output becomes A,
        // U+FFFD, B.
        in++;
        inleft--;
        // Puts the converter back in its initial state, so that nothing left from the bad sequence
        // affects the bytes after it.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *o = buffer;
    size_t oleft = sizeof buffer;
    // With no input given, iconv writes out whatever the converter still holds back; without this
    // call the end of a text could be lost.
    iconv(cd, nullptr, nullptr, &o, &oleft);
    out.append(buffer, (size_t)(o - buffer));
    iconv_close(cd);
    return fallbacks ? FONTINFO_USED_FALLBACKS : 0;
}

}  // namespace

// The lookups do not call this themselves: before it has run they know only what fontinfo_add put
// in. Repeated calls do nothing more, and concurrent callers wait until the first fill is done. A
// number added earlier is overwritten if a built-in row covers it.
void fontinfo_init(void)
{
    std::call_once(s_fill_once, fill);
}

// Names a number and makes it the number of that name, replacing what either had. The number's
// former name keeps its own entry: after 300 is renamed, Verdana still leads to 300. A null name
// is ignored, and one over the limit is reported with the table unchanged.
void fontinfo_add(void *owner, short number, const char *name)
{
    (void)owner;
    if (!name) return;
    char lower[kNameBuffer];
    if (!lowered(name, lower)) {
        error("fontinfo: font name too long (at most %d bytes)", (int)kNameBuffer - 1);
        return;
    }
    symbol *key = gensym(lower);
    symbol *display = gensym(name);
    FontTable &t = table();
    std::unique_lock guard(t.lock);
    t.name_of(number) = display;
    t.numbers[key] = number;
}

// An unknown number, or one whose name is an empty text, gives Arial. After fontinfo_init, 12077
// gives Arial Black and 400 gives Arial.
symbol *fontinfo_getname(short number)
{
    FontTable &t = table();
    {
        std::shared_lock guard(t.lock);
        symbol *name = t.find_name(number);
        if (name && name->name[0]) return name;
    }
    // No platform font answers to legacy numbers here.
    return gensym("Arial");
}

// Ignores the case of A to Z; null, overlong and unknown names give -1. It is not the inverse of
// fontinfo_getname: number 0 gives Arial, but Arial gives 139, the last built-in number of that
// name.
short fontinfo_getnumber(const char *name)
{
    char lower[kNameBuffer];
    if (!name || !lowered(name, lower)) return -1;
    symbol *key = gensym(lower);
    FontTable &t = table();
    std::shared_lock guard(t.lock);
    auto it = t.numbers.find(key);
    return it == t.numbers.end() ? (short)-1 : it->second;
}

// For example, 12 at an import scale of 1.5 gives 18.
double fontinfo_getsize(double size)
{
    return size * s_import_scale;
}

void fontinfo_setimportscale(double scale)
{
    s_import_scale = scale;
}

double fontinfo_getimportscale(void)
{
    return s_import_scale;
}

// On success *out is a zero-terminated block that the caller must release with sysmem_freeptr, as
// fontinfo_reconverthandle does. FONTINFO_USED_FALLBACKS counts as success and delivers a text
// too; on failure *out is null. With a supported encoding, a length of 0 gives a block holding
// just the terminator.
long fontinfo_convert(object *x, const char *text, long length, long encoding, char **out)
{
    if (out) *out = nullptr;
    long status = -50;  // a bad argument
    std::string converted;
    if (text && out && length >= 0) status = convert_to_utf8(text, length, encoding, converted);
    if (status != 0 && status != FONTINFO_USED_FALLBACKS) {
        object_error(x, "error %ld converting text", status);
        return status;
    }
    char *result = static_cast<char *>(sysmem_newptr((long)converted.size() + 1));
    if (!result) return RUV_ERR_OUT_OF_MEMORY;
    memcpy(result, converted.c_str(), converted.size() + 1);
    *out = result;
    return status;
}

// Repairs a text that was decoded as Mac Roman though its bytes were in another encoding: it turns
// the UTF-8 back into Mac Roman bytes and decodes those again as the given encoding. For example,
// é is byte 8E in Mac Roman, which reads as Ž in Windows Latin 1. A negative length means the text
// is zero-terminated.
long fontinfo_reconvert(object *x, const char *utf8, long length, long encoding, char **out)
{
    if (out) *out = nullptr;
    if (!utf8) return -1;
    if (length < 0) length = (long)strlen(utf8);
    long maclength = 0;
    char *mac = charset_utf8tomacroman(utf8, length, &maclength);
    if (!mac) return -1;
    long status = fontinfo_convert(x, mac, maclength, encoding, out);
    sysmem_freeptr(mac);
    return status;
}

// Does the work of fontinfo_reconvert in place. When the conversion delivers no text, the handle
// keeps its old contents and the status tells why.
long fontinfo_reconverthandle(object *x, ruv_handle handle, long encoding)
{
    if (!handle) return -1;
    long size = sysmem_handlesize(handle);
    // Bounded by the handle's size, so a text that fills the block without a terminator is read no
    // further than its end.
    long length = (long)strnlen(*handle, (size_t)size);
    std::string text(*handle, (size_t)length);
    char *converted = nullptr;
    long status = fontinfo_reconvert(x, text.c_str(), length, encoding, &converted);
    if (!converted) return status;
    size_t n = strlen(converted);
    // The resize may move the block, so *handle is read again after it, and the copy is made only
    // if the resize answers 0.
    if (sysmem_resizehandle(handle, (long)n + 1) == 0) memcpy(*handle, converted, n + 1);
    sysmem_freeptr(converted);
    return status;
}

long fontinfo_prefcheckencoding(void)
{
    return 1;
}

long fontinfo_getencoding(void)
{
    return 0;
}

long fontinfo_makefile(void)
{
    return 0;
}

long fontinfo_makecode(void)
{
    return 0;
}

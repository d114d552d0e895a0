// Reading a patcher document without building its boxes and cords: the reader passes
// over the "boxes" and "lines" arrays of the top-level "patcher" object (checking them
// whole, so that a document with an error anywhere is refused before anything is made
// from it) and keeps where their entries lie in the text; the entries are then read
// one at a time, each while its box or cord is made. A large document then never
// exists whole as a dictionary.
#pragma once

#include <cstdint>
#include <vector>

#include "ruv/atom.h"
#include "ruv/core.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace ruv::json {

// An array the reader passed over: the dictionary holds an empty array in its place,
// and each entry lies in the text between two of the marks (the brackets and the
// commas between the entries).
struct PassedArray {
    object *placeholder = nullptr;
    std::vector<uint32_t> marks;
    long count() const { return marks.size() < 2 ? 0 : static_cast<long>(marks.size()) - 1; }
};

// The local-name context ("---" names) in force: whether it is in use, and its number.
struct LocalNames {
    long inuse = 0;
    long number = 0;
    static LocalNames now() { return {utils_contextinuse(), utils_getcontextnumber()}; }
};

// A read document: its text, held while entries are still to be read from it, the
// dictionary of everything else, the arrays passed over, and the local-name context it
// was read in, which its entries are read in too.
struct PassedDocument {
    ruv_handle text = nullptr;
    long length = 0;  // of the text that was parsed
    dictionary *d = nullptr;
    std::vector<PassedArray> passed;
    LocalNames names;
    // The text's pages go back to the system as its entries are read: not for a text
    // held whole elsewhere anyway (a file's kept text), whose pages would only be
    // taken again by the next allocation.
    bool giveback = true;

    PassedDocument() = default;
    PassedDocument(const PassedDocument &) = delete;
    PassedDocument &operator=(const PassedDocument &) = delete;
    ~PassedDocument()
    {
        if (d) object_free(d);
        if (text) sysmem_freehandle(text);
    }

    // The passed array the dictionary holds under key in `within`, or null. A key given
    // twice leaves the earlier array's placeholder freed, and a later one may be made at
    // its address: the latest passed array of that placeholder is the one held.
    const PassedArray *passed_under(dictionary *within, symbol *key) const
    {
        object *held = nullptr;
        if (passed.empty() || !within || dictionary_getatomarray(within, key, &held) != RUV_ERR_NONE || !held)
            return nullptr;
        for (auto a = passed.rbegin(); a != passed.rend(); ++a)
            if (a->placeholder == held) return &*a;
        return nullptr;
    }
};

}  // namespace ruv::json

// Parses the length bytes at text as jsonreader_parse_len does, but for the arrays
// passed over. On an error the reader holds exactly what jsonreader_parse_len would
// have left it for jsonreader_errorstring, and nothing is passed.
RUV_API long jsonreader_parse_passing(jsonreader *r, const char *text, long length, atom *result,
                                      std::vector<ruv::json::PassedArray> *passed);

// Parses as jsonreader_parse_len does, but makes each string value the symbol that a
// dictionary getter turns it into when read (the symbol of its text up to a zero byte),
// with no string object made and dropped on the way. For a document whose strings are
// only read through the getters or as text. A string starting "---" stays a string
// object: its symbol depends on the local-name context in force when it is read.
RUV_API long jsonreader_parse_symbols(jsonreader *r, const char *text, long length, atom *result);

// Reads the entries of passed arrays of one text, one at a time, with one parser kept
// warm between them; null when memory is short. Each entry is read in the local-name
// context given, whatever the context is when it is read: making a box may change it.
struct jsonentries;
RUV_API jsonentries *jsonentries_new(const char *text, long length,
                                     ruv::json::LocalNames names = ruv::json::LocalNames::now());
RUV_API void jsonentries_free(jsonentries *e);
// Entry i of a: 0 with its object (a dictionary or an array, which the caller then
// owns), or with an atom of type atomtype_none when the entry is a plain value; -1
// when it could not be read (memory ran out).
RUV_API long jsonentries_read(jsonentries *e, const ruv::json::PassedArray &a, long i, atom *entry);
// Gives back to the system the text's pages that lie wholly within a's entries up to
// i, for the owner of a text it writes itself (a file read into memory), which reads
// each entry of a once and in order and reads no byte there again: a large document's
// text is then never resident whole while its boxes and cords are made. What the pages
// held reads as zeros afterwards.
RUV_API void jsonentries_giveback(jsonentries *e, const ruv::json::PassedArray &a, long i);

// Reads a JSON file as dictionary_read does (with the same console lines for a file
// that cannot be read or parsed), passing over the arrays of a patcher document.
RUV_API long dictionary_read_passing(const char *filename, short path, ruv::json::PassedDocument *doc);

// Reads a JSON file as dictionary_read does (the same answers and console lines), its
// string values made symbols as jsonreader_parse_symbols makes them.
RUV_API long dictionary_read_symbols(const char *filename, short path, dictionary **d);

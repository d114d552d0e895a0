// JSON speed: reading and writing a patcher-shaped document of 20,000 boxes (about
// 10 MB: nested dictionaries, arrays of numbers and strings, a cord between each pair
// of neighbouring boxes) and a flat dictionary of 10,000 keys, and reading the
// program's interface file as start-up reads it (indented, its strings made
// symbols); reported in bytes per second of JSON text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/text/json_reader_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

// Each document is built or loaded once and kept as a Document, and then either its text is parsed
// or its dictionary is written in a timing loop. patcher and flat build a dictionary and derive
// the text from it with text_of, so reading and writing work on the same content, while
// interface_file supplies text alone. The registered functions choose a document for
// read_benchmark or write_benchmark. That document is made while the arguments are evaluated,
// before timing starts.
constexpr long kBoxes = 20000;
constexpr long kFlatKeys = 10000;

object *as_object(void *p)
{
    return static_cast<object *>(p);
}

void append_strings(dictionary *d, const char *key, std::initializer_list<std::string> texts)
{
    std::vector<atom> atoms;
    for (const std::string &t : texts) {
        atom a;
        atom_setobj(&a, string_new(t.c_str()));
        atoms.push_back(a);
    }
    atomarray *array = atomarray_new(static_cast<long>(atoms.size()), atoms.data());
    // With this flag the array owns its strings, so they are released along with the array.
    atomarray_flags(array, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, gensym(key), as_object(array));
}

void append_floats(dictionary *d, const char *key, std::initializer_list<double> values)
{
    std::vector<atom> atoms;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        atoms.push_back(a);
    }
    dictionary_appendatoms(d, gensym(key), static_cast<long>(atoms.size()), atoms.data());
}

// The fields vary with i so that the boxes differ. For i = 51 the id is obj-52, the class newobj,
// the text metro 151 @active 1, and the box sits in column 1 of row 1: x = 15 + 41.5 = 56.5, y =
// 20 + 27 = 47, width = 60 + 6 * 7.25 = 103.5. The caller gets a wrapper whose single key is box.
dictionary *make_box(long i)
{
    dictionary *box = dictionary_new();
    dictionary_appendstring(box, gensym("id"), ("obj-" + std::to_string(i + 1)).c_str());
    dictionary_appendstring(box, gensym("ruvclass"), i % 5 == 0 ? "message" : "newobj");
    dictionary_appendlong(box, gensym("numinlets"), 2);
    dictionary_appendlong(box, gensym("numoutlets"), 1 + i % 3);
    append_strings(box, "outlettype", {"", "bang", "int"});
    append_floats(box, "patching_rect",
                  {15.0 + static_cast<double>(i % 50) * 41.5, 20.0 + static_cast<double>(i / 50) * 27.0,
                   60.0 + static_cast<double>(i % 9) * 7.25, 22.0});
    dictionary_appendfloat(box, gensym("fontsize"), 12.0);
    dictionary_appendstring(box, gensym("fontname"), "Arial Bold");
    dictionary_appendstring(box, gensym("text"), ("metro " + std::to_string(100 + i % 900) + " @active 1").c_str());
    dictionary_appendlong(box, gensym("presentation"), i % 2);
    dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, gensym("box"), as_object(box));
    return wrapper;
}

// Cord i runs from outlet 0 of one box to the next box, alternating between its two inlets: cord 3
// joins obj-4 to inlet 1 of obj-5.
dictionary *make_cord(long i)
{
    dictionary *cord = dictionary_new();
    atom end[2];
    atom_setobj(end, string_new(("obj-" + std::to_string(i + 2)).c_str()));
    atom_setlong(end + 1, i % 2);
    dictionary_appendatoms(cord, gensym("destination"), 2, end);
    atom_setobj(end, string_new(("obj-" + std::to_string(i + 1)).c_str()));
    atom_setlong(end + 1, 0);
    dictionary_appendatoms(cord, gensym("source"), 2, end);
    dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, gensym("patchline"), as_object(cord));
    return wrapper;
}

dictionary *make_patcher()
{
    dictionary *p = dictionary_new();
    dictionary_appendlong(p, gensym("fileversion"), 1);
    dictionary *version = dictionary_new();
    dictionary_appendlong(version, gensym("major"), 8);
    dictionary_appendlong(version, gensym("minor"), 0);
    dictionary_appendlong(version, gensym("revision"), 3);
    dictionary_appenddictionary(p, gensym("appversion"), as_object(version));
    append_floats(p, "rect", {34.0, 87.0, 1852.0, 1001.0});
    dictionary_appendfloat(p, gensym("default_fontsize"), 12.0);
    append_floats(p, "gridsize", {15.0, 15.0});
    dictionary_appendstring(p, gensym("description"), "");

    std::vector<atom> boxes(kBoxes);
    for (long i = 0; i < kBoxes; ++i) atom_setobj(&boxes[static_cast<size_t>(i)], make_box(i));
    atomarray *ba = atomarray_new(kBoxes, boxes.data());
    // The array owns the box dictionaries, as the one below owns the cords, so each list is
    // released together with its array.
    atomarray_flags(ba, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(p, gensym("boxes"), as_object(ba));

    std::vector<atom> lines(kBoxes - 1);
    // There is one cord fewer than there are boxes. The last, i = 19,998, ends at obj-20000, so no
    // cord names a box that does not exist.
    for (long i = 0; i + 1 < kBoxes; ++i) atom_setobj(&lines[static_cast<size_t>(i)], make_cord(i));
    atomarray *la = atomarray_new(kBoxes - 1, lines.data());
    atomarray_flags(la, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(p, gensym("lines"), as_object(la));

    dictionary *top = dictionary_new();
    dictionary_appenddictionary(top, gensym("patcher"), as_object(p));
    return top;
}

dictionary *make_flat()
{
    dictionary *d = dictionary_new();
    for (long i = 0; i < kFlatKeys; ++i) {
        symbol *key = gensym(("preference_" + std::to_string(i)).c_str());
        // Four kinds of value take turns: keys 0 to 3 hold the integer 0, the float 0.5, the
        // string "value 2" and the pair 1.0, 2.0.
        switch (i % 4) {
            case 0: dictionary_appendlong(d, key, i); break;
            case 1: dictionary_appendfloat(d, key, static_cast<double>(i) * 0.5); break;
            case 2: dictionary_appendstring(d, key, ("value " + std::to_string(i)).c_str()); break;
            default: append_floats(d, key->name, {1.0, 2.0}); break;
        }
    }
    return d;
}

std::string text_of(dictionary *d)
{
    jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string s(*h);
    object_free(w);
    return s;
}

// dict is null for interface_file, so that document can be read but must not be given to
// write_benchmark. The other two dictionaries are kept until the process ends.
struct Document {
    dictionary *dict;
    std::string text;
};

// The static is built at first use and shared by the read and the write benchmark, so the 20,000
// boxes are made once, outside any timing loop.
const Document &patcher()
{
    static const Document doc = [] {
        dictionary *d = make_patcher();
        return Document{d, text_of(d)};
    }();
    return doc;
}

const Document &flat()
{
    static const Document doc = [] {
        dictionary *d = make_flat();
        return Document{d, text_of(d)};
    }();
    return doc;
}

const Document &interface_file()
{
    static const Document doc = [] {
        // RUV_SOURCE_DIR must be a string literal, as it is joined to the path at compile time. If
        // the file cannot be opened the text stays empty, and read_benchmark skips with an error.
        std::ifstream in(RUV_SOURCE_DIR "/interfaces/ruvinterface.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return Document{nullptr, text.str()};
    }();
    return doc;
}

// One reader serves all iterations. Only parsing is timed, since the check and the freeing of the
// result fall in the paused part. symbols selects the parser that makes strings into symbols.
void read_benchmark(benchmark::State &state, const Document &doc, bool symbols = false)
{
    jsonreader *r = jsonreader_new();
    if (doc.text.empty()) state.SkipWithError("no document text");
    for (auto _ : state) {
        // Cleared for each pass, so that a failed parse does not leave the type test below looking
        // at an object freed earlier.
        atom result{};
        const auto length = static_cast<long>(doc.text.size());
        const long err = symbols ? jsonreader_parse_symbols(r, doc.text.data(), length, &result)
                                 : jsonreader_parse_len(r, doc.text.data(), length, &result);
        state.PauseTiming();
        if (err != 0) state.SkipWithError("the document did not parse");
        if (result.type == atomtype_obj) object_free(result.value.v_obj);
        // The C library merges the blocks just freed at its next large request; make that
        // happen here, so the next read is not charged with freeing this result.
        std::free(std::malloc(1 << 16));
        state.ResumeTiming();
    }
    object_free(r);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.text.size()));
    state.SetLabel(std::to_string(doc.text.size() / 1000) + " kB");
}

// Creating and freeing the writer count as part of the timed work here, unlike the freeing of the
// result in read_benchmark.
void write_benchmark(benchmark::State &state, const Document &doc)
{
    for (auto _ : state) {
        jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, doc.dict);
        benchmark::DoNotOptimize(jsonwriter_getlength(w));
        object_free(w);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.text.size()));
    state.SetLabel(std::to_string(doc.text.size() / 1000) + " kB");
}

void BM_JsonReadPatcher(benchmark::State &state)
{
    read_benchmark(state, patcher());
}
BENCHMARK(BM_JsonReadPatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsonWritePatcher(benchmark::State &state)
{
    write_benchmark(state, patcher());
}
BENCHMARK(BM_JsonWritePatcher)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JsonReadFlat(benchmark::State &state)
{
    read_benchmark(state, flat());
}
BENCHMARK(BM_JsonReadFlat)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JsonReadInterfaceFile(benchmark::State &state)
{
    read_benchmark(state, interface_file(), true);
}
BENCHMARK(BM_JsonReadInterfaceFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_JsonWriteFlat(benchmark::State &state)
{
    write_benchmark(state, flat());
}
BENCHMARK(BM_JsonWriteFlat)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

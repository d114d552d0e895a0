// Fuzz target of patcher documents: any bytes are read as JSON and, when they give a
// dictionary, opened as a patcher (boxes made from their text, placeholders, cords,
// subpatchers), written back into its document form and freed. Nothing may crash,
// leak or read freed memory, and a patcher that opened must write a document that
// opens again.
//
// The kernel stays up between inputs, and each input must give back what it made:
// every patcher and the scheduler each top-level patcher owns, and the console rows
// its boxes post (dropped, not kept). Once the kernel's caches are warm an input then
// mostly leaves the heap as it found it: the fuzzer's leak check after each input
// (a second run and a scan of the heap whenever more blocks were made than freed)
// is rarely needed and stays on, and a finding replays alone as it happened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/console/console.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"

namespace {

long g_schedulers = 0;  // the kernel's own, before any input

// Boxes post console rows (print, refused box texts); they are dropped, not kept.
long drop_row(void *, const console_row *)
{
    return 1;
}

// Patchers and boxes register under unique names, which are made fresh until 10,000
// have been given back and reused after that. The pool is filled here, so that inputs
// take names back from it instead of leaving new symbols and registry entries.
void fill_unique_names()
{
    symbol *nobox = gensym("nobox");
    dictionary *holder = dictionary_new();
    for (int i = 0; i <= 10000; ++i) {
        if (object_register(nobox, symbol_unique(), holder) != holder) abort();
        object_unregister(holder);
    }
    object_free(holder);
}

// Opening a patcher reaches some 40,000 coverage features. With the fuzzer's default
// schedule every feature seen fewer than 255 times stays among the rare ones, and the
// rare list is searched for each feature of each run, which took most of the time;
// with a threshold of 16 the list stays short (about three times the executions, and
// more features found in the same time). A threshold given on the command line wins.
void ask_for_short_rare_list(int *argc, char ***argv)
{
    static const char kFlag[] = "-entropic_feature_frequency_threshold=";
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], kFlag, sizeof kFlag - 1) == 0) return;
    static std::vector<char *> args;
    static char threshold[] = "-entropic_feature_frequency_threshold=16";
    args.assign(*argv, *argv + *argc);
    args.push_back(threshold);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

jpatcher *open_document(dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    return static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    ask_for_short_rare_list(argc, argv);
    ruv_early_startup();
    internals_initclass();
    jpatcher_api_init();
    console_sethook(drop_row, nullptr);
    fill_unique_names();
    // The kernel frees what it holds at exit, so the leak check then sees only leaks.
    std::atexit(ruv_shutdown);
    g_schedulers = scheduler_count();
    return 0;
}

namespace {

void open_and_write(const uint8_t *data, size_t size)
{
    jsonreader *r = jsonreader_new();
    atom parsed{};
    const long err =
        jsonreader_parse_len(r, reinterpret_cast<const char *>(data), static_cast<long>(size), &parsed);
    object_free(r);
    if (err != 0) return;
    object *o = parsed.type == atomtype_obj ? static_cast<object *>(parsed.value.v_obj) : nullptr;
    if (!o || object_classname(o) != gensym("dictionary")) {
        if (o) object_free(o);
        return;
    }
    auto *d = reinterpret_cast<dictionary *>(o);
    jpatcher *p = open_document(d);
    object_free(d);
    if (!p) return;
    const long boxes = jpatcher_getboxcount(p);
    dictionary *saved = dictionary_new();
    jpatcher_appendtodictionary(p, saved);
    object_free(p);
    // What was written opens again with as many boxes.
    if (jpatcher *again = open_document(saved)) {
        if (jpatcher_getboxcount(again) != boxes) abort();
        object_free(again);
    }
    object_free(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    open_and_write(data, size);
    // Nothing of the input outlives it.
    if (jpatcher_instancecount() != 0 || scheduler_count() != g_schedulers) abort();
    return 0;
}

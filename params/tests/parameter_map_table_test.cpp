// The mapping table of a top-level patcher with real parameters: the dictionary form
// key by key, saving into the patcher's document and reading it back, following
// renames, narrowed ranges and frees, undoable edits, mapping files and bad input,
// and the "mappings" box.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "parameter_map_fixture.h"
#include "ruv/eventcontext.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/path.h"

namespace paramtest {

namespace {

using MapTable = MapPatcher;

// Gives null when the key is absent or holds no dictionary. The result still belongs to the
// parent, so callers free the outermost dictionary and must not use the result after that.
dictionary *sub(dictionary *d, const char *key)
{
    object *o = nullptr;
    return dictionary_getdictionary(d, S(key), &o) == RUV_ERR_NONE ? reinterpret_cast<dictionary *>(o)
                                                                   : nullptr;
}

// The names are copied into strings, so the key array can be released before returning. A null
// dictionary gives an empty vector, which lets callers pass the result of sub() unchecked. Order
// is kept because the tests compare whole vectors.
std::vector<std::string> keys(dictionary *d)
{
    std::vector<std::string> out;
    long n = 0;
    symbol **k = nullptr;
    if (d && dictionary_getkeys_ordered(d, &n, &k) == RUV_ERR_NONE && k) {
        for (long i = 0; i < n; ++i) out.push_back(k[i]->name);
        dictionary_freekeys(d, n, k);
    }
    return out;
}

std::string saved(object *patcher)
{
    dictionary *d = dictionary_new();
    parameter_map_appendtodictionary(patcher, d);
    dictionary *maps = sub(d, "parameter_map");
    // A missing entry reads "(none)", while an entry that holds types but no mappings gives an
    // empty string. The two states differ after deleting one by one and after deleting all.
    std::string out = maps ? "" : "(none)";
    for (const std::string &type : keys(maps))
        for (const std::string &dst : keys(sub(maps, type.c_str()))) {
            dictionary *m = sub(sub(maps, type.c_str()), dst.c_str());
            symbol *src = nullptr;
            double lo = 0, hi = 0;
            dictionary_getsym(m, S("srcname"), &src);
            dictionary_getfloat(m, S("min"), &lo);
            dictionary_getfloat(m, S("max"), &hi);
            char line[256];
            // A mapping without a source name would show as "?", and %g writes 127.0 as 127 and
            // 0.5 as it is, which the expected strings rely on.
            std::snprintf(line, sizeof line, "%s %s %s %g %g;", type.c_str(), dst.c_str(),
                          src ? src->name : "?", lo, hi);
            out += line;
        }
    object_free(d);
    return out;
}

}  // namespace

TEST_F(MapTable, DictionaryFormKeyByKey)
{
    _parameter_mapinfo m;
    parameter_mapinfo_init(&m);
    EXPECT_EQ(m.max, 1);
    EXPECT_EQ(m.exponent, 1);
    EXPECT_EQ(m.active, 1);
    m.srctype = S("midi");
    m.srcname = S("7.ctrl.0.chan.midi");
    m.dstname = S("level");
    // The short form is the one nested under type and destination keys, so it leaves those two
    // out. Settings still at their defaults are not written either; min and max are, even at 0 and
    // 1.
    dictionary *plain = parameter_mapinfo_todictionary(&m, 0);
    EXPECT_EQ(keys(plain), (std::vector<std::string>{"srcname", "min", "max"}));
    object_free(plain);

    // The optional settings all leave their defaults here, so that their keys appear below. A min
    // above the max must survive as it is: it marks an inverted mapping and is not swapped.
    m.min = 127, m.max = 3, m.exponent = 2.5, m.steps = 4, m.flags = 3, m.active = 0;
    m.relative = 2, m.trigger = 3, m.pickup = 1;
    dictionary *d = parameter_mapinfo_todictionary(&m, 1);
    // The exponent is stored under the key "scale", so the field and the saved name differ.
    EXPECT_EQ(keys(d),
              (std::vector<std::string>{"srctype", "srcname", "dstname", "min", "max", "scale", "steps",
                                        "flags", "active", "relative", "trigger", "pickup"}));
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("steps"), &n, &av), RUV_ERR_NONE);
    EXPECT_EQ(av[0].type, atomtype_float) << "steps are written as a float";
    _parameter_mapinfo back;
    // With null for type and destination, both are read from the dictionary's own srctype and
    // dstname.
    ASSERT_EQ(parameter_mapinfo_fromdictionary(pat(), nullptr, nullptr, d, &back), 0);
    EXPECT_EQ(back.srctype, m.srctype);
    EXPECT_EQ(back.srcname, m.srcname);
    EXPECT_EQ(back.dstname, m.dstname);
    // The owner is not among the written keys; it comes from the patcher passed to the reader.
    EXPECT_EQ(back.owner, pat());
    EXPECT_EQ(back.min, 127);
    EXPECT_EQ(back.max, 3);
    EXPECT_EQ(back.exponent, 2.5);
    EXPECT_EQ(back.steps, 4);
    EXPECT_EQ(back.flags, 3u);
    EXPECT_EQ(back.active, 0);
    EXPECT_EQ(back.relative, 2);
    EXPECT_EQ(back.trigger, 3);
    EXPECT_EQ(back.pickup, 1);

    // The older "toggle" stands for "trigger" only when that is absent.
    dictionary_deleteentry(d, S("trigger"));
    // With trigger gone, toggle 1 is read as trigger 1. Once trigger 2 is added below, it wins
    // although toggle is still in the dictionary.
    dictionary_appendlong(d, S("toggle"), 1);
    ASSERT_EQ(parameter_mapinfo_fromdictionary(pat(), nullptr, nullptr, d, &back), 0);
    EXPECT_EQ(back.trigger, 1);
    dictionary_appendlong(d, S("trigger"), 2);
    ASSERT_EQ(parameter_mapinfo_fromdictionary(pat(), nullptr, nullptr, d, &back), 0);
    EXPECT_EQ(back.trigger, 2);

    // Nested forms take the type and destination from their keys; what is missing fails.
    EXPECT_EQ(parameter_mapinfo_fromdictionary(pat(), S("key"), S("pan"), d, &back), 0);
    EXPECT_EQ(back.srctype, S("key"));
    EXPECT_EQ(back.dstname, S("pan"));
    dictionary_deleteentry(d, S("dstname"));
    // The destination is now neither an argument nor an entry, so reading fails. The source name
    // has no argument to stand in for it, so the last call fails even with type and destination
    // given.
    EXPECT_EQ(parameter_mapinfo_fromdictionary(pat(), nullptr, nullptr, d, &back), -1);
    dictionary_deleteentry(d, S("srcname"));
    EXPECT_EQ(parameter_mapinfo_fromdictionary(pat(), S("midi"), S("pan"), d, &back), -1);
    object_free(d);
}

TEST_F(MapTable, SavedWithThePatcherAndReadBack)
{
    ASSERT_TRUE(named("level", PARAM_TYPE_INT, 0, 127) && named("pan"));
    EXPECT_EQ(saved(pat()), "(none)") << "a patcher without mappings writes no entry";
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "pan"), 0);
    // A mapping is identified by source type and destination together: pan holds a midi and a key
    // mapping side by side, and one controller may drive both level and pan.
    ASSERT_EQ(create("key", "0.modifiers.97.code.key", "pan"), 0);
    EXPECT_EQ(saved(pat()),
              "midi level 7.ctrl.0.chan.midi 0 127;midi pan 7.ctrl.0.chan.midi 0 1;"
              "key pan 0.modifiers.97.code.key 0 1;");
    EXPECT_EQ(parameter_map_mapcount_forsource(pat(), S("midi")), 2);
    EXPECT_EQ(parameter_map_mapcount_forsource(pat(), S("key")), 1);

    // The whole patcher's document carries the entry beside its boxes.
    dictionary *doc = dictionary_new();
    jpatcher_appendtodictionary(patcher_, doc);
    dictionary *inner = sub(doc, "patcher");
    // The document may nest its content under "patcher" or hold it directly, so both layouts are
    // accepted here and when it is read back below.
    ASSERT_NE(sub(inner ? inner : doc, "parameter_map"), nullptr);

    // Reading replaces every mapping.
    dictionary *only = dictionary_new();
    dictionary *maps = dictionary_new(), *midi = dictionary_new();
    dictionary *m = dictionary_new();
    dictionary_appendsym(m, S("srcname"), S("9.ctrl.2.chan.midi"));
    // Built from the inside out as type, then destination, then record. Each appended dictionary
    // passes to its parent, so freeing the outermost one releases the lot.
    dictionary_appenddictionary(midi, S("level"), reinterpret_cast<object *>(m));
    dictionary_appenddictionary(maps, S("midi"), reinterpret_cast<object *>(midi));
    dictionary_appenddictionary(only, S("parameter_map"), reinterpret_cast<object *>(maps));
    // The record has only a source name, so min and max fall back to 0 and 1 rather than to the 0
    // to 127 range of level. The mappings of pan, absent from this dictionary, are gone
    // afterwards.
    parameter_map_fromdictionary_direct(pat(), only, 0);
    EXPECT_EQ(saved(pat()), "midi level 9.ctrl.2.chan.midi 0 1;");
    object_free(only);

    // inner is part of doc, so doc must live until this read is done.
    parameter_map_fromdictionary_direct(pat(), inner ? inner : doc, 0);
    EXPECT_EQ(saved(pat()),
              "midi level 7.ctrl.0.chan.midi 0 127;midi pan 7.ctrl.0.chan.midi 0 1;"
              "key pan 0.modifiers.97.code.key 0 1;");
    object_free(doc);

    // Deleted one by one, the types used before stay as empty entries.
    for (const char *dst : {"level", "pan"})
        ASSERT_EQ(parameter_map_deletemap_forsource(pat(), S("midi"), S(dst)), 0);
    EXPECT_NE(parameter_map_deletemap_forsource(pat(), S("midi"), S("pan")), 0) << "nothing left to delete";
    dictionary *after = dictionary_new();
    parameter_map_appendtodictionary(pat(), after);
    EXPECT_EQ(keys(sub(after, "parameter_map")), (std::vector<std::string>{"midi", "key"}));
    EXPECT_TRUE(keys(sub(sub(after, "parameter_map"), "midi")).empty());
    object_free(after);

    // Deleting all writes no entry at all.
    ASSERT_EQ(parameter_map_deletemaps(pat(), nullptr), 0);
    EXPECT_EQ(saved(pat()), "(none)");
}

TEST_F(MapTable, DocumentRoundTripFollowsParametersRegisteredLater)
{
    ASSERT_TRUE(named("level", PARAM_TYPE_INT, 0, 127) && named("pan"));
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    ASSERT_EQ(create("key", "3.modifiers.-9.code.key", "pan"), 0);
    // Taken before the document is written, as the measure for the loaded copy.
    const std::string before = saved(pat());
    dictionary *doc = dictionary_new();
    jpatcher_appendtodictionary(patcher_, doc);
    dictionary *pd = sub(doc, "patcher");
    ASSERT_NE(pd, nullptr);

    auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(again, nullptr);
    // Read as a document is: the parameters register at the load-time bang, after the
    // mappings were read.
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, reinterpret_cast<object *>(again));
    jpatcher_fromdictionary(again, pd);
    eventcontext_end();
    jpatcher_loadbang(again);
    object *copy = reinterpret_cast<object *>(again);
    // Equal text shows that sources, destinations, ranges and order all came through, including
    // the 0 to 127 range of level.
    EXPECT_EQ(saved(copy), before);
    dictionary *written = dictionary_new();
    jpatcher_appendtodictionary(again, written);
    // Both point into documents that are still alive, so the frees at the end of the test have to
    // come after these comparisons.
    dictionary *a = sub(pd, "parameter_map"), *b = sub(sub(written, "patcher"), "parameter_map");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(keys(a), keys(b));

    // The loaded patcher's mappings hear of their parameters.
    object *first = nullptr;
    // Boxes whose object has no parameter are skipped before the name is asked for. The search
    // goes through the copy, so the rename below does not touch the original patcher.
    for (object *bx = jpatcher_get_firstobject(copy); bx; bx = jbox_get_nextobject(bx))
        if (object *pp = object_parameter_getparameter(jbox_get_object(bx));
            pp && object_attr_getsym(pp, S("parameter_longname")) == S("level"))
            first = bx;
    ASSERT_NE(first, nullptr);
    // The rename goes through the box's own object and not through the mapping calls, so the moved
    // mapping shows that the table is told of parameter changes.
    object_attr_setsym(jbox_get_object(first), S("_parameter_longname"), S("volume"));
    EXPECT_TRUE(parameter_map_ismapped(copy, S("midi"), S("volume")));
    EXPECT_FALSE(parameter_map_ismapped(copy, S("midi"), S("level")));
    object_free(written);
    object_free(again);
    object_free(doc);
}

TEST_F(MapTable, FollowsRenamesRangesAndFrees)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127), *gain = named("gain", PARAM_TYPE_INT, 0, 127),
           *mix = named("mix", PARAM_TYPE_INT, 0, 127);
    ASSERT_TRUE(level && gain && mix);
    ASSERT_EQ(create("midi", "1.ctrl.0.chan.midi", "level", 0, 127), 0);
    // gain starts inverted, from 127 down to 0, and mix covers part of its range. Together with
    // level they give the three cases for the narrower range below.
    ASSERT_EQ(create("midi", "2.ctrl.0.chan.midi", "gain", 127, 0), 0);
    ASSERT_EQ(create("midi", "3.ctrl.0.chan.midi", "mix", 10, 50), 0);
    ASSERT_EQ(create("key", "0.modifiers.97.code.key", "level", 0, 127), 0);

    // One rename moves the mappings of both source types, and their sources stay as they were.
    rename(level, "volume");
    EXPECT_FALSE(mapped("midi", "level"));
    EXPECT_TRUE(mapped("midi", "volume"));
    EXPECT_TRUE(mapped("key", "volume"));
    EXPECT_EQ(srcname("midi", "volume"), "1.ctrl.0.chan.midi");

    // Going from 0..127 to 0..100 clamps the ends and does not rescale them: 0..127 becomes 0..100
    // and 127..0 becomes 100..0, but 10..50 stays, where scaling would have given about 8..39.
    for (object *b : {level, gain, mix}) {
        atom r[2];
        atom_setlong(r, 0);
        atom_setlong(r + 1, 100);
        object_attr_setvalueof(param(b), S("parameter_range"), 2, r);
    }
    EXPECT_EQ(mapping("midi", "volume").min, 0);
    EXPECT_EQ(mapping("midi", "volume").max, 100);
    EXPECT_EQ(mapping("midi", "gain").min, 100) << "an inverted mapping stays inverted";
    EXPECT_EQ(mapping("midi", "gain").max, 0);
    EXPECT_EQ(mapping("midi", "mix").min, 10) << "inside the new range: held";
    EXPECT_EQ(mapping("midi", "mix").max, 50);

    // Freeing the box deletes its mappings, leaving no undo step of their own.
    const std::string top =
        jpatchercontroller_topundoname(controller()) ? jpatchercontroller_topundoname(controller()) : "";
    // The box is deleted directly in the patcher and not through the controller, so the undo name
    // on top must be the one copied before.
    jpatcher_deleteobj(patcher_, gain);
    EXPECT_FALSE(mapped("midi", "gain"));
    EXPECT_TRUE(mapped("midi", "volume"));
    const char *now = jpatchercontroller_topundoname(controller());
    // A null name means that there is nothing to undo; it is compared as an empty string, as it
    // was stored above.
    EXPECT_EQ(now ? now : "", top);
}

TEST_F(MapTable, RetypedBoxKeepsItsMappings)
{
    object *level = named("level", PARAM_TYPE_INT, 0, 127);
    ASSERT_TRUE(level);
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    dictionary *tb = dictionary_new();
    dictionary_appendsym(tb, S("ruvclass"), S("newobj"));
    // The new text gives no long name, so the name "level" checked below must have been carried
    // over from the replaced box.
    dictionary_appendsym(tb, S("text"), S("ptval @parameter_enable 1"));
    atom rect[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(rect + i, 20.0 * (i + 1));
    dictionary_appendatoms(tb, S("patching_rect"), 4, rect);
    dictionary *entry = dictionary_new();
    // Ownership passes inwards to outwards: the box to its entry and the entry to the list of
    // boxes, so only d is freed.
    dictionary_appenddictionary(entry, S("box"), reinterpret_cast<object *>(tb));
    atom e;
    atom_setobj(&e, entry);
    dictionary *d = dictionary_new();
    dictionary_appendatoms(d, S("boxes"), 1, &e);
    atom which;
    atom_setobj(&which, level);
    ASSERT_EQ(jpatchercontroller_replaceboxes(controller(), d, 1, &which, 0), 0);
    object_free(d);
    // The old pointer must not be used after the replacement. The patcher had a single box, so its
    // first object is the new one.
    object *now = jpatcher_get_firstobject(pat());
    ASSERT_NE(now, nullptr);
    ASSERT_EQ(longname(now), "level");
    EXPECT_EQ(srcname("midi", "level"), "7.ctrl.0.chan.midi");
    // The replacement's parameter is followed from now on.
    gather_and_swap();
    rename(now, "volume");
    EXPECT_EQ(srcname("midi", "volume"), "7.ctrl.0.chan.midi");
    EXPECT_FALSE(mapped("midi", "level"));
}

TEST_F(MapTable, EditsUndoAsOneStepEach)
{
    ASSERT_TRUE(named("level", PARAM_TYPE_INT, 0, 127) && named("pan") && named("mix"));
    jpatchercontroller *c = controller();
    // create() already moves the clock on, so this edit stands as a step of its own. Edits made by
    // other calls need later() after them, or the next one may merge into them.
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    EXPECT_EQ(jpatchercontroller_topundocategory(c), S("parameter_map"));
    jpatchercontroller_undo(c);
    EXPECT_FALSE(mapped("midi", "level"));
    jpatchercontroller_redo(c);
    EXPECT_TRUE(mapped("midi", "level"));
    later();

    // A new source for a mapping replaces it in one step.
    _parameter_mapinfo m = mapping("midi", "level");
    _parameter_mapinfo *out = nullptr;
    // The fourth argument picks what the text replaces: 0 the source, 1 the destination. Readable
    // text is accepted and converted, so channel 2 in "CC#8/2" is stored as 1.
    ASSERT_EQ(parameter_map_updatesrcdst(pat(), &m, S("CC#8/2"), 0, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->srcname, S("8.ctrl.1.chan.midi"));
    EXPECT_EQ(srcname("midi", "level"), "8.ctrl.1.chan.midi");
    later();
    // Controller 999 is above 127, so the text is refused. The undo that follows goes straight
    // back to controller 7, which shows that the refused edit left no step.
    EXPECT_EQ(parameter_map_updatesrcdst(pat(), &m, S("CC#999"), 0, &out), -1) << "text no kind accepts";
    EXPECT_EQ(srcname("midi", "level"), "8.ctrl.1.chan.midi");
    jpatchercontroller_undo(c);
    EXPECT_EQ(srcname("midi", "level"), "7.ctrl.0.chan.midi");

    // A new destination moves the mapping.
    m = mapping("midi", "level");
    // The mapping keeps its source type and source while its key in the table changes, so the
    // entry under level has to go in the same step.
    ASSERT_EQ(parameter_map_updatesrcdst(pat(), &m, S("pan"), 1, &out), 0);
    EXPECT_FALSE(mapped("midi", "level"));
    EXPECT_TRUE(mapped("midi", "pan"));
    // A destination must be a parameter of the patcher. This failure adds no undo step either, as
    // the next undo takes back the move to pan.
    EXPECT_EQ(parameter_map_updatesrcdst(pat(), &m, S("nosuch"), 1, &out), -1);
    later();
    jpatchercontroller_undo(c);
    EXPECT_TRUE(mapped("midi", "level"));
    EXPECT_FALSE(mapped("midi", "pan"));

    // Settings: an unchanged record is no edit; a changed one undoes.
    m = mapping("midi", "level");
    _parameter_mapinfo next = m;
    EXPECT_EQ(parameter_map_updatemap(pat(), &m, &next), -1);
    // The range of level ends at 127, so 500 is stored as 127 and the edit still succeeds.
    next.max = 500;  // clamped into the parameter's range
    next.trigger = 2;
    ASSERT_EQ(parameter_map_updatemap(pat(), &m, &next), 0);
    EXPECT_EQ(mapping("midi", "level").max, 127);
    EXPECT_EQ(mapping("midi", "level").trigger, 2);
    later();
    jpatchercontroller_undo(c);
    EXPECT_EQ(mapping("midi", "level").trigger, 0);

    // Deleting several, and deleting all, are one step each.
    ASSERT_EQ(create("midi", "1.ctrl.0.chan.midi", "pan"), 0);
    ASSERT_EQ(create("key", "0.modifiers.-2.code.key", "mix"), 0);
    _parameter_mapinfo a = mapping("midi", "level"), b = mapping("midi", "pan");
    linklist *list = linklist_new();
    // The elements are addresses of the locals a and b, so the list must not own them: freeing it
    // may release only the list itself.
    linklist_flags(list, ELEMENT_PLAIN);
    linklist_append(list, &a);
    linklist_append(list, &b);
    ASSERT_EQ(parameter_map_deletemaps(pat(), list), 0);
    object_free(list);
    EXPECT_FALSE(mapped("midi", "level") || mapped("midi", "pan"));
    EXPECT_TRUE(mapped("key", "mix"));
    later();
    // A single undo brings back both mappings, and the key mapping of mix was not touched by the
    // deletion.
    jpatchercontroller_undo(c);
    EXPECT_TRUE(mapped("midi", "level") && mapped("midi", "pan"));
    later();
    ASSERT_EQ(parameter_map_deletemaps(pat(), nullptr), 0);
    EXPECT_FALSE(mapped("midi", "level") || mapped("key", "mix"));
    later();
    // The deletion of all mappings crosses source types, and one undo restores midi and key
    // mappings together.
    jpatchercontroller_undo(c);
    EXPECT_TRUE(mapped("midi", "level") && mapped("midi", "pan") && mapped("key", "mix"));
}

TEST_F(MapTable, MappingFilesAndBadInput)
{
    ASSERT_TRUE(named("level", PARAM_TYPE_INT, 0, 127) && named("pan"));
    ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level", 0, 127), 0);
    char folder[MAX_PATH_CHARS];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // Files go to the working directory, with an absolute path because the save and load calls
    // take the full name.
    const std::string file = std::string(folder) + "/saved.ruvmap";
    parameter_map_savemappings(pat(), S(file.c_str()));
    dictionary *read = nullptr;
    short path = 0;
    char name[MAX_PATH_CHARS];
    // Splits the full name into a folder id and a file name, the two parts that dictionary_read
    // takes.
    ASSERT_EQ(path_frompotentialpathname(file.c_str(), &path, name), 0);
    ASSERT_EQ(dictionary_read(name, path, &read), 0);
    EXPECT_EQ(keys(read), (std::vector<std::string>{"parameter_map"}));
    object_free(read);

    // A file naming a parameter the patcher lacks, of an unknown type, or without a
    // source name loads the rest, as one step.
    const std::string other = std::string(folder) + "/other.ruvmap";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Of its five mappings, ghost names no parameter, level has no source and osc is no
    // registered type, which leaves the two for pan.
    std::ofstream(other)
        << R"({"parameter_map": {"midi": {"pan": {"srcname": "1.ctrl.0.chan.midi", "min": 0.5,
        "max": 1.0}, "ghost": {"srcname": "2.ctrl.0.chan.midi"}, "level": {"min": 3}},
        "osc": {"pan": {"srcname": "/a"}}, "key": {"pan": {"srcname": "0.modifiers.97.code.key"}}}})";
    parameter_map_loadmappings(pat(), S(other.c_str()));
    // The earlier mapping of level is gone as well: loading replaces the table, and a record
    // without a source does not keep the old one. The key mapping gives no range and gets 0 to 1.
    EXPECT_EQ(saved(pat()), "midi pan 1.ctrl.0.chan.midi 0.5 1;key pan 0.modifiers.97.code.key 0 1;");
    later();
    jpatchercontroller_undo(controller());
    EXPECT_EQ(saved(pat()), "midi level 7.ctrl.0.chan.midi 0 127;");

    // Files without mappings or not readable change nothing.
    const std::string none = std::string(folder) + "/none.ruvmap",
                      broken = std::string(folder) + "/broken.ruvmap";
    std::ofstream(none) << R"({"something": {}})";
    // The text breaks off inside an object, so it is not valid JSON, while the file before it is
    // valid and merely lacks the entry.
    std::ofstream(broken) << R"({"parameter_map": {"midi": )";
    const char *top = jpatchercontroller_topundoname(controller());
    // Copied into a string so that the comparison after the loads does not depend on the returned
    // pointer.
    const std::string before = top ? top : "";
    for (const std::string &f : {none, broken}) {
        parameter_map_loadmappings(pat(), S(f.c_str()));
        EXPECT_EQ(saved(pat()), "midi level 7.ctrl.0.chan.midi 0 127;") << f;
    }
    top = jpatchercontroller_topundoname(controller());
    EXPECT_EQ(top ? top : "", before);

    // Edits the controller cannot read are refused.
    dictionary *bad = full("osc", "/a", "level");
    EXPECT_EQ(jpatchercontroller_mapping_create(controller(), bad, 1), -1);
    object_free(bad);
    bad = full("midi", "", "level");
    EXPECT_EQ(jpatchercontroller_mapping_create(controller(), bad, 1), -1);
    object_free(bad);
}

TEST_F(MapTable, MappingsBoxSwitchesLearnModeAndReads)
{
    ASSERT_TRUE(named("level", PARAM_TYPE_INT, 0, 127));
    object *box = box_in(patcher_, "mappings", "maps-1");
    ASSERT_NE(box, nullptr);
    // Messages and attributes go to the object inside the box, not to the box.
    object *o = owner(box);
    symbol *type = nullptr;
    atom a;
    atom_setsym(&a, S("on"));
    typedmess(o, S("midi"), 1, &a);
    EXPECT_FALSE(parameter_map_ismapping(pat(), &type, nullptr)) << "a symbol does nothing";
    // Without an argument the message does not toggle the mode; it takes a number to switch it.
    typedmess(o, S("midi"), 0, nullptr);
    EXPECT_FALSE(parameter_map_ismapping(pat(), &type, nullptr));
    atom_setlong(&a, 1);
    typedmess(o, S("midi"), 1, &a);
    // Starting at -1 makes it visible that a colour was written. Callers that need no colour pass
    // null instead.
    double rgb[3] = {-1, -1, -1};
    EXPECT_TRUE(parameter_map_ismapping(pat(), &type, rgb));
    EXPECT_EQ(type, S("midi"));
    EXPECT_GE(rgb[0], 0);
    // Exactly one call also shows that the two ignored messages opened nothing.
    EXPECT_EQ(midi_record().calls, (std::vector<std::string>{"open"})) << "learning MIDI opens the ports";
    // Learning holds one source type at a time, so key takes over from midi without midi being
    // switched off first.
    typedmess(o, S("key"), 1, &a);
    EXPECT_TRUE(parameter_map_ismapping(pat(), &type, nullptr));
    EXPECT_EQ(type, S("key"));
    atom_setlong(&a, 0);
    typedmess(o, S("key"), 1, &a);
    EXPECT_FALSE(parameter_map_ismapping(pat(), &type, nullptr));
    EXPECT_EQ(type, S(""));
    // An unregistered type is refused, and the mode stays off.
    EXPECT_EQ(parameter_map_mappingenabled(pat(), S("osc"), 1), -1);
    EXPECT_FALSE(parameter_map_ismapping(pat(), &type, nullptr));

    // Setting the file reads it, later.
    char folder[MAX_PATH_CHARS];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    const std::string file = std::string(folder) + "/box.ruvmap";
    std::ofstream(file) << R"({"parameter_map": {"midi": {"level": {"srcname": "5.ctrl.0.chan.midi"}}}})";
    object_attr_setsym(o, S("file"), S(file.c_str()));
    EXPECT_EQ(object_attr_getsym(o, S("file")), S(file.c_str()));
    // Setting the attribute stores the name at once but only queues the reading, so the mapping
    // appears when the queue is run.
    EXPECT_FALSE(mapped("midi", "level"));
    sched_dequeue();
    EXPECT_EQ(srcname("midi", "level"), "5.ctrl.0.chan.midi");
    // The name can be cleared again with an empty symbol, which reads back as such.
    object_attr_setsym(o, S("file"), S(""));
    EXPECT_EQ(object_attr_getsym(o, S("file")), S(""));
}

}  // namespace paramtest

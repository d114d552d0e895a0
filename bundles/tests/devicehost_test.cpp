// The device-host box ruv~ over the engine stand-in's plug host: device documents with
// plugin~ and plugout~ boxes written into a scratch folder, the box's ports following
// them (also when the file changes), its signal path running or passing through, its
// MIDI parser, its console errors, and the audio thread's log line left to the main
// thread. Then the view inside the box, headless: its size, the header patcher of a
// vrvd~ box with the holder under it, one header at a time, the power button, a
// dropped device, the context menu and the canvas rebuilding what it shows; and the
// header as it is drawn on the launcher's X server (pictures/devicehost_header.png).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "editor/components/basicmenu.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/inlet.h"
#include "ruv/jboxview.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/parameter.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method as_method(F fn)
{
    // The function pointer goes through void (*)(void) first, the type GCC accepts as a neutral
    // step, so that its warning about casts between unlike function types stays quiet. The class
    // must still be told the right argument types, since nothing checks them after this cast.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

using perform_fn = void (*)(object *, object *, double **, long, double **, long, long, long, void *);

void load_bundles()
{
    // The static initialiser runs once in the process, however many tests call this from SetUp. A
    // failed engine load is therefore reported in the first test only.
    static bool done = [] {
        jpatcher_api_init();
        EXPECT_EQ(audioengine_load(), 0);
        char file[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, file) == 0)
            external_load("ruv~.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

perform_fn perform()
{
    // The path must name the very file the loader opened, because RTLD_NOLOAD finds a library only
    // when it is loaded already. The dlclose gives back just the reference taken here; the
    // loader's own reference keeps the routine's address valid. The tests call the result without
    // checking it, so load_bundles has to have loaded the box before.
    const std::string file = std::string(RUV_BUNDLES_DIR) + "/ruv~.rvq/ruv~.so";
    void *h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto fn = h ? reinterpret_cast<perform_fn>(dlsym(h, "ruvtilde_perform64")) : nullptr;
    if (h) dlclose(h);
    return fn;
}

// Keeps each int it gets, as text.
struct Recorder {
    object ob;
    // Points at a vector that belongs to the fixture or the test; the object neither makes nor
    // frees it. It has to be set right after object_alloc, before the first message arrives.
    std::vector<long> *heard;
};

ruvclass *recorder_class()
{
    // Registering happens once, at the first call, and later calls return the same class. The
    // leading plus turns the lambda into a plain function pointer, which works only because it
    // captures nothing; what it needs it reaches through x.
    static ruvclass *c = [] {
        ruvclass *k = class_new("devicehost_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, as_method(+[](Recorder *x, long n) { x->heard->push_back(n); }), "int",
                        atomtype_long, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Stands in for a device's parameter hub: keeps the names of the messages it gets, and
// holds three parameters a, b and c.
struct Hub {
    object ob;
    // The order of the entries matters: the load test compares the whole list, so a reset that
    // sent its messages in another order or twice would fail.
    std::vector<std::string> *heard;
    double values[3];
};

long hub_index(symbol *name)
{
    // Symbols are interned, so comparing pointers compares names. Index 0 stands for "a", 1 for
    // "b" and 2 for "c"; another name gives -1, which the hub's methods turn into their own answer
    // for an unknown parameter.
    for (long i = 0; i < 3; ++i)
        if (name == S(std::string(1, char('a' + i)).c_str())) return i;
    return -1;
}

ruvclass *hub_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("devicehost_hub", nullptr, nullptr, sizeof(Hub), nullptr, 0);
        class_addmethod(k, as_method(+[](Hub *x) { x->heard->push_back("beginrestore"); }), "beginrestore",
                        0);
        class_addmethod(k, as_method(+[](Hub *x) { x->heard->push_back("endrestore"); }), "endrestore", 0);
        class_addmethod(k, as_method(+[](Hub *x) { x->heard->push_back("gather"); }), "gather", 0);
        class_addmethod(k, as_method(+[](Hub *x) { x->heard->push_back("swap"); }), "swap", 0);
        // The comma expression writes the count and then yields 0, the hub's sign of success; the
        // lookups below answer -1 and leave the caller's variable alone when the parameter is not
        // known.
        class_addmethod(k, as_method(+[](Hub *, long *count) { return *count = 3, 0L; }), "getparamcount",
                        atomtype_cant, 0);
        class_addmethod(k, as_method(+[](Hub *, long index, const char **name) {
                            static const char *names[] = {"a", "b", "c"};
                            return index >= 0 && index < 3 ? (*name = names[index], 0L) : -1L;
                        }),
                        "getparamname", atomtype_cant, 0);
        class_addmethod(k, as_method(+[](Hub *x, symbol *name, double *value) {
                            const long i = hub_index(name);
                            return i < 0 ? -1L : (*value = x->values[i], 0L);
                        }),
                        "getparamvaluebyname", atomtype_cant, 0);
        class_addmethod(k, as_method(+[](Hub *x, symbol *name, double value) {
                            const long i = hub_index(name);
                            return i < 0 ? -1L : (x->values[i] = value, 0L);
                        }),
                        "setparamvaluebyname", atomtype_cant, 0);
        // A known parameter's range in pairs, and one atom left over; nothing for another.
        class_addmethod(k, as_method(+[](Hub *, symbol *name, long *count, atom **atoms) {
                            // An unknown name is not an error here: the call returns 0 and leaves
                            // count and atoms as the caller set them, so the box has to start from
                            // an empty list.
                            if (hub_index(name) < 0) return 0L;
                            *atoms = static_cast<atom *>(sysmem_newptr(long(5 * sizeof(atom))));
                            atom_setsym(*atoms, S("min"));
                            atom_setfloat(*atoms + 1, 0.0);
                            atom_setsym(*atoms + 2, S("max"));
                            atom_setfloat(*atoms + 3, 1.0);
                            atom_setsym(*atoms + 4, S("stray"));
                            *count = 5;
                            return 0L;
                        }),
                        "getparaminfobyname", atomtype_cant, 0);
        // The values as one dictionary entry per parameter.
        class_addmethod(k, as_method(+[](Hub *x, dictionary *d) {
                            for (long i = 0; i < 3; ++i)
                                dictionary_appendfloat(d, S(std::string(1, char('a' + i)).c_str()),
                                                       x->values[i]);
                            return 0L;
                        }),
                        "getvaluedictionary", atomtype_cant, 0);
        class_addmethod(k, as_method(+[](Hub *x, dictionary *d) {
                            // Each value is read straight into the hub's array, so a test can look
                            // at hub->values after a restore to see that the dictionary's numbers
                            // arrived.
                            for (long i = 0; i < 3; ++i)
                                dictionary_getfloat(d, S(std::string(1, char('a' + i)).c_str()),
                                                    x->values + i);
                            // Noted after the values are in place, and only here;
                            // getvaluedictionary leaves no entry, so saving a snapshot does not
                            // disturb the list of messages a test compares.
                            x->heard->push_back("setvaluedictionary");
                            return 0L;
                        }),
                        "setvaluedictionary", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Keeps each message it gets as text: the selector, then the atoms.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};

ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("devicehost_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, as_method(+[](Listener *x, symbol *s, long argc, atom *argv) {
                            // The text begins with the selector, and each atom adds a space and
                            // its value. A message "value" with b and 0.5 becomes "value b 0.5".
                            std::string text = s->name;
                            for (long i = 0; i < argc; ++i) {
                                char one[64];
                                // Symbols print as their name; the other atoms go through
                                // atom_getfloat and %g, so an integer 1 and a float 1.0 both read
                                // "1" and the expected texts need not tell them apart. An atom's
                                // text is cut to fit the 64 bytes.
                                if (argv[i].type == atomtype_sym)
                                    std::snprintf(one, sizeof one, " %s", atom_getsym(argv + i)->name);
                                else
                                    std::snprintf(one, sizeof one, " %g", atom_getfloat(argv + i));
                                text += one;
                            }
                            x->heard->push_back(text);
                        }),
                        "anything", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A box that sends each int it gets out of its one outlet.
struct Source {
    object ob;
    // Made by the constructor once the object is allocated, and used by the int method to pass on
    // what it gets, so a test can push a MIDI byte down a real patch cord.
    outlet *out;
};

ruvclass *source_class()
{
    static ruvclass *c = [] {
        // The constructor lambda cannot capture anything, so it reaches the class through this
        // inner static. The constructor runs only when a box is made, by which time class_new has
        // returned and k is set.
        static ruvclass *k = nullptr;
        k = class_new("devicehost_source", as_method(+[]() -> void * {
                          auto *x = static_cast<Source *>(object_alloc(k));
                          if (x) x->out = intout(x);
                          return x;
                      }),
                      nullptr, sizeof(Source), nullptr, 0);
        class_addmethod(k, as_method(+[](Source *x, long n) { outlet_int(x->out, n); }), "int", atomtype_long,
                        0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A device document of object boxes with the given texts.
std::string device_document(const std::vector<std::string> &texts)
{
    std::string boxes;
    // Boxes are numbered from 1 and stacked 30 apart: the third text becomes obj-3 at y = 80. The
    // texts go into the JSON as they are, so they must hold no quotes or backslashes, and a whole
    // box entry has to fit in 512 bytes.
    for (size_t i = 0; i < texts.size(); ++i) {
        char one[512];
        std::snprintf(one, sizeof one,
                      "%s{\"box\": {\"id\": \"obj-%zu\", \"ruvclass\": \"newobj\", \"patching_rect\": [20.0, "
                      "%zu.0, 100.0, 22.0], \"text\": \"%s\"}}",
                      i ? ", " : "", i + 1, 20 + 30 * i, texts[i].c_str());
        boxes += one;
    }
    return "{\"patcher\": {\"fileversion\": 1, \"rect\": [0.0, 0.0, 300.0, 200.0], \"boxes\": [" + boxes +
           "], \"lines\": []}}";
}

// Each test gets a patcher of its own and a scratch folder that serves as the default path. host()
// makes a box in the patcher and remembers it in box_; write_device puts a device file where the
// box finds it by its bare name. Boxes left in the patcher at the end go with it.
class DeviceHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_bundles();
        folder_ = ruvtest::scratch_folder("devicehost");
        // The old default folder is kept so that TearDown can put it back; the setting belongs to
        // the whole process and would otherwise point later tests at a folder that has been
        // removed.
        saved_default_ = path_getdefault();
        path_setdefault(ruvtest::folder_id(folder_), 0);
        dictionary *d = dictionary_sprintf("@defrect 0. 0. 400. 300. @title host");
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The dictionary only carried the patcher's attributes and is still the test's to free
        // once the patcher has been made.
        object_free(d);
        recorder_ = static_cast<Recorder *>(object_alloc(recorder_class()));
        recorder_->heard = &heard_;
    }
    void TearDown() override
    {
        // The patcher goes first and takes the boxes with it, since their MIDI outlets are
        // connected to the recorder. The recorder can be freed once nothing sends to it any more.
        if (patcher_) object_free(patcher_);
        object_free(recorder_);
        path_setdefault(saved_default_, 0);
        std::error_code ec;
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        fs::remove_all(folder_, ec);
    }
    void write_device(const char *name, const std::vector<std::string> &texts)
    {
        // Writing the same name again replaces the document on disk. The tests that want a box to
        // notice send it "filechanged" themselves, which keeps the moment of the reload under
        // their control.
        ruvtest::write_file(folder_ / name, device_document(texts));
    }
    // The box "ruv~ ARGS"; its MIDI outlet goes to the recorder.
    object *host(const std::string &args)
    {
        box_ = newobject_sprintf(
            patcher_, "@ruvclass newobj @text \"ruv~ %s\" @patching_rect 10. 10. 120. 22.", args.c_str());
        object *x = box_ ? jbox_get_object(box_) : nullptr;
        // The outlets end with MIDI and then info, so the MIDI outlet is the second from the end:
        // with two signal outputs there are four outlets and it has index 2. The recorder is
        // attached to the outlet itself, without a cord, and so does not show up among the
        // patcher's lines.
        if (x && object_classname(x) == S("ruv~")) outlet_add(outlet_nth(x, outputs() - 2), recorder_);
        // Null means that no ruv~ object came up. box_ may still hold a box in that case, so a
        // caller that goes on has to free box_ and not rely on this result.
        return x && object_classname(x) == S("ruv~") ? x : nullptr;
    }
    // The box "ruv~ b.ruvpat" made from an entry that holds the snapshot the box x saves,
    // as a document being read (or a message) makes it.
    object *box_with_snapshot_of(object *x, bool loading)
    {
        dictionary *saved = dictionary_new();
        // The box writes itself into a dictionary just as it does when its document is saved, and
        // only the "snapshot" entry is taken from it.
        object_method(x, S("appendtodictionary"), saved);
        object *snapshot = nullptr;
        dictionary *entry =
            dictionary_sprintf("@ruvclass newobj @text \"ruv~ b.ruvpat\" @patching_rect 10. 60. 120. 22.");
        // The snapshot is cloned into the new entry because the dictionary it came from is freed
        // just below.
        if (dictionary_getdictionary(saved, S("snapshot"), &snapshot) == RUV_ERR_NONE && snapshot)
            dictionary_appenddictionary(
                entry, S("snapshot"),
                reinterpret_cast<object *>(dictionary_clone(reinterpret_cast<dictionary *>(snapshot))));
        object_free(saved);
        atom a, made{};
        atom_setobj(&a, entry);
        // The loading context is open only around the creation of the box. The tests send
        // "loadbang_end" themselves afterwards, so they can look at the box between the two.
        if (loading)
            eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
        const long err = jpatcher_newobject(reinterpret_cast<jpatcher *>(patcher_), nullptr, 1, &a, &made);
        if (loading) eventcontext_end();
        object_free(entry);
        // Also null when the first box saved no snapshot; otherwise a test could go on with a
        // plain box and blame the restoring for what the saving left out. The pointer is used here
        // only as a yes or no, since its dictionary is gone.
        return err == 0 && snapshot ? static_cast<object *>(atom_getobj(&made)) : nullptr;
    }
    // -1 without a box, a number no real box has, so a comparison fails plainly instead of
    // matching 0.
    long inputs() const { return box_ ? jbox_numinlets(reinterpret_cast<jbox *>(box_)) : -1; }
    long outputs() const { return box_ ? jbox_numoutlets(reinterpret_cast<jbox *>(box_)) : -1; }
    object *device(object *x)
    {
        // The device patcher is the box's only subpatcher.
        return static_cast<object *>(
            object_method(x, S("subpatcher"), reinterpret_cast<void *>(0L), nullptr));
    }

    fs::path folder_;
    short saved_default_ = 0;
    object *patcher_ = nullptr;
    object *box_ = nullptr;
    Recorder *recorder_ = nullptr;
    std::vector<long> heard_;
};

// Vectors of n samples per channel, and the table perform takes.
struct Vectors {
    // One inner vector per channel; table holds pointers into them. A copied Vectors would keep
    // pointers into the original's samples, so an object is used where it was made.
    std::vector<std::vector<double>> data;
    std::vector<double *> table;
    Vectors(long channels, long n, double first)
    {
        for (long c = 0; c < channels; ++c) {
            data.emplace_back(size_t(n));
            // Sample i of channel c is first + 100c + i, so with first = 1 the fourth sample of
            // the second channel is 104. Up to 100 samples, no two channels share a value, and
            // swapped channels or shifted samples are noticed.
            for (long i = 0; i < n; ++i) data.back()[size_t(i)] = first + 100.0 * double(c) + double(i);
        }
        // The table is filled in a pass of its own, after the last channel has been added, so its
        // pointers are taken from the finished list.
        for (auto &v : data) table.push_back(v.data());
    }
};

}  // namespace

TEST_F(DeviceHost, TheBoxsPortsFollowTheHighestChannelsOfTheDevicesChannelBoxes)
{
    // The highest channel number counts, and not how many are named: "plugout~ 6" alone gives six
    // outputs. A side without a channel box falls back to two, as the inputs-only case shows with
    // 5 in and 2 out.
    const struct {
        const char *what;
        std::vector<std::string> boxes;
        long inputs, outputs;
    } cases[] = {
        {"no channel boxes: two and two", {"t b"}, 2, 2},
        {"typed channels", {"plugin~ 1 2 3 4", "plugout~ 6"}, 4, 6},
        {"default channels 1 2, and the highest of several boxes",
         {"plugin~", "plugout~ 1", "plugout~ 3"},
         2,
         3},
        {"inputs only", {"plugin~ 5"}, 5, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes over the same file, and the box is freed at the end of the turn, so the
        // next case loads the new document in a new box.
        write_device("dev.ruvpat", c.boxes);
        object *x = host("dev.ruvpat");
        ASSERT_NE(x, nullptr);
        // The signal inlets, then the MIDI inlet; the signal outlets, the MIDI and the info outlet.
        EXPECT_EQ(inputs(), c.inputs + 1);
        EXPECT_EQ(outputs(), c.outputs + 2);
        // The box must report the name it was given and hold a device; port counts alone would not
        // prove that, since a box with no channel boxes has two and two as well.
        EXPECT_EQ(object_attr_getsym(x, S("patchername")), S("dev.ruvpat"));
        EXPECT_NE(device(x), nullptr);
        object_free(box_);
        box_ = nullptr;
    }
}

TEST_F(DeviceHost, TheDeviceReloadsWhenItsFileChangesAndThePortsFollow)
{
    write_device("dev.ruvpat", {"plugin~ 1 2", "plugout~ 1 2"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(inputs(), 3);
    // Nothing reloads by itself here: the new document only lies on disk until "filechanged" names
    // it.
    write_device("dev.ruvpat", {"plugin~ 1 2 3 4", "plugout~ 1 2 3 4 5 6"});
    // Another file of the folder changing leaves the device alone.
    object_method(x, S("filechanged"), const_cast<char *>("other.ruvpat"), reinterpret_cast<void *>(long(0)));
    // Still two signal inlets and the MIDI inlet, although the new dev.ruvpat with four inputs is
    // already written; a reload set off by the other file's name would have shown up as 5.
    EXPECT_EQ(inputs(), 3);
    object_method(x, S("filechanged"), const_cast<char *>("dev.ruvpat"),
                  reinterpret_cast<void *>(long(ruvtest::folder_id(folder_))));
    // Four signal inlets and MIDI make 5, and six signal outlets with MIDI and info make 8.
    EXPECT_EQ(inputs(), 5);
    EXPECT_EQ(outputs(), 8);
    EXPECT_NE(device(x), nullptr);
}

// The box's cords stay on their ports while the device's ports change: those on the
// channels that remain stay, those on channels that go go with them, and the cords of the
// MIDI inlet and outlet follow the MIDI ports wherever they move.
TEST_F(DeviceHost, CordsStayOnTheirPortsWhileTheDevicesPortsChange)
{
    write_device("dev.ruvpat", {"plugin~ 1 2", "plugout~ 1 2"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    // Labels for the boxes, so that a cord can be written down as text. A cord to a box that is
    // not listed would get an empty label and fail the comparison.
    std::map<object *, std::string> names = {{box_, "box"}};
    auto make = [&](const char *name) {
        object *b = newobject_sprintf(patcher_, "@ruvclass newobj @text \"%s\" @patching_rect 10. 100. 40. 22.",
                                      source_class()->name->name);
        names[b] = name;
        return b;
    };
    object *midi_source = make("midi source"), *midi_to = make("midi to"), *to_second = make("to second");
    // A signal goes to a box with signal inlets: another device host, without a device.
    object *signal_to = nullptr;
    {
        // This box names a file that does not exist, which posts an error; the capture keeps it
        // off the console. Without a device the box still has signal inlets to connect to.
        ConsoleCapture quiet;
        signal_to = newobject_sprintf(patcher_,
                                      "@ruvclass newobj @text \"ruv~ missing.ruvpat\" @patching_rect 150. 100. 120. 22.");
    }
    names[signal_to] = "signal to";
    ASSERT_TRUE(midi_source && signal_to && midi_to && to_second);
    auto *p = reinterpret_cast<jpatcher *>(patcher_);
    // With two inputs and two outputs, inlet 2 is the MIDI inlet and outlet 2 the MIDI outlet. The
    // four cords thus cover a signal input, a signal output and both MIDI ports, each at the place
    // where a change of port count matters.
    ASSERT_EQ(jpatcher_connectobj(p, midi_source, 0, box_, 2, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, to_second, 0, box_, 1, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, box_, 1, signal_to, 0, 0, 0, 0), 0);
    ASSERT_EQ(jpatcher_connectobj(p, box_, 2, midi_to, 0, 0, 0, 0), 0);
    auto cords = [&] {
        std::vector<std::string> out;
        for (object *l = jpatcher_get_firstline(patcher_); l; l = jpatchline_get_nextline(l))
            out.push_back(names[jpatchline_get_box1(l)] + " " + std::to_string(jpatchline_get_outletnum(l)) +
                          " -> " + names[jpatchline_get_box2(l)] + " " +
                          std::to_string(jpatchline_get_inletnum(l)));
        // Sorted, because the order of the patcher's lines may change when cords are made anew and
        // is not what the test is about.
        std::sort(out.begin(), out.end());
        return out;
    };
    // The cases build on each other, since the same box keeps its cords. With 4 in and 6 out the
    // MIDI cords move from inlet 2 to 4 and from outlet 2 to 6. With 1 and 1 they move to 1 and 1,
    // while the signal cords on the old port 1 have lost their port and must not end up on MIDI.
    const struct {
        const char *what;
        std::vector<std::string> device;
        std::vector<std::string> cords;
    } cases[] = {
        {"more ports",
         {"plugin~ 1 2 3 4", "plugout~ 1 2 3 4 5 6"},
         {"box 1 -> signal to 0", "box 6 -> midi to 0", "midi source 0 -> box 4", "to second 0 -> box 1"}},
        {"fewer ports: the second input and output go with their cords",
         {"plugin~ 1", "plugout~ 1"},
         {"box 1 -> midi to 0", "midi source 0 -> box 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_device("dev.ruvpat", c.device);
        object_method(x, S("filechanged"), const_cast<char *>("dev.ruvpat"),
                      reinterpret_cast<void *>(long(ruvtest::folder_id(folder_))));
        EXPECT_EQ(cords(), c.cords);
        // MIDI sent down the cord into the box comes back out of its MIDI outlet.
        heard_.clear();
        atom clock;
        atom_setlong(&clock, 0xF8);
        object_method_typed(jbox_get_object(midi_source), S("int"), 1, &clock, nullptr);
        // The single clock byte sent into the source comes back as three ints, filled up with
        // zeros. It proves that the moved cord really leads to the MIDI inlet and is not just
        // drawn there.
        EXPECT_EQ(heard_, (std::vector<long>{0xF8, 0, 0}));
    }
}

TEST_F(DeviceHost, NamesThatCannotBeLoadedSayWhyAndLeaveTheBoxPassingAudioThrough)
{
    write_device("dev.ruvpat", {"plugout~ 3"});
    const std::string longname = std::string(3000, 'd') + ".ruvpat";
    // Only the missing argument keeps the box from being made; a name that cannot be loaded still
    // makes a box, with one error. When both the name and the fallback fail, the error speaks of
    // the fallback, and when the fallback loads there is no error at all.
    const struct {
        const char *what;
        std::string args;
        std::vector<std::string> errors;
        bool made;
    } cases[] = {
        {"no argument", "", {"ruv~ requires patcher name argument"}, false},
        {"a missing file", "missing.ruvpat", {"no patcher missing.ruvpat"}, true},
        // A console row keeps at most POST_BUFSIZE - 1 characters.
        {"a name over 2,048 bytes is refused",
         longname,
         {("no patcher " + longname).substr(0, POST_BUFSIZE - 1)},
         true},
        {"the fallback is the name last tried",
         "missing.ruvpat @patchername_fallback " + (folder_ / "gone.ruvpat").string(),
         {"no patcher " + (folder_ / "gone.ruvpat").string()},
         true},
        {"the fallback is tried when the name is not found",
         "missing.ruvpat @patchername_fallback " + (folder_ / "dev.ruvpat").string(),
         {},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        object *x = host(c.args);
        EXPECT_EQ(console.texts(1), c.errors);
        EXPECT_EQ(x != nullptr, c.made);
        // Only a box that failed to load is checked for passing audio. The outputs start at -1, so
        // samples equal to the inputs can only have been written by the perform routine.
        if (x && !c.errors.empty()) {
            EXPECT_EQ(device(x), nullptr);
            Vectors in(2, 8, 1.0), out(2, 8, -1.0);
            perform()(x, nullptr, in.table.data(), 2, out.table.data(), 2, 8, 0, nullptr);
            EXPECT_EQ(out.data, in.data);
        }
        // box_ is tested and not x, because a refused box leaves x null while box_ may hold
        // something.
        if (box_) object_free(box_);
        box_ = nullptr;
    }
}

namespace {

// The open dialog as the test plays the user: the types it offered, and the file picked
// (none: cancelled).
struct DialogUser {
    // Static members, because the dialog provider takes a plain function pointer that carries no
    // object along; the test sets them before each call and reads them after.
    static inline std::vector<long> offered;
    static inline std::string pick;
    static inline short folder = 0;
    static short open(const dialog_request *r, char *name, short *path, long *type)
    {
        // Noted before the cancel check, so the offered types are known for a cancelled dialog as
        // well. A negative count is taken as an empty list.
        offered.assign(r->types, r->types + std::max<short>(r->count, 0));
        // A result other than 0 means cancelled; name, path and type are then left untouched.
        if (pick.empty()) return 1;
        std::snprintf(name, MAX_FILENAME_CHARS, "%s", pick.c_str());
        *path = folder;
        *type = 0;
        path_getruvfiletype(name, folder, type);
        return 0;
    }
};

}  // namespace

// "patchername" without a name has the user pick the device file among patcher and
// device documents; a cancelled dialog changes nothing.
TEST_F(DeviceHost, PatchernameWithoutANameHasTheUserPickTheFile)
{
    write_device("dev.ruvpat", {"plugout~ 3"});
    write_device("other.ruvpat", {"plugout~ 5"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    long kinds[TYPELIST_SIZE];
    short n = 0;
    // The expected list is made by the same helper from the same two kinds, so the test follows
    // the helper if the set of file types grows.
    typelist_make(kinds, TYPELIST_PATCHERS | TYPELIST_DEVICES, &n);
    dialog_provider user{};
    user.openfile = DialogUser::open;
    // The provider is a local variable and must be taken out again before the test returns. The
    // loop in between uses only EXPECT, which does not leave the function, so the reset further
    // down is reached when a case fails.
    dialog_setprovider(&user);
    DialogUser::folder = ruvtest::folder_id(folder_);
    // An empty pick cancels and leaves dev.ruvpat with 3 signal outputs, 5 outlets in all; picking
    // other.ruvpat gives 5 outputs and 7 outlets. The cancelled case comes first, while there is
    // still an unchanged device to compare with.
    const struct {
        const char *pick;
        const char *name;
        long outputs;
    } cases[] = {{"", "dev.ruvpat", 3}, {"other.ruvpat", "other.ruvpat", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pick);
        DialogUser::pick = c.pick;
        DialogUser::offered.clear();
        object_method_typed(x, S("patchername"), 0, nullptr, nullptr);
        EXPECT_EQ(DialogUser::offered, std::vector<long>(kinds, kinds + n));
        EXPECT_EQ(object_attr_getsym(x, S("patchername")), S(c.name));
        EXPECT_EQ(outputs(), c.outputs + 2);
    }
    dialog_setprovider(nullptr);
    short remembered = 0;
    EXPECT_EQ(fileutils_getdialogpath(RUV_FOURCC('v', 'r', 'v', 'd'), &remembered), 0);
    EXPECT_EQ(remembered, ruvtest::folder_id(folder_)) << "the dialog's folder, kept for device files";
}

TEST_F(DeviceHost, EachInputComesOutOnItsOwnChannelAndOutputsBeyondTheInputsAreSilent)
{
    write_device("dev.ruvpat", {"plugin~ 1 2", "plugout~ 1 2 3"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    const std::vector<double> silence(16, 0.0);
    for (long active : {1, 0}) {
        SCOPED_TRACE(active ? "through the device" : "inactive: passed through");
        object_attr_setlong(x, S("active"), active);
        // The outputs start at -7 so that leftover memory cannot pass for a result: the third
        // output must be overwritten with zeros, not just skipped, both through the device and
        // when passed through.
        Vectors in(2, 16, 1.0), out(3, 16, -7.0);
        perform()(x, nullptr, in.table.data(), 2, out.table.data(), 3, 16, 0, nullptr);
        EXPECT_EQ(out.data[0], in.data[0]);
        EXPECT_EQ(out.data[1], in.data[1]);
        EXPECT_EQ(out.data[2], silence);
    }
}

TEST_F(DeviceHost, MidiBytesBecomeMessagesThatComeBackOutOfTheMidiOutlet)
{
    write_device("dev.ruvpat", {"plugin~"});
    // One box gets these cases in order, and the parser's state carries over from one to the next.
    // After 0xF4 0x01 0x02 three bytes are held that make nothing. The next byte, 0x90, is
    // dropped, which leaves 0x3C and 0x64 as data bytes without a status, so the note gives
    // nothing. The same note sent once more arrives whole. Adding or moving a case can change what
    // the later ones expect.
    const struct {
        const char *what;
        std::vector<long> bytes;
        std::vector<long> out;
    } cases[] = {
        {"a note", {0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x64}},
        {"a program change has a last byte of 0", {0xC0, 0x05}, {0xC0, 0x05, 0}},
        {"a data byte alone is dropped", {0x3C}, {}},
        {"a clock byte goes at once", {0xF8}, {0xF8, 0, 0}},
        {"a new status byte starts over", {0x90, 0x3C, 0xB0, 0x07, 0x7F}, {0xB0, 0x07, 0x7F}},
        {"a short system-exclusive message", {0xF0, 0x01, 0xF7}, {0xF0, 0x01, 0xF7}},
        {"undefined 0xF4 never completes", {0xF4, 0x01, 0x02}, {}},
        {"after three bytes that make nothing the next byte is dropped", {0x90, 0x3C, 0x64}, {}},
        {"and the parser starts afresh", {0x90, 0x3C, 0x64}, {0x90, 0x3C, 0x64}},
    };
    // The whole table runs a second time on a box without a device, which must parse MIDI and send
    // it out just the same.
    for (const char *device : {"dev.ruvpat", "missing.ruvpat"}) {
        SCOPED_TRACE(device);
        ConsoleCapture quiet;
        object *x = host(device);
        ASSERT_NE(x, nullptr);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            heard_.clear();
            // The inlet right of the signal inlets takes MIDI bytes.
            for (long b : c.bytes) {
                atom a;
                atom_setlong(&a, b);
                object_method_typed(x, S("midiin"), 1, &a, nullptr);
            }
            EXPECT_EQ(heard_, c.out);
        }
        // The same bytes through a cord into the inlet right of the signal inlets, and
        // not through a signal inlet.
        for (long inlet : {inputs() - 1, 0L}) {
            SCOPED_TRACE(inlet);
            heard_.clear();
            object *source =
                newobject_sprintf(patcher_, "@ruvclass newobj @text \"%s\" @patching_rect 10. 100. 40. 22.",
                                  source_class()->name->name);
            ASSERT_NE(source, nullptr);
            ASSERT_EQ(
                jpatcher_connectobj(reinterpret_cast<jpatcher *>(patcher_), source, 0, box_, inlet, 0, 0, 0),
                0);
            for (long b : {0x90, 0x3C, 0x64}) {
                atom a;
                atom_setlong(&a, b);
                object_method_typed(jbox_get_object(source), S("int"), 1, &a, nullptr);  // sent on
            }
            // Freed at the end of the turn, so that the next one sends through its own source and
            // a single cord.
            object_free(source);
            const std::vector<long> expected =
                inlet ? std::vector<long>{0x90, 0x3C, 0x64} : std::vector<long>();
            EXPECT_EQ(heard_, expected);
        }
        object_free(box_);
        box_ = nullptr;
    }
}

TEST_F(DeviceHost, TheAudioThreadLeavesItsClockLineToTheMainThread)
{
    write_device("dev.ruvpat", {"plugin~ 1", "plugout~ 1"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    const char *line =
        "ruvtilde_perform64: setting audiobuffer client time to 100.500000 (delta was 100.500000)\n";
    // A fresh device's buffer client stands at time 0.
    const struct {
        const char *what;
        double now;
        std::string logged;
    } cases[] = {{"100 ms ahead is left alone", 100.0, ""}, {"100.5 ms ahead is reset, once", 100.5, line}};
    double saved = 0;
    scheduler_getaudioschedulertime(scheduler_get(), &saved);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Work left over from earlier steps is run before capturing starts, so that none of its
        // output is taken for the audio thread's line.
        sched_dequeue();
        testing::internal::CaptureStderr();
        std::thread audio([&] {
            systhread_markasaudiothread_begin();
            scheduler_setaudioschedulertime(scheduler_get(), c.now);
            // Two vectors at the same time show that the reset sticks: the first moves the client
            // to 100.5, the second finds no lead, and only one line may be logged.
            for (int vector = 0; vector < 2; ++vector) {
                Vectors in(1, 8, 1.0), out(1, 8, 0.0);
                perform()(x, nullptr, in.table.data(), 1, out.table.data(), 1, 8, 0, nullptr);
            }
            systhread_markasaudiothread_end();
        });
        // The thread has to be finished before the captured text is read, or a late write could
        // slip past the check.
        audio.join();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing is written on the audio thread";
        testing::internal::CaptureStderr();
        // The main thread now runs what the audio thread put off, and only here may the line
        // appear.
        sched_dequeue();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
    }
    // The scheduler's audio time is shared by the whole process, so the value from before the test
    // is put back.
    scheduler_setaudioschedulertime(scheduler_get(), saved);
}

TEST_F(DeviceHost, ABoxMadeWhileItsPatcherLoadsResetsTheDeviceAtThatLoadsEndOnly)
{
    write_device("dev.ruvpat", {"plugin~"});
    // The context covers just the making of the box, which has to see that a load is running and
    // hold its reset back until the load is reported as finished.
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
    object *x = host("dev.ruvpat");
    eventcontext_end();
    ASSERT_NE(x, nullptr);
    object *device_patcher = device(x);
    ASSERT_NE(device_patcher, nullptr);
    // What the device's objects find in their patcher: the helper, and the box as definer.
    object *helper = nullptr, *definer = nullptr;
    ASSERT_EQ(object_obex_lookup(device_patcher, S("##plugdevice##"), &helper), RUV_ERR_NONE);
    ASSERT_EQ(object_obex_lookup(device_patcher, S("##attributedefiner##"), &definer), RUV_ERR_NONE);
    EXPECT_EQ(object_classname(helper), S("ruvtilde_plugdevice"));
    EXPECT_EQ(definer, x);
    EXPECT_EQ(object_attr_getlong(helper, S("ready")), 0) << "not before the load is over";

    std::vector<std::string> heard;
    auto *hub = static_cast<Hub *>(object_alloc(hub_class()));
    hub->heard = &heard;
    // ELEMENT_KEEP leaves the hub in the test's hands: the device patcher refers to it but does
    // not free it. The test therefore takes the entry out with object_obex_chuck before freeing
    // the hub, so that the patcher is not left with a dead pointer.
    object_obex_storeflags(device_patcher, S("_parameter_hub"), &hub->ob, ELEMENT_KEEP);
    // One full reset in order: the restore is opened and closed, then the values are gathered and
    // swapped in. The second "loadbang_end" must add nothing to this list, or a later load would
    // undo the user's settings.
    const std::vector<std::string> reset = {"beginrestore", "endrestore", "gather", "swap"};
    object_notify(patcher_, S("loadbang_end"), nullptr);
    EXPECT_EQ(object_attr_getlong(helper, S("ready")), 1);
    EXPECT_EQ(heard, reset);
    // A later load of the same patcher leaves the values the user gave the device.
    object_notify(patcher_, S("loadbang_end"), nullptr);
    EXPECT_EQ(heard, reset);
    object_obex_chuck(device_patcher, S("_parameter_hub"));
    object_free(hub);
}

TEST_F(DeviceHost, TheInfoOutletAnswersForTheDevicesParametersAndOtherMessagesSetThem)
{
    write_device("dev.ruvpat", {"plugin~"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    std::vector<std::string> answers, unused;
    auto *listener = static_cast<Listener *>(object_alloc(listener_class()));
    listener->heard = &answers;
    // The info outlet is the last one, so it is counted from the end and stays right if the number
    // of signal outputs changes.
    outlet_add(outlet_nth(x, outputs() - 1), listener);
    // Parses the text into atoms and sends the first as the message's name with the rest as its
    // arguments: "getvalue b" becomes the message getvalue with one atom. The array is allocated
    // by atom_setparse, since argv starts as null, and is freed here. The text must start with a
    // word, not a number.
    auto send = [&](const char *text) {
        long argc = 0;
        atom *argv = nullptr;
        atom_setparse(&argc, &argv, text);
        typedmess(x, atom_getsym(argv), argc - 1, argv + 1);
        sysmem_freeptr(argv);
    };
    // Without a hub the device has no parameters to speak of.
    send("getparams");
    EXPECT_EQ(answers, std::vector<std::string>{});

    auto *hub = static_cast<Hub *>(object_alloc(hub_class()));
    hub->heard = &unused;
    object_obex_storeflags(device(x), S("_parameter_hub"), &hub->ob, ELEMENT_KEEP);
    // The cases run in order on one hub: "b 0.5" sets what "getvalue b" then reads, and a bare "c"
    // leaves c at 0. A parameter the hub does not know gets no answer at all, not even "info
    // done".
    const struct {
        const char *message;
        std::vector<std::string> answers;
    } cases[] = {
        {"getparams", {"info param a", "info param b", "info param c", "info done"}},
        {"b 0.5", {}},
        {"getvalue b", {"value b 0.5"}},
        {"getvalue nothing", {}},
        {"c", {}},
        {"getvalue c", {"value c 0"}},
        {"getinfo a", {"info name a", "info min 0", "info max 1", "info done"}},
        {"getinfo nothing", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        answers.clear();
        send(c.message);
        EXPECT_EQ(answers, c.answers);
    }
    // Read from the hub itself, so the value has really reached the device and was not merely
    // repeated by the box.
    EXPECT_EQ(hub->values[1], 0.5);
    object_obex_chuck(device(x), S("_parameter_hub"));
    object_free(hub);
    object_free(listener);
}

namespace {

// Stands in for the multichannel wrapper a box is made in: keeps each parameter change
// it is told of as text (the name, then the values).
struct Wrapper {
    object ob;
    std::vector<std::string> *heard;
};

ruvclass *wrapper_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("devicehost_wrapper", nullptr, nullptr, sizeof(Wrapper), nullptr, 0);
        class_addmethod(k, as_method(+[](Wrapper *x, object *, symbol *name, long argc, atom *argv) {
                            std::string text = name->name;
                            for (long i = 0; i < argc; ++i)
                                text += " " + std::to_string(atom_getfloat(argv + i));
                            x->heard->push_back(text);
                        }),
                        "wrapperparamchange", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST_F(DeviceHost, InsideAMultichannelWrapperAChangedParameterGoesToTheWrapperUnlessIsolated)
{
    write_device("dev.ruvpat", {"plugin~"});
    std::vector<std::string> told, unused;
    auto *wrapper = static_cast<Wrapper *>(object_alloc(wrapper_class()));
    wrapper->heard = &told;
    void *saved = S("__mc.wrapper~__")->thing;
    S("__mc.wrapper~__")->thing = wrapper;
    object *x = host("dev.ruvpat");
    S("__mc.wrapper~__")->thing = saved;
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getdisabled(x, S("mcisolate")), 0);
    auto *hub = static_cast<Hub *>(object_alloc(hub_class()));
    hub->heard = &unused;
    hub->values[2] = 0.75;
    object_obex_storeflags(device(x), S("_parameter_hub"), &hub->ob, ELEMENT_KEEP);
    // Both ways a parameter can change are tried: b by a message to the box, and c by the device's
    // own notification, which carries only the name, so the value 0.75 must come from the hub.
    for (long isolate : {0L, 1L}) {
        SCOPED_TRACE(isolate);
        object_attr_setlong(x, S("mcisolate"), isolate);
        told.clear();
        atom half;
        atom_setfloat(&half, 0.5);
        typedmess(x, S("b"), 1, &half);
        // The device's own change of a parameter.
        object_method(x, S("notify"), S("nobox"), S("parameter_valuemodified"), &hub->ob, S("c"));
        // Checked for both settings: isolating keeps the news from the wrapper but must not keep
        // the value from the device.
        EXPECT_EQ(hub->values[1], 0.5);
        const std::vector<std::string> forwarded = {"b 0.500000", "c 0.750000"};
        EXPECT_EQ(told, isolate ? std::vector<std::string>{} : forwarded);
    }
    object_obex_chuck(device(x), S("_parameter_hub"));
    object_free(hub);
    // The box was made with the wrapper bound, so it is freed before the wrapper and cannot reach
    // a dead one.
    object_free(box_);
    box_ = nullptr;
    object_free(wrapper);

    // Without a wrapper there is nothing to isolate from.
    object *alone = host("dev.ruvpat");
    ASSERT_NE(alone, nullptr);
    EXPECT_NE(object_attr_getdisabled(alone, S("mcisolate")), 0);
}

TEST_F(DeviceHost, TheHelperTakesTheDevicesWidthAsOneIntegerOnly)
{
    write_device("dev.ruvpat", {"plugin~"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    object *helper = nullptr;
    ASSERT_EQ(object_obex_lookup(device(x), S("##plugdevice##"), &helper), RUV_ERR_NONE);
    // Both the number and the type of the arguments count: one integer gives 0, while a symbol or
    // a second integer is refused with -1. The small lambdas are there because an atom is filled
    // by a function call and cannot be written out in the table.
    const struct {
        const char *what;
        std::vector<atom> args;
        long result;
    } cases[] = {
        {"one integer",
         {[] {
             atom a;
             atom_setlong(&a, 300);
             return a;
         }()},
         0},
        {"a symbol",
         {[] {
             atom a;
             atom_setsym(&a, gensym("wide"));
             return a;
         }()},
         -1},
        {"two integers",
         {[] {
              atom a;
              atom_setlong(&a, 1);
              return a;
          }(),
          [] {
              atom a;
              atom_setlong(&a, 2);
              return a;
          }()},
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        atom result;
        // The result starts at 99, which is neither answer, so a method that never writes its
        // result fails in each case.
        atom_setlong(&result, 99);
        object_method_typed(helper, S("setdevicewidth"), long(c.args.size()),
                            const_cast<atom *>(c.args.data()), &result);
        EXPECT_EQ(atom_getlong(&result), c.result);
    }
}

TEST_F(DeviceHost, TheHelperUnderstandsWhatTheDeviceAsksItsHostAndAnswersZero)
{
    write_device("dev.ruvpat", {"plugin~"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    object *helper = nullptr;
    ASSERT_EQ(object_obex_lookup(device(x), S("##plugdevice##"), &helper), RUV_ERR_NONE);
    atom one;
    atom_setlong(&one, 3);
    for (const char *message :
         {"api_handlemessage", "getdevicestate", "getparameterstate", "resolve_vell_URI"})
        for (long argc : {0L, 1L}) {
            SCOPED_TRACE(std::string(message) + " " + std::to_string(argc));
            atom result;
            atom_setlong(&result, 99);
            EXPECT_EQ(object_method_typed(helper, S(message), argc, &one, &result), RUV_ERR_NONE);
            EXPECT_EQ(atom_getlong(&result), 0);
        }
}

namespace {

// A chain that keeps the perform routine each object adds to it.
struct Chain {
    object ob;
    // What the box hands over in its signal set-up. Kept as a plain pointer because the test only
    // compares it with perform() and does not call it.
    void *routine;
    object *owner;
};

ruvclass *chain_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("devicehost_chain", nullptr, nullptr, sizeof(Chain), nullptr, 0);
        class_addmethod(k, as_method(+[](Chain *x, object *owner, void *routine, long, void *) {
                            x->owner = owner;
                            x->routine = routine;
                        }),
                        "add64", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

std::string engine_log()
{
    auto take = reinterpret_cast<char *(*)()>(dlsym(RTLD_DEFAULT, "ruvaudio_takelog"));
    char *text = take ? take() : nullptr;
    // "?" stands for an engine without a log as well as for no text, and equals none of the
    // expected lines, so a missing engine cannot pass for an empty log. The text is freed here,
    // and freeing null does nothing.
    std::string out = text ? text : "?";
    std::free(text);
    return out;
}

}  // namespace

TEST_F(DeviceHost, SignalSetUpStartsTheDeviceWithItsLatencyInWholeVectorsAndAddsThePerformRoutine)
{
    write_device("dev.ruvpat", {"plugin~"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    using Dsp64 = void (*)(object *, object *, short *, double, long, long);
    // Called directly with its full signature, because the sample rate is a double and has to be
    // passed as one, which an untyped message call does not ensure.
    auto dsp64 = reinterpret_cast<Dsp64>(zgetfn(x, S("dsp64")));
    ASSERT_NE(dsp64, nullptr);
    // The second number in the log is the latency in vectors: milliseconds times samples per
    // millisecond, divided by the vector size and rounded up. For 10 ms at 48,000 that is 480 / 64
    // = 7.5, so 8; for 100 ms at 96,000 it is 9,600 / 512 = 18.75, so 19. No latency stays 0.
    const struct {
        long latency;
        double samplerate;
        long vectorsize;
        const char *started;
    } cases[] = {
        {10, 48000, 64, "plughost_clientstart 64 8 1 48000.000000\n"},  // 7.5 vectors, rounded up
        {0, 48000, 64, "plughost_clientstart 64 0 1 48000.000000\n"},
        {1, 44100, 64, "plughost_clientstart 64 1 1 44100.000000\n"},  // 0.69 vectors
        {100, 96000, 512, "plughost_clientstart 512 19 1 96000.000000\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.started);
        object_attr_setlong(x, S("latency"), c.latency);
        auto *chain = static_cast<Chain *>(object_alloc(chain_class()));
        // Empties the log, so that the comparison below sees only what this set-up writes.
        engine_log();
        short counts[4] = {1, 1, 1, 1};
        dsp64(x, &chain->ob, counts, c.samplerate, c.vectorsize, 0);
        EXPECT_EQ(engine_log(), c.started);
        EXPECT_EQ(chain->owner, x);
        // The routine added must be the one the other tests call directly; otherwise they would be
        // testing code that the signal chain does not run.
        EXPECT_EQ(chain->routine, reinterpret_cast<void *>(perform()));
        object_free(chain);
    }
}

TEST_F(DeviceHost, TheBoxDescribesItsPortsAndLendsItsDeviceALatencyThatReadsZero)
{
    write_device("dev.ruvpat", {"plugin~ 1 2", "plugout~ 3"});
    object *x = host("dev.ruvpat");
    ASSERT_NE(x, nullptr);
    // Two inputs put MIDI at inlet 2. Three outputs put MIDI at outlet 3 and info at outlet 4, and
    // the channel number shown is one more than the index.
    const struct {
        long io;  // 1 inlet, 2 outlet
        long index;
        const char *text;
    } cases[] = {
        {1, 0, "(signal) Channel 1 in"},
        {1, 1, "(signal) Channel 2 in"},
        {1, 2, "MIDI In"},
        {2, 2, "(signal) Channel 3 out"},
        {2, 3, "MIDI Out"},
        {2, 4, "Info Out"},
    };
    for (const auto &c : cases) {
        char text[512] = "";
        object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(c.io),
                      reinterpret_cast<void *>(c.index), text);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_NE(object_method(x, S("cansnapshot")), nullptr);
    EXPECT_EQ(object_method(x, S("snapshotname")), S("dev.ruvpat"));

    std::vector<std::string> unused;
    auto *target = static_cast<Listener *>(object_alloc(listener_class()));
    target->heard = &unused;
    object_method(x, S("defineattributes"), target);
    // The borrowed attribute accepts 25 but reads and saves 0. The saved value starts at -1, so
    // finding 0 shows that the entry was written.
    object_attr_setlong(target, S("latency"), 25);
    EXPECT_EQ(object_attr_getlong(target, S("latency")), 0);
    dictionary *d = dictionary_new();
    object_method(x, S("saveattributes"), target, d);
    atom_long saved = -1;
    EXPECT_EQ(dictionary_getlong(d, S("latency"), &saved), RUV_ERR_NONE);
    EXPECT_EQ(saved, 0);
    object_free(d);
    object_free(target);
}

TEST_F(DeviceHost, ASnapshotHoldsTheDeviceFileAndItsValuesAndRecallingItBringsTheDeviceBack)
{
    write_device("a.ruvpat", {"plugin~ 1 2 3"});
    write_device("b.ruvpat", {"plugin~ 1"});
    object *x = host("a.ruvpat");
    ASSERT_NE(x, nullptr);
    std::vector<std::string> heard;
    auto *hub = static_cast<Hub *>(object_alloc(hub_class()));
    hub->heard = &heard;
    hub->values[0] = 0.25;
    object_obex_storeflags(device(x), S("_parameter_hub"), &hub->ob, ELEMENT_KEEP);

    symbol *type = nullptr, *subtype = nullptr, *name = nullptr;
    dictionary *payload = nullptr;
    // The four results come back through pointers, and the payload is then the caller's: it is
    // applied twice here and freed at the end of the test.
    object_method(x, S("createsnapshotpayload"), &type, &subtype, &name, &payload);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(type, S("vrvd"));
    EXPECT_EQ(subtype, S("Undefined"));
    EXPECT_EQ(name, S("a.ruvpat"));
    const char *origname = nullptr;
    ASSERT_EQ(dictionary_getstring(payload, S("origname"), &origname), RUV_ERR_NONE);
    EXPECT_EQ(fs::path(origname), folder_ / "a.ruvpat");

    // On the same device only the values come back.
    hub->values[0] = 0.75;
    // The device named in the payload is already loaded, so it must not be loaded again: the hub
    // gets its values in one message and a goes from 0.75 back to 0.25. A reload would have
    // replaced the patcher that holds the hub.
    object_method(x, S("applysnapshotpayload"), payload);
    EXPECT_EQ(heard, std::vector<std::string>{"setvaluedictionary"});
    EXPECT_EQ(hub->values[0], 0.25);
    // The hub is taken out now because the next step replaces the device patcher it is stored in.
    object_obex_chuck(device(x), S("_parameter_hub"));

    // After another device, the snapshot's device loads again, from the file's own place
    // when its name alone no longer finds it.
    object_attr_setsym(x, S("patchername"), S("b.ruvpat"));
    EXPECT_EQ(inputs(), 2);
    const fs::path elsewhere = ruvtest::scratch_folder("devicehost-elsewhere");
    // With the default path moved, the bare name a.ruvpat leads nowhere, although the file still
    // lies in the first folder.
    path_setdefault(ruvtest::folder_id(elsewhere), 0);
    {
        ConsoleCapture console;
        // The fallback is cleared first; a path remembered there could find the file and hide that
        // the name alone fails.
        object_attr_setsym(x, S("patchername_fallback"), S(""));
        object_attr_setsym(x, S("patchername"), S("a.ruvpat"));
        EXPECT_EQ(console.texts(1), std::vector<std::string>{"no patcher a.ruvpat"}) << "the name alone";
    }
    // Now only the full path kept in the payload as "origname" can find the device. Three inputs
    // and MIDI give 4 inlets, and the path found becomes the box's fallback.
    object_method(x, S("applysnapshotpayload"), payload);
    path_setdefault(ruvtest::folder_id(folder_), 0);
    EXPECT_EQ(inputs(), 4);
    EXPECT_EQ(object_attr_getsym(x, S("patchername")), S("a.ruvpat"));
    EXPECT_EQ(fs::path(object_attr_getsym(x, S("patchername_fallback"))->name), folder_ / "a.ruvpat");
    std::error_code ec;
    fs::remove_all(elsewhere, ec);
    object_free(payload);
    object_free(hub);
}

TEST_F(DeviceHost, TheBoxKeepsTheDeviceAsSnapshotsThatItsDocumentSavesAndRestoresOnLoading)
{
    write_device("a.ruvpat", {"plugin~ 1 2 3"});
    write_device("b.ruvpat", {"plugin~ 1"});
    object *x = host("a.ruvpat");
    ASSERT_NE(x, nullptr);
    std::vector<std::string> heard;
    auto *hub = static_cast<Hub *>(object_alloc(hub_class()));
    hub->heard = &heard;
    object_obex_storeflags(device(x), S("_parameter_hub"), &hub->ob, ELEMENT_KEEP);
    // The message "snapshot" without arguments keeps the present state, after which the snapshot
    // counts as valid until something in the device changes.
    typedmess(x, S("snapshot"), 0, nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("snapshotvalid")), 1);
    // A value of the device changing puts the current snapshot out of date.
    object_method(x, S("notify"), S("nobox"), S("param_valuechanged"), &hub->ob,
                  reinterpret_cast<void *>(1L));
    EXPECT_EQ(object_attr_getlong(x, S("snapshotvalid")), 0);
    // A box of a document being read, naming the other device, takes the saved
    // snapshot's device once the document has loaded.
    object *restored = box_with_snapshot_of(x, true);
    // The new box carries its own copy of the snapshot, so the hub of the first box is no longer
    // needed and is taken out before it is freed.
    object_obex_chuck(device(x), S("_parameter_hub"));
    object_free(hub);
    ASSERT_NE(restored, nullptr);
    object *y = jbox_get_object(restored);
    ASSERT_NE(y, nullptr);
    // Until the load is over the box keeps the device its text names, b.ruvpat. Only
    // "loadbang_end" brings the snapshot's a.ruvpat, with three inputs and so 4 inlets.
    EXPECT_EQ(object_attr_getsym(y, S("patchername")), S("b.ruvpat"));
    object_notify(patcher_, S("loadbang_end"), nullptr);
    EXPECT_EQ(object_attr_getsym(y, S("patchername")), S("a.ruvpat"));
    EXPECT_EQ(jbox_numinlets(reinterpret_cast<jbox *>(restored)), 4);
    object_free(restored);
}

// The box is one blob parameter of the patcher around it, enabled from its creation,
// whose value attribute offers no initial value.
TEST_F(DeviceHost, TheBoxIsABlobParameterWithoutAnInitialValue)
{
    write_device("a.ruvpat", {"plugin~"});
    // The parameter must be enabled in both situations, for a box the user types and for one that
    // is read from a document, since the two are set up at different moments.
    for (const bool loading : {false, true}) {
        if (loading)
            eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, EVENTCONTEXT_VARIANT_NONE, nullptr, nullptr);
        object *x = host("a.ruvpat");
        if (loading) eventcontext_end();
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 1) << "loading " << loading;
        EXPECT_EQ(object_parameter_is_parameter(x), 1) << "loading " << loading;
        object *p = object_parameter_getparameter(x);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), PARAM_TYPE_BLOB);
        EXPECT_EQ(object_attr_getlong(p, S("parameter_noblobcache")), 1);
        object *va = object_attr_get(x, S("valueof"));
        ASSERT_NE(va, nullptr);
        // These are attributes of the value attribute itself, and the check reads their
        // "invisible" flag, so the inspector has no initial value to show for the box.
        for (const char *hidden : {"parameter_initial_enable", "parameter_invisible", "parameter_initial"})
            EXPECT_EQ(object_attr_attr_getlong(va, S(hidden), S("invisible")), 1) << hidden;
        EXPECT_EQ(object_attr_attr_getlong(va, S("parameter_initial"), S("inspector")), 0);
        EXPECT_EQ(object_attr_getlong(va, S("parameter_initial_editable")), 0);
        object_free(box_);
        box_ = nullptr;
    }
}

// A box made by a message outside any document load, carrying a saved snapshot of
// another device, comes up with the snapshot's device and values.
TEST_F(DeviceHost, ABoxMadeOutsideALoadWithASavedSnapshotComesUpWithIt)
{
    write_device("a.ruvpat", {"plugin~ 1 2 3"});
    write_device("b.ruvpat", {"plugin~ 1"});
    object *x = host("a.ruvpat");
    ASSERT_NE(x, nullptr);
    typedmess(x, S("snapshot"), 0, nullptr);
    // Makes sure that no load is in progress; with one, the box would wait for its end and the
    // test would no longer cover the immediate restore.
    ASSERT_EQ(eventcontext_findtype(EVENTCONTEXT_CLASS_LOADING), nullptr);
    object *restored = box_with_snapshot_of(x, false);
    ASSERT_NE(restored, nullptr);
    object *y = jbox_get_object(restored);
    ASSERT_NE(y, nullptr);
    // No "loadbang_end" is sent in this test, so the snapshot's device has to be there as soon as
    // the box is made, although the box's own text says b.ruvpat.
    EXPECT_EQ(object_attr_getsym(y, S("patchername")), S("a.ruvpat"));
    EXPECT_EQ(jbox_numinlets(reinterpret_cast<jbox *>(restored)), 4);
    object *helper = nullptr;
    ASSERT_EQ(object_obex_lookup(device(y), S("##plugdevice##"), &helper), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_getlong(helper, S("ready")), 1) << "the helper is ready once the box has restored";
    object_free(restored);
}

namespace {

// A device document whose boxes stand at the given rectangles (x, width), with the
// device's own width.
std::string spanning_device(const std::vector<std::pair<double, double>> &spans, double devicewidth)
{
    std::string boxes;
    // Every box is a plugin~ in one row, since only the horizontal extent matters to the width. A
    // device width of 0 stands for none, and the box then has to work its width out from the
    // spans.
    for (size_t i = 0; i < spans.size(); ++i) {
        char one[256];
        std::snprintf(
            one, sizeof one,
            "%s{\"box\": {\"id\": \"obj-%zu\", \"ruvclass\": \"newobj\", \"patching_rect\": [%g, 20.0, "
            "%g, 22.0], \"text\": \"plugin~\"}}",
            i ? ", " : "", i + 1, spans[i].first, spans[i].second);
        boxes += one;
    }
    char head[128];
    std::snprintf(head, sizeof head, "{\"patcher\": {\"fileversion\": 1, \"devicewidth\": %g, \"boxes\": [",
                  devicewidth);
    return head + boxes + "], \"lines\": []}}";
}

// The same wrapped as a device document of an audio effect.
std::string device_file(const std::string &patcher)
{
    // The handle's size is used for the string and not a terminating zero, because the wrapped
    // file is binary data around the JSON. If building fails the result is empty, and the test
    // that loads the file fails.
    ruv_handle h = vrvd_build(RUV_FOURCC('a', 'a', 'a', 'a'), nullptr, patcher.c_str(), long(patcher.size()));
    std::string bytes = h ? std::string(*h, size_t(sysmem_handlesize(h))) : std::string();
    if (h) sysmem_freehandle(h);
    return bytes;
}

rect rect_of(object *box, const char *kind = "patching_rect")
{
    // Starts as all zeros, so a box without the rectangle asked for gives a size that no test
    // expects.
    rect r{};
    jbox_get_rect_for_sym(box, gensym(kind), &r);
    return r;
}

object *patcher_of_view(object *view)
{
    // Tells which patcher a view shows. Comparing it with device(x) is how the tests distinguish
    // the header, which holds the device inside it, from the device shown alone.
    return view ? static_cast<object *>(object_attr_getobj(view, gensym("patcher"))) : nullptr;
}

class DeviceHostView : public DeviceHost {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it starts the patcher system, which the box classes
        // made below are registered with.
        DeviceHost::SetUp();
        // The header's box classes, which the program makes at its start.
        for (void (*make)() :
             {svgcolor_initclass, comment_initclass, panel_initclass, toolbarsnapshotmenu_initclass})
            make();
    }
    // The box "CLASS NAME ATTRIBUTES" showing its view in the patcher.
    object *shown(const char *cls, const std::string &name, const char *attributes = "")
    {
        box_ =
            newobject_sprintf(patcher_, "@ruvclass newobj @text \"%s %s %s\" @patching_rect 10. 10. 120. 22.",
                              cls, name.c_str(), attributes);
        object *x = box_ ? jbox_get_object(box_) : nullptr;
        // Turns on the box's view in the patcher. Unlike host(), this gives back whatever object
        // came up, of either class, and connects no recorder, so the MIDI tests cannot use it.
        if (box_) object_attr_setlong(box_, S("viewvisibility"), 1);
        return x;
    }
    void drop()
    {
        // Leaves box_ null, so calling it twice, or after a box that was never made, does nothing.
        if (box_) object_free(box_);
        box_ = nullptr;
    }
    // What the canvas asks the box for.
    object *boxview(object *x)
    {
        using BoxView = object *(*)(object *, void *);
        // Each call has the box build a new view, which the caller must free. The method is
        // fetched and called directly, and null comes back when the box has no such method or
        // nothing to show.
        auto fn = reinterpret_cast<BoxView>(zgetfn(x, S("getboxview")));
        return fn ? fn(x, nullptr) : nullptr;
    }
    object *header_box(object *view, const char *varname)
    {
        object *header = patcher_of_view(view);
        // Finds a box by its scripting name inside the header. Where the view shows the device
        // itself it searches the device instead, so it is meant for views with a header.
        return header ? jpatcher_getnamedbox(reinterpret_cast<jpatcher *>(header), S(varname)) : nullptr;
    }
};

}  // namespace

TEST_F(DeviceHostView, TheBoxTakesTheDevicesWidthAndTheHeightOfTheDeviceAndItsHeader)
{
    ruvtest::write_file(folder_ / "wide.vrvd", device_file(spanning_device({{20, 100}}, 300)));
    ruvtest::write_file(folder_ / "span.vrvd", device_file(spanning_device({{0, 100}, {150, 100}}, 0)));
    // The header adds 26 to the device view's 170, which makes 196. Without a device width,
    // span.vrvd reaches from 0 to 150 + 100 = 250, and 10 more gives 260. Only vrvd~ shows a
    // header, and there it is on unless switched off.
    const struct {
        const char *what;
        const char *cls;
        const char *device;
        const char *attributes;
        bool header;
        double width, height;
    } cases[] = {
        {"a vrvd~ box with its header", "vrvd~", "wide.vrvd", "@showheader 1", true, 300, 196},
        {"with showheader 0 the device view alone", "vrvd~", "wide.vrvd", "@showheader 0", false, 300, 170},
        {"a ruv~ box never shows the header", "ruv~", "wide.vrvd", "", false, 300, 170},
        {"the boxes' span and 10 more without a device width", "vrvd~", "span.vrvd", "", true, 260, 196},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        object *x = shown(c.cls, c.device, c.attributes);
        ASSERT_NE(x, nullptr);
        EXPECT_NE(object_method(x, S("candisplayview")), nullptr);
        object *view = boxview(x);
        ASSERT_NE(view, nullptr);
        const rect r = rect_of(box_);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(rect_of(box_, "presentation_rect").height, c.height);
        if (c.header) {
            EXPECT_NE(patcher_of_view(view), device(x)) << "the header patcher is shown";
            object *holder = header_box(view, "holderbox");
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(object_classname(jbox_get_object(holder)), S("ruvtilde_vrvdholder"));
            EXPECT_EQ(jbox_numinlets(reinterpret_cast<jbox *>(holder)), 0) << "the holder has no inlet";
            EXPECT_EQ(jbox_numoutlets(reinterpret_cast<jbox *>(holder)), 0);
            // The holder starts at 25 and is 26 shorter than the box, so for a box of 196 it is
            // 170 high, the same height the device has without a header.
            const rect h = rect_of(holder);
            EXPECT_EQ(h.x, 0);
            EXPECT_EQ(h.y, 25);
            EXPECT_EQ(h.width, c.width);
            EXPECT_EQ(h.height, c.height - 26);
        } else {
            EXPECT_EQ(patcher_of_view(view), device(x)) << "the device itself is shown";
        }
        // The view is freed before the box it was built from, and the box goes before the next
        // case makes its own.
        object_free(view);
        drop();
    }
}

TEST_F(DeviceHostView, TheDeviceUnderTheHeaderFollowsTheBoxsBackgroundAndWidth)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 300)));
    object *x = shown("vrvd~", "dev.vrvd");
    ASSERT_NE(x, nullptr);
    object *view = boxview(x);
    ASSERT_NE(view, nullptr);
    object *holder = header_box(view, "holderbox");
    ASSERT_NE(holder, nullptr);
    double colour[4] = {0.1, 0.2, 0.3, 1.0};
    // Set on the outer box, not on the holder: the holder must take over the colour, and after it
    // the background mode, while the view is already built.
    object_attr_setdouble_array(box_, S("bgcolor"), 4, colour);
    double held[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(holder, S("bgcolor"), 4, held);
    EXPECT_EQ(std::vector<double>(held, held + 4), std::vector<double>(colour, colour + 4));
    object_attr_setlong(box_, S("bgmode"), 2);
    EXPECT_EQ(object_attr_getlong(holder, S("bgmode")), 2);
    // A wider box: the device under the header and the header's background widen too.
    rect r = rect_of(box_);
    r.width = 400;
    // Only the outer box is resized; the holder inside the header has to follow from 300 to 400
    // without a new view being asked for.
    jbox_set_rect_for_sym(box_, S("patching_rect"), &r);
    EXPECT_EQ(rect_of(holder).width, 400);
    object_free(view);
}

TEST_F(DeviceHostView, EachNewViewFreesTheHeaderThatNoViewShowsAnyMore)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 200)));
    object *x = shown("vrvd~", "dev.vrvd");
    ASSERT_NE(x, nullptr);
    object *first = boxview(x);
    ASSERT_NE(first, nullptr);
    // Kept as a bare pointer across the building of the second view. If the box freed this header
    // too early, the checks below would find a dead object, or one of another class.
    object *kept_header = patcher_of_view(first);
    // A header still shown by a view stays while another view is built.
    object *second = boxview(x);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(object_isnogood(kept_header));
    EXPECT_EQ(object_classname(kept_header), S("jpatcher"));
    object_free(first);
    object_free(second);
    long patchers = 0;
    for (int rebuild = 0; rebuild < 4; ++rebuild) {
        SCOPED_TRACE(rebuild);
        object *view = boxview(x);
        ASSERT_NE(view, nullptr);
        object_free(view);
        // The first round sets the number to compare with, after its own header has been made. If
        // a header were left behind with each rebuild, the count would grow by one per round.
        if (rebuild == 0) patchers = jpatcher_instancecount();
        EXPECT_EQ(jpatcher_instancecount(), patchers) << "one header at a time";
    }
}

TEST_F(DeviceHostView, BuildingAViewPutsBackWhatInhibitedSubpatcherWindowsAlsoWithoutADevice)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 200)));
    for (const char *name : {"dev.vrvd", "missing.vrvd"}) {
        SCOPED_TRACE(name);
        ConsoleCapture quiet;
        object *x = shown("vrvd~", name);
        ASSERT_NE(x, nullptr);
        // The address of a local serves as a value nobody else can have put there, so finding it
        // again proves that the binding was restored and not just set to something.
        int mark = 0;
        void *saved = S("inhibit_subpatcher_vis")->thing;
        S("inhibit_subpatcher_vis")->thing = &mark;
        object *view = boxview(x);
        EXPECT_EQ(S("inhibit_subpatcher_vis")->thing, &mark);
        // The real binding comes back before the next check and before the box is dropped, so the
        // address of mark does not outlive this turn.
        S("inhibit_subpatcher_vis")->thing = saved;
        EXPECT_EQ(view != nullptr, device(x) != nullptr) << "no view without a device";
        if (view) object_free(view);
        drop();
    }
}

TEST_F(DeviceHostView, TheHeaderShowsTheDevicesNameAndItsPowerButtonTurnsProcessingOff)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 300)));
    object *x = shown("vrvd~", "dev.vrvd");
    ASSERT_NE(x, nullptr);
    object *view = boxview(x);
    ASSERT_NE(view, nullptr);
    object *header = patcher_of_view(view);
    ASSERT_NE(header, nullptr);
    // The boxes of the header, by class: the power, snapshot and restore buttons, the
    // title, the recall menu and the background.
    object *power = nullptr, *title = nullptr, *panel = nullptr;
    // Collects the rectangles of all svgcolor boxes; there have to be exactly three, each 14 by 14
    // and 6 from the top. The power button is recognised by its icon file.
    std::vector<rect> buttons;
    for (long i = 0; i < jpatcher_getboxcount(reinterpret_cast<jpatcher *>(header)); ++i) {
        object *b = jpatcher_getnthobject(reinterpret_cast<jpatcher *>(header), i);
        symbol *cls = object_classname(b);
        if (cls == S("svgcolor")) {
            if (object_attr_getsym(b, S("filename")) == S("audiopower.svg")) power = b;
            buttons.push_back(rect_of(b));
        } else if (cls == S("comment")) {
            title = b;
        } else if (cls == S("panel")) {
            panel = b;
        }
    }
    ASSERT_NE(power, nullptr);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(buttons.size(), 3u);
    for (const rect &b : buttons) {
        EXPECT_EQ(b.y, 6);
        EXPECT_EQ(b.width, 14);
        EXPECT_EQ(b.height, 14);
    }
    const rect background = rect_of(panel);
    EXPECT_EQ(background.width, 300);
    EXPECT_EQ(background.height, 26);
    // The title runs from its place up to the snapshot button, 2 short of it.
    const rect t = rect_of(title);
    EXPECT_EQ(t.x, 35);
    // The snapshot button starts 59.5 from the right edge, at 240.5 in a box 300 wide. From 35 up
    // to 2 short of it leaves 203.5 for the title.
    EXPECT_EQ(t.width, 300 - 59.5 - 35 - 2);
    long argc = 0;
    atom *argv = nullptr;
    char *text = nullptr;
    long size = 0;
    object_attr_getvalueof(title, S("text"), &argc, &argv);
    // Both the atoms and the text are allocated for the test by these calls and are freed after
    // the comparison.
    atom_gettext(argc, argv, &size, &text, 0);
    EXPECT_STREQ(text ? text : "", "dev") << "the device's name without its suffix";
    sysmem_freeptr(text);
    sysmem_freeptr(argv);

    for (long expected : {0L, 1L}) {
        SCOPED_TRACE(expected);
        // A click is imitated by the notification the button sends; the first one turns processing
        // off and the second turns it on again, hence the order 0, 1.
        object_notify(power, S("mousedown"), nullptr);
        EXPECT_EQ(object_attr_getlong(x, S("active")), expected);
        // Switched off or on, the audio comes through.
        Vectors in(2, 8, 1.0), out(2, 8, -1.0);
        perform()(x, nullptr, in.table.data(), 2, out.table.data(), 2, 8, 0, nullptr);
        EXPECT_EQ(out.data, in.data);
    }
    object_free(view);
}

TEST_F(DeviceHostView, TheHeadersSnapshotButtonTakesTheDeviceAndItsRestoreButtonBringsItBack)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 300)));
    object *x = shown("vrvd~", "dev.vrvd");
    ASSERT_NE(x, nullptr);
    std::vector<std::string> heard;
    auto *hub = static_cast<Hub *>(object_alloc(hub_class()));
    hub->heard = &heard;
    hub->values[0] = 0.25;
    object_obex_storeflags(device(x), S("_parameter_hub"), &hub->ob, ELEMENT_KEEP);
    object *view = boxview(x);
    ASSERT_NE(view, nullptr);
    auto *header = reinterpret_cast<jpatcher *>(patcher_of_view(view));
    object *snapshot = nullptr, *restore = nullptr;
    for (long i = 0; i < jpatcher_getboxcount(header); ++i) {
        object *b = jpatcher_getnthobject(header, i);
        if (object_classname(b) != S("svgcolor")) continue;
        if (object_attr_getsym(b, S("filename")) == S("snapshot.svg")) snapshot = b;
        if (object_attr_getsym(b, S("filename")) == S("restorelist.svg")) restore = b;
    }
    ASSERT_NE(snapshot, nullptr);
    ASSERT_NE(restore, nullptr);
    // The count comes back in the pointer-sized result of an untyped call, so null means no
    // snapshots and the value 1 means one.
    EXPECT_EQ(object_method(x, S("getnumsnapshots")), nullptr);
    object_notify(snapshot, S("mousedown"), nullptr);
    EXPECT_EQ(object_method(x, S("getnumsnapshots")), reinterpret_cast<void *>(1L));
    // Changed after the snapshot was taken, so only a real restore can bring back 0.25.
    hub->values[0] = 0.9;
    object_notify(restore, S("mousedown"), nullptr);
    sched_dequeue();  // the restore waits for the low-priority queue
    EXPECT_EQ(hub->values[0], 0.25);
    object_free(view);
    object_obex_chuck(device(x), S("_parameter_hub"));
    object_free(hub);
}

namespace {

// A drag of one item with this role and name.
jdrag *dragged(const char *role, const char *name)
{
    atom a;
    atom_setsym(&a, S(name));
    // The item is given by its name alone and gets its role afterwards, the way the file browser
    // marks what is being dragged; the role, not the name, decides whether the box accepts it.
    jdrag *d = jdrag_filedrag(1, &a, nullptr);
    if (d) object_attr_setsym(jdrag_getobject(d, 0), S("dragrole"), S(role));
    return d;
}

}  // namespace

TEST_F(DeviceHostView, ADroppedDeviceFileReplacesTheDeviceInOneStepTheUserCanUndo)
{
    write_device("a.ruvpat", {"plugin~ 1 2 3"});
    write_device("b.ruvpat", {"plugin~ 1"});
    object *x = shown("ruv~", "a.ruvpat");
    ASSERT_NE(x, nullptr);
    using Accepts = long (*)(object *, jdrag *, object *);
    auto accepts = reinterpret_cast<Accepts>(zgetfn(x, S("acceptsdrag_unlocked")));
    ASSERT_NE(accepts, nullptr);
    // The same file is offered under three roles, and only the two that stand for a patcher are
    // accepted. The result and the number of actions have to agree, 1 and 1 or 0 and 0.
    for (const auto &[role, accepted] : {std::pair{"patcher", 1L}, {"ruvforvell", 1L}, {"file", 0L}}) {
        SCOPED_TRACE(role);
        jdrag *d = dragged(role, "b.ruvpat");
        ASSERT_NE(d, nullptr);
        // The drag must carry no action beforehand, so that what is counted below was added by the
        // box.
        jdrag_clearactions(d);
        EXPECT_EQ(accepts(x, d, nullptr), accepted);
        ASSERT_EQ(jdrag_actioncount(d), accepted);
        if (accepted) {
            symbol *message = nullptr;
            jdrag_getaction(d, 0, &message, nullptr, nullptr);
            EXPECT_EQ(message, S("drag_replace"));
        }
    }
    jdrag *d = dragged("patcher", "b.ruvpat");
    ASSERT_NE(d, nullptr);
    object_method(x, S("drag_replace"), d, nullptr);
    EXPECT_EQ(object_attr_getsym(x, S("patchername")), S("b.ruvpat"));
    EXPECT_EQ(inputs(), 2);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher_));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "Exchange Device");
    // A single undo has to bring back the first device with its three inputs, so 4 inlets instead
    // of 2. If the drop had recorded several steps, one undo would stop halfway.
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getsym(x, S("patchername")), S("a.ruvpat"));
    EXPECT_EQ(inputs(), 4);

    // What the file browser may drop here.
    for (const auto &[cls, type] : {std::pair{"ruv~", "patcher"}, {"vrvd~", "vrvd"}}) {
        SCOPED_TRACE(cls);
        drop();
        object *y = shown(cls, "a.ruvpat");
        ASSERT_NE(y, nullptr);
        long argc = 0;
        atom *argv = nullptr;
        // The answer is a pair in an array that the caller frees: the kind of file to list and the
        // message to send when one is dropped.
        object_method(y, S("getfilesquery"), &argc, &argv);
        ASSERT_EQ(argc, 2);
        EXPECT_EQ(atom_getsym(argv), S(type));
        EXPECT_EQ(atom_getsym(argv + 1), S("drag_replace"));
        sysmem_freeptr(argv);
    }
}

namespace {

// The file types an object answers to the message its attribute's file chooser asks
// with, as the inspector asks it; with the free flag it gave.
std::vector<long> chooser_types(object *x, const char *attribute, char *flag)
{
    long mc = 0;
    atom *mv = nullptr;
    symbol *message = nullptr;
    // The name of the message is itself stored on the attribute. An attribute without one gives an
    // empty list, and the object is not asked.
    if (object_attr_attr_getvalueof(x, S(attribute), S("filetypemessage"), &mc, &mv) == RUV_ERR_NONE &&
        mc > 0 && atom_gettype(mv) == atomtype_sym)
        message = atom_getsym(mv);
    if (mv) sysmem_freeptr(mv);
    std::vector<long> out;
    if (!message) return out;
    long count = -1;
    // This message answers with 32-bit types, whereas the calls in snapshot_types answer with
    // longs. The two helpers must not be swapped, or the array would be read with the wrong
    // element size.
    uint32_t *types = nullptr;
    *flag = 0;
    object_method(x, message, &count, &types, flag);
    for (long i = 0; types && i < count; ++i) out.push_back(long(types[i]));
    // The flag tells who owns the list: it is freed here only when the object says that it was
    // allocated for the caller.
    if (types && *flag) sysmem_freeptr(types);
    return out;
}

std::vector<long> types_of(long kinds)
{
    long types[TYPELIST_SIZE];
    short n = 0;
    typelist_make(types, kinds, &n);
    return std::vector<long>(types, types + n);
}

}  // namespace

// The snapshot files' types a snapshot-list client answers to the direct call named.
std::vector<long> snapshot_types(object *client, const char *call)
{
    long count = 0;
    long *types = nullptr;
    char flag = 0;
    object_method(client, S(call), &count, &types, &flag);
    std::vector<long> out;
    for (long i = 0; types && i < count; ++i) out.push_back(types[i]);
    if (types && flag) sysmem_freeptr(types);
    return out;
}

// The chooser of the device file offers patcher documents, and device documents too
// for a vrvd~ box. The box's snapshot files keep a name of their own for their types,
// and a patcher, with no file types of its own to offer, answers them to both names.
TEST_F(DeviceHostView, TheDeviceFileChooserOffersPatchersAndForAVrvdBoxDevicesToo)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 200)));
    const std::vector<long> snapshots = {long(RUV_FOURCC('r', 'v', '@', 's'))};
    const struct {
        const char *cls;
        long kinds;
    } cases[] = {
        {"ruv~", TYPELIST_PATCHERS},
        {"vrvd~", TYPELIST_PATCHERS | TYPELIST_DEVICES},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        object *x = shown(c.cls, "dev.vrvd");
        ASSERT_NE(x, nullptr);
        char flag = 0;
        // The flag is passed out as well as the types, because the test also checks that the list
        // was handed over to the caller.
        const std::vector<long> offered = chooser_types(x, "patchername", &flag);
        EXPECT_EQ(offered, types_of(c.kinds));
        // Compares found with the opposite of expected, so the check passes exactly when a device
        // document type is offered for a kind that includes devices and is absent for the other.
        EXPECT_NE(std::find(offered.begin(), offered.end(), long(RUV_FOURCC('v', 'r', 'v', 'd'))) != offered.end(),
                  !(c.kinds & TYPELIST_DEVICES))
            << "device documents only for a vrvd~ box";
        EXPECT_EQ(flag, 1) << "the caller frees the list";
        EXPECT_EQ(snapshot_types(x, "snapshotfiletype"), snapshots);
        drop();
    }
    EXPECT_EQ(snapshot_types(patcher_, "filetype"), snapshots);
    EXPECT_EQ(snapshot_types(patcher_, "snapshotfiletype"), snapshots);
}

TEST_F(DeviceHostView, TheContextMenuOffersTheOriginalOnlyWithADevice)
{
    write_device("dev.ruvpat", {"plugin~"});
    for (const auto &[name, items] : {std::pair{"dev.ruvpat", 1L}, {"missing.ruvpat", 0L}}) {
        SCOPED_TRACE(name);
        ConsoleCapture quiet;
        object *x = shown("ruv~", name);
        ASSERT_NE(x, nullptr);
        long item = 0;
        // Room for four labels, all null at first. The box fills in its entries and raises item by
        // as many; the text is allocated, so each slot is released after the check.
        char *labels[4] = {};
        object_method(x, S("contextmenu"), &item, labels);
        EXPECT_EQ(item, items);
        if (items) {
            EXPECT_STREQ(labels[0], "Open Original dev.ruvpat");
        }
        for (char *label : labels) sysmem_freeptr(label);
        drop();
    }
}

// The canvas hears the box: turning its header off or on makes every view that shows
// the box build what it shows again.
TEST_F(DeviceHostView, ChangingTheHeaderRebuildsWhatTheViewsShowInsideTheBox)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 300)));
    atom a[2];
    atom_setobj(a, patcher_);
    atom_setsym(a + 1, S(""));
    // The outer view exists before the box does, so the box's inner view is built by a canvas that
    // is already listening.
    auto *outer = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, a));
    ASSERT_NE(outer, nullptr);
    object *x = shown("vrvd~", "dev.vrvd");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(jboxview_find_containedview(box_, outer), nullptr);
    for (long header : {0L, 1L, 0L}) {
        SCOPED_TRACE(header);
        object_attr_setlong(x, S("showheader"), header);
        // Looked up anew after each change, because the inner view is replaced and the pointer
        // from the turn before may be dead. With the header off it shows the device itself, with
        // it on the header patcher.
        object *inner = jboxview_find_containedview(box_, outer);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(patcher_of_view(inner) == device(x), header == 0);
    }
    drop();  // while the view still shows it
    object_free(outer);
}

namespace {

// The host patcher shown on the launcher's X server.
class GuiDeviceHostView : public DeviceHostView {
protected:
    void SetUp() override
    {
        // Skipping comes first, before anything is made. GoogleTest still calls TearDown after a
        // skipped SetUp, which is why TearDown checks the canvas and the view for null.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        DeviceHostView::SetUp();
        // The header's icons, found as the program finds them: among the resources, whose
        // icons folder the editor's box classes put on the search path at start-up.
        ASSERT_TRUE(ruvtest::copy_shipped_icons());
        editorboxes_initclass();
        atom a[2];
        atom_setobj(a, patcher_);
        atom_setsym(a + 1, S(""));
        view_ = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, a));
        ASSERT_NE(view_, nullptr);
        // The view hands out its canvas and keeps it. addAndMakeVisible does not take ownership
        // either, so the canvas lives exactly as long as the view.
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        host_.setBounds(0, 0, 400, 260);
        host_.addAndMakeVisible(canvas_);
        canvas_->setBounds(host_.getLocalBounds());
        host_.addToDesktop(0);
        host_.setVisible(true);
        // A window appears on the X server some time after setVisible, so the message loop runs
        // until it is showing; drawing tests would otherwise start too early.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host_.isShowing(); }));
        object_attr_setlong(view_, S("locked"), 1);
    }
    void TearDown() override
    {
        drop();
        // The canvas is taken out of the host component before its view is freed, so that the host
        // never holds a child that is gone.
        if (canvas_) host_.removeChildComponent(canvas_);
        host_.removeFromDesktop();
        if (view_) object_free(view_);
        view_ = nullptr;
        DeviceHostView::TearDown();
    }

    juce::Component host_;
    object *view_ = nullptr;
    juce::Component *canvas_ = nullptr;
};

}  // namespace

TEST_F(GuiDeviceHostView, TheHeaderStandsAboveTheDeviceAcrossTheBox)
{
    ruvtest::write_file(folder_ / "dev.vrvd", device_file(spanning_device({{20, 100}}, 300)));
    object *x = shown("vrvd~", "dev.vrvd");
    ASSERT_NE(x, nullptr);
    // The size is settled in the message loop, so the picture waits for 196: 170 for the device
    // and 26 for the header.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return rect_of(box_).height == 196; }));
    const juce::Image picture = ruvtest::write_component_picture(host_, "devicehost_header.png");
    const rect r = rect_of(box_);
    const juce::Colour header(51, 51, 51);
    // The header's background, left of the title and right of the power button and
    // between the title's end and the snapshot button; the device below it is not.
    for (const double along : {30.0, r.width - 64.0}) {
        SCOPED_TRACE(along);
        const juce::Colour c = picture.getPixelAt(int(r.x + along), int(r.y + 3));
        EXPECT_EQ(c.getRed(), header.getRed());
        EXPECT_EQ(c.getGreen(), header.getGreen());
        EXPECT_EQ(c.getBlue(), header.getBlue());
    }
    EXPECT_NE(picture.getPixelAt(int(r.x + 200), int(r.y + 100)), header)
        << "the device shows below the header";
    // The power and snapshot buttons show their icons: some of their pixels are not the
    // header's background.
    for (const double left : {10.5, r.width - 59.5}) {
        SCOPED_TRACE(left);
        // Counts the pixels in the button's 14 by 14 square that differ from the background in any
        // channel. More than 10 of the 196 must differ, which a missing icon would not reach,
        // while the exact drawing of the icon stays open.
        int drawn = 0;
        for (int y = 6; y < 20; ++y)
            for (int x = 0; x < 14; ++x) {
                const juce::Colour c = picture.getPixelAt(int(r.x + left) + x, int(r.y) + y);
                drawn += c.getRed() != header.getRed() || c.getGreen() != header.getGreen() ||
                         c.getBlue() != header.getBlue();
            }
        EXPECT_GT(drawn, 10) << "an icon in the button";
    }
    EXPECT_NE(picture.getPixelAt(int(r.x + 30), int(r.y + r.height + 20)), header) << "nothing past the box";
}

TEST_F(GuiDeviceHostView, OpeningTheBoxShowsTheDeviceInOneWindowOfItsOwn)
{
    write_device("dev.ruvpat", {"plugin~"});
    object *x = shown("ruv~", "dev.ruvpat");
    ASSERT_NE(x, nullptr);
    auto *d = reinterpret_cast<jpatcher *>(device(x));
    // The box already shows the device in a view of its own, so the test counts from the number
    // found here and not from 0.
    const long shown_before = jpatcher_getviewcount(d);
    object_method(x, S("dblclick"));
    sched_dequeue();  // the window opens from the low-priority queue
    EXPECT_EQ(jpatcher_getviewcount(d), shown_before + 1);
    atom at[2];
    atom_setlong(at, 40);
    atom_setlong(at + 1, 50);
    // The two numbers give a position for the window. It is open already, so the count must stay
    // at one more than before.
    typedmess(x, S("open"), 2, at);
    sched_dequeue();
    EXPECT_EQ(jpatcher_getviewcount(d), shown_before + 1) << "the same window again";
    drop();  // and the window goes with the box
}

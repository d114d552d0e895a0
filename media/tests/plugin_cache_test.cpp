// The known-plugin cache: lookups by identifier, file and name, a broken file read as
// an empty list, negative unique ids, and updates from many writers at once (as the
// scanner process and the application may write it together) losing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "media/plugins/plugin_host.h"
#include "plugin_world.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

juce::AudioPluginFormat *vst3()
{
    return pluginhost::jpluginwrapper_getnamedformat(gensym("VST3"));
}

juce::PluginDescription description(const juce::String &name, const juce::String &file, int uid)
{
    juce::PluginDescription d;
    d.name = name;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = file;
    d.uniqueId = uid;
    d.deprecatedUid = uid;
    d.manufacturerName = "Ruv";
    return d;
}

std::unique_ptr<juce::PluginDescription> lookup(const char *file, const char *name, long uid)
{
    return std::unique_ptr<juce::PluginDescription>(
        jpluginwrapper_getdescriptionfromxmlfile(vst3(), file, name, uid));
}

int cached_count()
{
    juce::KnownPluginList list;
    pluginhost::read_cache(juce::File(plugintest::cache_path().string()), list);
    return list.getNumTypes();
}

class PluginCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugintest::installed_plugins();
        ASSERT_TRUE(vst3());
        fs::remove(plugintest::cache_path());
    }
};

TEST_F(PluginCache, AddingToAMissingFileMakesIt)
{
    jpluginwrapper_adddescriptiontoxmlfile(vst3(), description("One", "/p/one.vst3", 11));
    EXPECT_EQ(cached_count(), 1);
    jpluginwrapper_adddescriptiontoxmlfile(vst3(), description("Two", "/p/two.vst3", 22));
    EXPECT_EQ(cached_count(), 2);
    // No temporary file is left beside it (only the lock file stays).
    for (const auto &entry : fs::directory_iterator(plugintest::cache_path().parent_path()))
        if (entry.path().extension() != ".lock") {
            EXPECT_EQ(entry.path().string().find("VST3_Scanned_64.xml."), std::string::npos) << entry.path();
        }
}

TEST_F(PluginCache, LooksUpByIdThenFileThenName)
{
    jpluginwrapper_adddescriptiontoxmlfile(vst3(), description("Alpha", "/p/shell.vst3", 5));
    jpluginwrapper_adddescriptiontoxmlfile(vst3(), description("Beta", "/p/shell.vst3", -7));
    jpluginwrapper_adddescriptiontoxmlfile(vst3(), description("Gamma", "Gamma", 9));
    struct Case {
        const char *file;
        const char *name;
        long uid;
        const char *found;  // a name, or the file of whichever description is found
    } const cases[] = {
        {"/p/shell.vst3", "x", 5, "Alpha"},
        // A negative id matches through its 32-bit form.
        {"/p/shell.vst3", "x", -7, "Beta"},
        // An id that is not listed falls back to the file, then to the name.
        {"/p/shell.vst3", "x", 1234, "/p/shell.vst3"},
        {"/p/shell.vst3", "x", 0, "/p/shell.vst3"},
        {"/p/none.vst3", "Gamma", 0, "Gamma"},
        {"/p/none.vst3", "Delta", 0, nullptr},
    };
    for (const Case &c : cases) {
        auto d = lookup(c.file, c.name, c.uid);
        if (!c.found) {
            EXPECT_FALSE(d) << c.file << " " << c.uid;
            continue;
        }
        ASSERT_TRUE(d) << c.file << " " << c.uid;
        EXPECT_EQ(c.found[0] == '/' ? d->fileOrIdentifier : d->name, c.found) << c.file << " " << c.uid;
    }
    EXPECT_EQ(jpluginwrapper_createidentifierstring(vst3(), "/p/shell.vst3", -7),
              "-" + juce::String::toHexString(juce::String("/p/shell.vst3").hashCode()) + "-fffffff9");
}

TEST_F(PluginCache, ABrokenFileIsAnEmptyList)
{
    for (const char *text : {"<KNOWNPLUGINS><PLUGIN name=", "not xml at all", "<OTHER/>", ""}) {
        ruvtest::write_file(plugintest::cache_path(), text);
        EXPECT_FALSE(lookup("/p/shell.vst3", "Alpha", 0)) << text;
        EXPECT_EQ(cached_count(), 0) << text;
        // An update starts the list afresh.
        jpluginwrapper_adddescriptiontoxmlfile(vst3(), description("Alpha", "/p/shell.vst3", 5));
        EXPECT_EQ(cached_count(), 1) << text;
    }
}

TEST_F(PluginCache, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 8, kEach = 4;
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                juce::String name = "P" + juce::String(t) + "_" + juce::String(i);
                jpluginwrapper_adddescriptiontoxmlfile(
                    vst3(), description(name, "/p/" + name + ".vst3", t * 100 + i + 1));
            }
        });
    for (auto &w : writers) w.join();
    EXPECT_EQ(cached_count(), kWriters * kEach);
}

}  // namespace

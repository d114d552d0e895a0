// The key index of large dictionaries: many keys read from JSON text (with repeated
// keys among them) and then looked up, replaced and removed, against a plain model
// of what the dictionary must hold in which order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

struct Model {
    std::vector<std::string> order;
    std::map<std::string, long> values;
    void set(const std::string &key, long v)
    {
        if (!values.count(key)) order.push_back(key);
        values[key] = v;
    }
    void erase(const std::string &key)
    {
        values.erase(key);
        for (auto it = order.begin(); it != order.end(); ++it)
            if (*it == key) {
                order.erase(it);
                break;
            }
    }
};

void expect_matches(dictionary *d, const Model &m)
{
    ASSERT_EQ(dictionary_getentrycount(d), static_cast<atom_long>(m.order.size()));
    long count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(d, &count, &keys), RUV_ERR_NONE);
    ASSERT_EQ(count, static_cast<long>(m.order.size()));
    for (long i = 0; i < count; ++i) {
        ASSERT_EQ(std::string(keys[i]->name), m.order[static_cast<size_t>(i)]) << "position " << i;
        atom_long v = -1;
        ASSERT_EQ(dictionary_getlong(d, keys[i], &v), RUV_ERR_NONE) << keys[i]->name;
        EXPECT_EQ(v, m.values.at(keys[i]->name)) << keys[i]->name;
    }
    dictionary_freekeys(d, count, keys);
}

// A JSON object of n keys, every seventh one repeating an earlier key.
std::string document(long n, Model &m)
{
    std::string text = "{\n";
    for (long i = 0; i < n; ++i) {
        const std::string key = i % 7 == 6 ? "key" + std::to_string(i / 2) : "key" + std::to_string(i);
        text += (i ? ",\n\t\"" : "\t\"") + key + "\" : " + std::to_string(i);
        m.set(key, i);
    }
    return text + "\n}\n";
}

}  // namespace

TEST(DictionaryIndex, LargeObjectsReadLookUpReplaceAndRemove)
{
    for (long n : {3L, 4L, 5L, 60L, 700L, 12000L}) {
        SCOPED_TRACE("keys " + std::to_string(n));
        Model m;
        const std::string text = document(n, m);
        jsonreader *r = jsonreader_new();
        atom result{};
        ASSERT_EQ(jsonreader_parse(r, text.c_str(), &result), 0);
        object_free(r);
        ASSERT_EQ(result.type, atomtype_obj);
        auto *d = static_cast<dictionary *>(result.value.v_obj);
        expect_matches(d, m);

        // Every third key removed, every fifth replaced, new ones added: the index
        // must keep finding all that remain.
        for (long i = 0; i < n; i += 3) {
            const std::string key = "key" + std::to_string(i);
            if (!m.values.count(key)) continue;
            ASSERT_EQ(dictionary_deleteentry(d, gensym(key.c_str())), RUV_ERR_NONE) << key;
            m.erase(key);
        }
        for (long i = 0; i < n; i += 5) {
            const std::string key = "key" + std::to_string(i);
            ASSERT_EQ(dictionary_appendlong(d, gensym(key.c_str()), -i), RUV_ERR_NONE);
            m.set(key, -i);
        }
        for (long i = 0; i < n / 2; ++i) {
            const std::string key = "extra" + std::to_string(i);
            ASSERT_EQ(dictionary_appendlong(d, gensym(key.c_str()), i), RUV_ERR_NONE);
            m.set(key, i);
        }
        expect_matches(d, m);
        EXPECT_EQ(dictionary_hasentry(d, gensym("key-none")), 0);
        object_free(d);
    }
}

// A patcher without a window for the tests of box classes, and boxes made in it from
// their saved keys as a document's boxes are made.
#pragma once

#include "builtins_support.h"
#include "ruv/dictionary.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"

namespace builtins_test {

class BoxesInPatcher : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        jnewobj_initclass();
        patcher_ = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
    }
    void TearDown() override
    {
        if (patcher_) object_free(patcher_);
        patcher_ = nullptr;
        BuiltinsTest::TearDown();
    }
    // A box made as a document's box is, from its saved keys; null when none is made.
    object *made(dictionary *box)
    {
        dictionary *entry = dictionary_new();
        dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<object *>(box));
        atom a, result{};
        atom_setobj(&a, entry);
        const long err = jpatcher_newobject(patcher_, nullptr, 1, &a, &result);
        object_free(entry);
        return err ? nullptr : static_cast<object *>(atom_getobj(&result));
    }

    jpatcher *patcher_ = nullptr;
};

}  // namespace builtins_test

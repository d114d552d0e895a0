// Shared by the tests of the expression language and its boxes: a stand-in for the
// table bundle ("tabledata" objects holding 64-bit elements, bound to a name, whose
// "modified" notifications are counted).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "builtins_support.h"
#include "ruv/object.h"
#include "ruv/registry.h"

namespace builtins_test {

// The stand-in for a table bundle: "tabledata" objects hold 64-bit elements and
// answer the two questions of table access; each "modified" notification is counted.
struct TableData {
    object ob;
    int64_t *elements;
    long size;
};

inline ruvclass *tabledata_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("tabledata", nullptr, nullptr, sizeof(TableData), nullptr, 0);
        class_addmethod(r, as_method(+[](TableData *x, void **handle) { *handle = &x->elements; }),
                        "gettabhandle", atomtype_cant, 0);
        class_addmethod(r, as_method(+[](TableData *x, long *size) { *size = x->size; }), "getsize",
                        atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

struct TableClient {
    object ob;
    long modified;
};

inline ruvclass *client_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("expr_test_table_client", nullptr, nullptr, sizeof(TableClient), nullptr, 0);
        class_addmethod(r, as_method(+[](TableClient *x, symbol *, symbol *msg, void *, void *) {
                            if (msg == gensym("modified")) ++x->modified;
                        }),
                        "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

// A table bound to its name while it lives.
class Table {
public:
    Table(const char *name, std::vector<int64_t> values) : name_(gensym(name)), values_(std::move(values))
    {
        x_ = static_cast<TableData *>(object_alloc(tabledata_class()));
        x_->elements = values_.data();
        x_->size = static_cast<long>(values_.size());
        name_->thing = x_;
        client_ = static_cast<TableClient *>(object_alloc(client_class()));
        object_attach_byptr_register(client_, x_, gensym("expr_test_tables"));
    }
    ~Table()
    {
        object_detach_byptr(client_, x_);
        name_->thing = nullptr;
        object_free(x_);
        object_free(client_);
    }
    const std::vector<int64_t> &values() const { return values_; }
    long modified() const { return client_->modified; }

private:
    symbol *name_;
    std::vector<int64_t> values_;
    TableData *x_ = nullptr;
    TableClient *client_ = nullptr;
};

}  // namespace builtins_test

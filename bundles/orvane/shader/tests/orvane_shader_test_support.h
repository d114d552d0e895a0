// What the shader tests share: a shader made and freed with the test, atoms from
// values, console texts containing a word, and a file written into a private folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/symbol.h"
#include "tzl_glshader.h"

namespace shadertest {

inline atom sym(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

inline atom num(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}

// A shader of its own, freed with the test.
struct Shader {
    tzl_gl_shader *x;
    Shader() : x(tzl_gl_shader_new(nullptr)) {}
    ~Shader()
    {
        if (x) tzl_gl_shader_free(x);
    }
    Shader(const Shader &) = delete;
    Shader &operator=(const Shader &) = delete;
    long param(std::vector<atom> args)
    {
        return tzl_gl_shader_setparam(x, nullptr, (long)args.size(), args.data());
    }
    long read(const std::string &text) { return tzl_gl_shader_read_buffer(x, text.c_str()); }
    tzl_gl_shader_param *get(const char *name) { return tzl_gl_shader_getshaderparam(x, gensym(name)); }
};

inline std::vector<float> floats(const tzl_gl_shader_param *p)
{
    return p && p->float_values ? std::vector<float>(p->float_values, p->float_values + p->float_count)
                                : std::vector<float>{};
}

inline bool has(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

inline long countOf(const std::vector<std::string> &texts, const std::string &text)
{
    return std::count(texts.begin(), texts.end(), text);
}

// A private folder with files written into it, removed with the test.
struct Folder {
    std::filesystem::path dir;
    Folder()
    {
        char name[] = "/tmp/orvane_shader_XXXXXX";
        dir = mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    std::string write(const std::string &name, const std::string &text) const
    {
        const auto p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
};

}  // namespace shadertest

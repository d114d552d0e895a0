// Tests of the exported kernel API: libruv's dynamic symbol table (read from the ELF
// file itself) holds every function and variable the kernel headers declare RUV_API,
// by its C name, and none of the kernel's internal helpers: neither the functions the
// headers declare without RUV_API nor anything in the kernel's C++ namespaces. And the
// hand-over to the outside framework gives it exactly the kernel's own functions.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/defer.h"
#include "ruv/loader.h"
#include "ruv/symbol.h"
#include "test_files.h"

#ifndef RUV_FIXTURES_DIR
#error "RUV_FIXTURES_DIR must name kernel/tests/fixtures"
#endif

namespace fs = std::filesystem;

namespace {

std::string libruv_file()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&gensym), &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

// Names of the symbols the shared object defines in its dynamic symbol table.
std::set<std::string> defined_dynamic_symbols(const std::string &file)
{
    // The library with its debug information is large: map it rather than copy it.
    std::set<std::string> names;
    struct Mapping {
        const char *data = nullptr;
        size_t length = 0;
        size_t size() const { return length; }
        ~Mapping()
        {
            if (data) munmap(const_cast<char *>(data), length);
        }
    } bytes;
    {
        int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return names;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void *p = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                bytes.data = static_cast<const char *>(p);
                bytes.length = (size_t)st.st_size;
            }
        }
        close(fd);
    }
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr eh;
    memcpy(&eh, bytes.data, sizeof eh);
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
    if (eh.e_shoff + (size_t)eh.e_shnum * sizeof(Elf64_Shdr) > bytes.size()) return names;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    memcpy(sections.data(), bytes.data + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr &sh : sections) {
        if (sh.sh_type != SHT_DYNSYM || sh.sh_link >= sections.size()) continue;
        const Elf64_Shdr &strtab = sections[sh.sh_link];
        size_t count = sh.sh_size / sizeof(Elf64_Sym);
        for (size_t i = 0; i < count; i++) {
            Elf64_Sym sym;
            memcpy(&sym, bytes.data + sh.sh_offset + i * sizeof(Elf64_Sym), sizeof sym);
            if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strtab.sh_size) continue;
            unsigned bind = ELF64_ST_BIND(sym.st_info);
            if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
            names.insert(bytes.data + strtab.sh_offset + sym.st_name);
        }
    }
    return names;
}

struct HeaderNames {
    std::set<std::string> exported;  // declared RUV_API
    std::set<std::string> internal;  // functions declared without it
};

// The header's code without comments and preprocessor lines (macros hold no
// declarations to check, and their bodies would look like some).
std::string plain_code(const std::string &text)
{
    std::string out;
    size_t i = 0, n = text.size();
    bool line_start = true;
    while (i < n) {
        char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') i++;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            out += ' ';
            continue;
        }
        if (line_start && c == '#') {
            while (i < n && !(text[i] == '\n' && text[i - 1] != '\\')) i++;
            continue;
        }
        if (c == '\n')
            line_start = true;
        else if (c != ' ' && c != '\t')
            line_start = false;
        out += (c == '\n' || c == '\t') ? ' ' : c;
        i++;
    }
    return out;
}

bool ident_char(char c)
{
    return isalnum((unsigned char)c) || c == '_';
}

// The identifier that ends just before `end` (spaces before it skipped).
std::string ident_before(const std::string &s, size_t end)
{
    while (end > 0 && s[end - 1] == ' ') end--;
    size_t start = end;
    while (start > 0 && ident_char(s[start - 1])) start--;
    return s.substr(start, end - start);
}

// Declarations of the kernel's public headers, one statement at a time.
HeaderNames header_names()
{
    HeaderNames out;
    fs::path include = fs::path(RUV_FIXTURES_DIR).parent_path().parent_path() / "include" / "ruv";
    for (const auto &entry : fs::directory_iterator(include)) {
        if (entry.path().extension() != ".h") continue;
        std::string code = plain_code(ruvtest::read_file(entry.path()));
        std::string statement;
        for (char c : code) {
            // Bodies (of inline functions, records, extern "C" blocks) end a statement.
            if (c == '{' || c == '}') {
                statement.clear();
                continue;
            }
            if (c != ';') {
                statement += c;
                continue;
            }
            std::string s = statement;
            statement.clear();
            bool api = s.find("RUV_API") != std::string::npos;
            if (s.find("typedef") != std::string::npos) continue;
            size_t paren = s.find('(');
            if (paren != std::string::npos) {
                // Pointers to functions ("(*name)") declare no function.
                size_t after = s.find_first_not_of(' ', paren + 1);
                if (after != std::string::npos && s[after] == '*') continue;
                std::string name = ident_before(s, paren);
                if (name.empty() || name == "extern") continue;
                (api ? out.exported : out.internal).insert(name);
            } else if (api && s.find("extern") != std::string::npos) {
                size_t end = s.find_last_not_of(' ');
                if (end == std::string::npos) continue;
                if (s[end] == ']') end = s.rfind('[', end);
                std::string name =
                    ident_before(s, end == std::string::npos ? 0 : end + (s[end] == '[' ? 0 : 1));
                if (!name.empty()) out.exported.insert(name);
            }
        }
    }
    return out;
}

std::string join(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// True for a mangled name whose outermost namespace is "ruv" or "ruv_...", or that
// lies in a file-local namespace.
bool in_kernel_namespace(const std::string &name)
{
    if (name.rfind("_Z", 0) != 0) return false;
    if (name.find("_GLOBAL__N_") != std::string::npos) return true;
    size_t i = 2;
    if (i < name.size() && (name[i] == 'N' || name[i] == 'Z')) i++;
    while (i < name.size() && (name[i] == 'K' || name[i] == 'V' || name[i] == 'r')) i++;
    size_t length = 0, digits = i;
    while (i < name.size() && isdigit((unsigned char)name[i]))
        length = length * 10 + (size_t)(name[i++] - '0');
    if (i == digits || i + length > name.size()) return false;
    std::string first = name.substr(i, length);
    return first == "ruv" || first.rfind("ruv_", 0) == 0;
}

class ExportedApi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        symbols_ = new std::set<std::string>(defined_dynamic_symbols(libruv_file()));
        headers_ = new HeaderNames(header_names());
    }
    static void TearDownTestSuite()
    {
        delete symbols_;
        delete headers_;
        symbols_ = nullptr;
        headers_ = nullptr;
    }

    static std::set<std::string> *symbols_;
    static HeaderNames *headers_;
};
std::set<std::string> *ExportedApi::symbols_ = nullptr;
HeaderNames *ExportedApi::headers_ = nullptr;

TEST_F(ExportedApi, EveryKernelFunctionIsExportedByItsCName)
{
    ASSERT_FALSE(symbols_->empty()) << libruv_file();
    // The reader finds what it should: a sample of names from several families.
    for (const char *name : {"gensym", "object_new", "linklist_append", "hashtab_store", "dictionary_new",
                             "path_topathname", "external_load", "dropload", "xpcoll_open",
                             "common_symbols_gettable", "_common_symbols", "g_ruv_memislow"})
        ASSERT_TRUE(headers_->exported.count(name)) << "header parse missed " << name;
    std::vector<std::string> missing;
    for (const std::string &name : headers_->exported)
        if (!symbols_->count(name)) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "declared RUV_API but not exported: " << join(missing);
    // Functions of the upper layers that callers reach by their C names.
    for (const char *name : {"jbox_is_selected_in_view", "patcherview_canvas_to_screen",
                             "patcherview_screen_to_canvas", "patcherview_get_patcher"})
        EXPECT_TRUE(symbols_->count(name)) << name << " is not exported by its C name";
}

TEST_F(ExportedApi, InternalHelpersAreNotExported)
{
    ASSERT_TRUE(headers_->internal.count("memoryheap_new")) << "header parse missed a helper";
    std::vector<std::string> leaked;
    for (const std::string &name : headers_->internal)
        if (symbols_->count(name) && !headers_->exported.count(name)) leaked.push_back(name);
    EXPECT_TRUE(leaked.empty()) << "internal helpers exported: " << join(leaked);

    // Nothing of the kernel's own C++ namespaces (ruv::..., ruv_...::, file-local ones).
    std::vector<std::string> cxx;
    for (const std::string &name : *symbols_)
        if (in_kernel_namespace(name)) cxx.push_back(name);
    EXPECT_TRUE(cxx.empty()) << "C++ helpers of the kernel exported: " << join(cxx);
}

// The stand-in framework's queries, when it was loaded at start-up.
struct StubFramework {
    void *handle = nullptr;
    void *(*received)(const char *) = nullptr;
    long (*count)() = nullptr;
    void (*reset)() = nullptr;
    std::string file;

    StubFramework()
    {
        file = fs::path(libruv_file()).parent_path() / "frameworks" / "libRuvAPI.so";
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return;
        received = reinterpret_cast<void *(*)(const char *)>(dlsym(handle, "ruvapi_stub_received"));
        count = reinterpret_cast<long (*)()>(dlsym(handle, "ruvapi_stub_count"));
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "ruvapi_stub_reset"));
    }
    ~StubFramework()
    {
        if (handle) dlclose(handle);
    }
};

// Every function the framework takes, with what libruv exports under that name (null
// for functions of layers not built yet, which must then not be handed).
const char *const kFrameworkFunctions[] = {
    "spawn_new",           "spawn_kill",       "sched_idledequeue", "getbytes16",
    "freebytes16",         "asyncfile_create", "bitwrap_interp",    "bitwrap_filter_default",
    "bitwrap_wrap_gworld", "soundfile_info",   "sndfile_info",      "sndfile_writeheader",
};

void expect_handed_exactly_the_kernel_functions(const StubFramework &stub)
{
    void *kernel = dlopen(libruv_file().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(kernel, nullptr);
    long expected = 0;
    for (const char *name : kFrameworkFunctions) {
        void *own = dlsym(kernel, name);
        if (own) expected++;
        EXPECT_EQ(stub.received(name), own) << name;
    }
    EXPECT_EQ(stub.count(), expected);
    dlclose(kernel);
}

TEST(OutsideFramework, StartUpHandsTheKernelFunctionsToTheFramework)
{
    StubFramework stub;
    ASSERT_NE(stub.handle, nullptr) << "the start-up did not load " << stub.file;
    ASSERT_TRUE(stub.received && stub.count && stub.reset);
    EXPECT_EQ(stub.received("spawn_new"), reinterpret_cast<void *>(&spawn_new));
    EXPECT_EQ(stub.received("getbytes16"), reinterpret_cast<void *>(&getbytes16));
    expect_handed_exactly_the_kernel_functions(stub);
}

TEST(OutsideFramework, AMissingFrameworkIsSkippedSilentlyAndBindingAgainHandsEverything)
{
    StubFramework stub;
    ASSERT_NE(stub.handle, nullptr) << stub.file;
    {
        ConsoleCapture capture;
        EXPECT_EQ(machoglue_bind("/nonexistent-ruv-frameworks/libRuvAPI.so"), -1);
        EXPECT_EQ(machoglue_bind(""), -1);
        EXPECT_TRUE(capture.texts().empty());
    }
    stub.reset();
    long handed = machoglue_bind(stub.file.c_str());
    EXPECT_GE(handed, 5);
    EXPECT_EQ(handed, stub.count());
    expect_handed_exactly_the_kernel_functions(stub);
}

TEST(Version, NumberPacksTheVersionString)
{
    struct Case {
        const char *text;
        long number;
    };
    const Case cases[] = {
        {"8.0.3", 2051}, {"1.2.3", 0x123}, {"15.15.15", 0xfff}, {"8.16.0", -1}, {"8.0", -1},
        {"8.0.3x", -1},  {"", -1},         {"-1.0.0", -1},
    };
    for (const Case &c : cases) EXPECT_EQ(ruvversion_fromstring(c.text), c.number) << c.text;
    EXPECT_EQ(ruvversion_fromstring(nullptr), -1);
    EXPECT_EQ(get_ruvversion(), ruvversion_fromstring(RUV_VERSION_STRING));
    EXPECT_EQ(ruvversion(), get_ruvversion());
}

}  // namespace

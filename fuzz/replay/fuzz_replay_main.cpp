// The main of a fuzz target built into the ordinary test tree: it runs the target once
// over every file of the corpus folders (or files) it is given, in name order, so that
// each target is compiled and its seeds are checked on every test run without clang.
// Each input is handed over in a buffer of its own exact size, so that the sanitizers
// see a read past its end; a sanitizer report or a leak at exit fails the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Not every target has one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool read_file(const std::filesystem::path &file, std::vector<char> *out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Every regular file under the arguments, folders walked in full and sorted by name.
bool collect_inputs(int argc, char **argv, std::vector<std::filesystem::path> *inputs)
{
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(given, ec)) {
            inputs->push_back(given);
            continue;
        }
        if (!std::filesystem::is_directory(given, ec)) {
            std::fprintf(stderr, "fuzz replay: no such file or folder: %s\n", argv[i]);
            return false;
        }
        std::vector<std::filesystem::path> found;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(given, ec))
            if (entry.is_regular_file()) found.push_back(entry.path());
        if (ec) {
            std::fprintf(stderr, "fuzz replay: cannot read %s: %s\n", argv[i], ec.message().c_str());
            return false;
        }
        std::sort(found.begin(), found.end());
        inputs->insert(inputs->end(), found.begin(), found.end());
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> inputs;
    if (!collect_inputs(argc, argv, &inputs)) return 2;
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz replay: no input given (usage: %s FOLDER_OR_FILE...)\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    for (const auto &file : inputs) {
        std::vector<char> bytes;
        if (!read_file(file, &bytes)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", file.c_str());
            return 2;
        }
        std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        // A buffer of exactly the input's size: one byte past it is outside the block.
        auto *data = static_cast<uint8_t *>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data);
        LLVMFuzzerTestOneInput(data, bytes.size());
        std::free(data);
    }
    std::printf("%zu inputs run\n", inputs.size());
    return 0;
}

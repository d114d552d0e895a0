// Byte-by-byte builders for the sound and MIDI files the media tests read, a scratch
// folder per test, and soxi's report of a written sound file.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

extern char **environ;

namespace mediatest {

struct Bytes {
    std::string s;
    Bytes &id(const char *four)
    {
        s.append(four, 4);
        return *this;
    }
    Bytes &be32(uint32_t v)
    {
        for (int k = 3; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xff));
        return *this;
    }
    Bytes &be16(uint32_t v)
    {
        s.push_back(char((v >> 8) & 0xff));
        s.push_back(char(v & 0xff));
        return *this;
    }
    Bytes &le32(uint32_t v)
    {
        for (int k = 0; k < 4; ++k) s.push_back(char((v >> (8 * k)) & 0xff));
        return *this;
    }
    Bytes &le16(uint32_t v)
    {
        s.push_back(char(v & 0xff));
        s.push_back(char((v >> 8) & 0xff));
        return *this;
    }
    Bytes &u8(uint32_t v)
    {
        s.push_back(char(v & 0xff));
        return *this;
    }
    Bytes &zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    Bytes &raw(const std::string &more)
    {
        s += more;
        return *this;
    }
    // The 80-bit extended form of 44,100 (and of 48,000).
    Bytes &rate44100() { return be16(0x400E).be32(0xAC440000).be32(0); }
    Bytes &rate48000() { return be16(0x400E).be32(0xBB800000).be32(0); }
    size_t size() const { return s.size(); }
};

// An instrument chunk: base note 60, detune -3, notes 36 to 96, velocities 1 to 127,
// gain -6, sustain loop (1, 2, 3) and release loop (release_mode, 4, 5).
inline std::string inst_chunk(uint32_t release_mode)
{
    Bytes b;
    b.id("INST").be32(20);
    for (uint32_t v : {60u, 0xFDu, 36u, 96u, 1u, 127u}) b.u8(v);
    for (uint32_t v : {0xFFFAu, 1u, 2u, 3u, release_mode, 4u, 5u}) b.be16(v);
    return b.s;
}

// A marker chunk of two markers: id 1 at frame 100 named "a" (7 + 1 bytes, even) and
// id 2 at frame 2000 named "bc" (padded to even).
inline std::string mark_chunk()
{
    Bytes body;
    body.be16(2).be16(1).be32(100).u8(1).raw("a").be16(2).be32(2000).u8(2).raw("bc").u8(0);
    return Bytes().id("MARK").be32(uint32_t(body.size())).raw(body.s).s;
}

// A folder of its own for one test, removed with it.
struct Scratch {
    std::filesystem::path dir = ruvtest::scratch_folder("ruv-media");
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string file(const std::string &name, const std::string &bytes) const
    {
        ruvtest::write_file(dir / name, bytes);
        return (dir / name).string();
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
};

// What `soxi -<flag> file` prints (its first line), "" when it fails.
inline std::string soxi(const char *flag, const std::string &file)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    std::string f = flag;
    std::vector<char *> argv = {const_cast<char *>("soxi"), f.data(), const_cast<char *>(file.c_str()),
                                nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "soxi", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipefd[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    close(pipefd[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    size_t nl = out.find('\n');
    return nl == std::string::npos ? out : out.substr(0, nl);
}

}  // namespace mediatest

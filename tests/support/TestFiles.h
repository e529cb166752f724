// SPDX-License-Identifier: MIT
// Test support: a temporary folder on the real file system, and byte strings built from
// readable pieces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace mirelvo::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of a file in the folder, as the readers take it.
    std::string File(std::string_view name) const;
    // Writes a file with the given bytes and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // Writes a sparse file of `size` bytes that begins with `head` and ends with `tail`; the
    // rest reads as zeros and takes no disk space.
    std::string WriteSparse(std::string_view name, std::uintmax_t size, std::string_view head,
                            std::string_view tail) const;

private:
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// Everything under a folder by path relative to it: a file with its bytes, a folder with "/".
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

// Bytes from a list of byte values: Bytes({0xFF, 0xFB, 0x90, 0x00}).
std::string Bytes(std::initializer_list<int> values);
// `count` copies of one byte.
std::string Fill(std::size_t count, char byte = '\0');
// Big-endian numbers.
std::string BigEndian32(std::uint32_t value);
std::string BigEndian24(std::uint32_t value);
// A syncsafe 32-bit number: four bytes of seven bits, most significant first.
std::string Syncsafe32(std::uint32_t value);

// Runs a shell command line; true when it exits with status 0. Its output goes to the test log.
bool Run(const std::string& commandLine);
// Quotes one argument for the shell.
std::string ShellQuote(std::string_view text);
// True when a program of that name is on PATH.
bool HaveProgram(const std::string& name);

// What a run of mirelvo-cli wrote to standard output, and its exit status (-1 when it did not
// exit normally).
struct CliResult {
    std::string out;
    int status = -1;
};

// Runs mirelvo-cli (the program named by MIRELVO_CLI) with the already quoted arguments through
// the shell; standard error goes to the test log unless the arguments redirect it.
CliResult RunCli(const std::string& arguments);

} // namespace mirelvo::test

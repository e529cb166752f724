// SPDX-License-Identifier: MIT
// Test support: temporary folders, files and byte strings.
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace mirelvo::test {

// create_directory returns false when the name already exists, so a clash only costs another
// random name. After 100 clashes the constructor throws.
TempDir::TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("mirelvo-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// This uses the error_code overload so the destructor never throws; a folder that cannot be
// removed is simply left behind.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
    return (path_ / name).string();
}

// Truncation replaces any earlier file of that name. The stream check after the write catches a
// failed open as well as a failed write.
std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

// The head is written first, then resize_file pads the file with zeros up to `size`. Then the tail
// is written at size - tail.size(), which needs tail.size() <= size; a head that reaches past that
// point is overwritten by the tail.
std::string TempDir::WriteSparse(std::string_view name, std::uintmax_t size, std::string_view head,
                                 std::string_view tail) const {
    const std::string path = Write(name, head);
    std::filesystem::resize_file(path, size);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(size - tail.size()));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

// The open is not checked, and a stream that failed to open yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The map keeps relative paths sorted, so two trees compare equal regardless of the order the
// directory walk took.
std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        tree[relative] = entry.is_directory() ? "/" : ReadAll(entry.path().string());
    }
    return tree;
}

// Each value becomes one char, so values 0 to 255 give exactly one byte each.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    bytes.reserve(values.size());
    for (const int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string Fill(std::size_t count, char byte) {
    return std::string(count, byte);
}

// 0x01020304 gives the bytes 01 02 03 04.
std::string BigEndian32(std::uint32_t value) {
    return Bytes({static_cast<int>(value >> 24 & 0xFF), static_cast<int>(value >> 16 & 0xFF),
                  static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)});
}

std::string BigEndian24(std::uint32_t value) {
    return Bytes({static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                  static_cast<int>(value & 0xFF)});
}

// Each byte keeps seven bits, and bits above the 28th are dropped. 200 gives 00 00 01 48.
std::string Syncsafe32(std::uint32_t value) {
    return Bytes({static_cast<int>(value >> 21 & 0x7F), static_cast<int>(value >> 14 & 0x7F),
                  static_cast<int>(value >> 7 & 0x7F), static_cast<int>(value & 0x7F)});
}

// std::system returns the shell's wait status, which is 0 only on a normal exit with status 0.
bool Run(const std::string& commandLine) {
    return std::system(commandLine.c_str()) == 0;
}

// Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// command -v is built into the shell, so the lookup needs no other program.
bool HaveProgram(const std::string& name) {
    return Run("command -v " + ShellQuote(name) + " >/dev/null 2>&1");
}

// Only the program path is quoted here; `arguments` reach the shell as given.
CliResult RunCli(const std::string& arguments) {
    const char* cli = std::getenv("MIRELVO_CLI");
    if (cli == nullptr) {
        ADD_FAILURE() << "MIRELVO_CLI is not set";
        return {};
    }
    const std::string command = ShellQuote(cli) + " " + arguments;
    // popen captures standard output only; standard error goes wherever the shell sends it.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    CliResult result;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.out.append(buffer, count);
    }
    // pclose returns the wait status, so a run killed by a signal ends with status -1.
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

} // namespace mirelvo::test

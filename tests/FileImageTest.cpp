// SPDX-License-Identifier: MIT
// Byte sources: a file image serves the bytes that plain reads of the file give, with few reads
// of the file, and survives a file that changes under it.
#include "platform/FileImage.h"
#include "platform/BinaryFile.h"
#include "platform/ByteSource.h"
#include "platform/FileSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/TestFiles.h"

namespace mirelvo::platform {
namespace {

using test::TempDir;

constexpr std::int32_t kWindow = FileImage::kWindowSize;

std::string Pattern(std::size_t size, int seed = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 256 + static_cast<std::size_t>(seed));
    }
    return bytes;
}

std::span<const unsigned char> View(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

struct Read {
    std::int32_t offset;
    std::int32_t count;
};

// Reads from each source and compares what arrives; the memory source is the reference.
void ExpectSameReads(ByteSource& reference, ByteSource& tested, const std::vector<Read>& reads) {
    for (const Read& read : reads) {
        SCOPED_TRACE(testing::Message() << read.offset << "+" << read.count);
        std::string a(static_cast<std::size_t>(std::max(read.count, 0)), 'a');
        std::string b(a.size(), 'b');
        const std::int32_t got = reference.ReadAt(read.offset, a.data(), read.count);
        ASSERT_EQ(tested.ReadAt(read.offset, b.data(), read.count), got);
        if (got > 0) {
            EXPECT_EQ(a.substr(0, static_cast<std::size_t>(got)),
                      b.substr(0, static_cast<std::size_t>(got)));
        }
    }
}

TEST(ByteSources, DeliverTheSameBytesAsMemory) {
    TempDir dir;
    const std::int32_t size = 5 * kWindow + 123;
    const std::string bytes = Pattern(static_cast<std::size_t>(size));
    const std::string path = dir.Write("a.bin", bytes);
    // Heads, tails, window edges, overlaps, reads larger than a window, past the end, and bad
    // arguments.
    const std::vector<Read> reads = {
        {0, 10},
        {10, 500},
        {kWindow - 2, 3}, // one byte past the first window
        {kWindow - 5, 10},
        {kWindow, 3458},
        {size - 128, 128},
        {size - 3586, 3458},
        {size - 1, 5},
        {size, 1},
        {size + 100, 10},
        {100, 2 * kWindow},
        {3 * kWindow, kWindow},
        {2 * kWindow - 1, kWindow + 1},
        {0, 0},
        {-1, 10},
        {5, -1},
        {kWindow / 2, 20},
        {0, size},
        {1, size},
        {0x7FFFFFF0, 100},
    };
    MemorySource memory(View(bytes));
    FileSource file;
    ASSERT_TRUE(file.Open(path));
    FileImage image;
    ASSERT_TRUE(image.Open(path));
    ExpectSameReads(memory, file, reads);
    ExpectSameReads(memory, image, reads);
    // Again, now partly from the windows that the first round left.
    ExpectSameReads(memory, image, reads);
}

TEST(ByteSources, NoSourceReadsWhenNotOpen) {
    TempDir dir;
    FileImage image;
    FileSource file;
    char byte = 0;
    EXPECT_FALSE(image.IsOpen());
    EXPECT_EQ(image.ReadAt(0, &byte, 1), -1);
    EXPECT_EQ(file.ReadAt(0, &byte, 1), -1);
    ASSERT_EQ(::mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);
    for (const std::string& path :
         {dir.File("missing.mp3"), dir.Path().string(), dir.File("fifo.mp3")}) {
        EXPECT_FALSE(image.Open(path)) << path;
        EXPECT_FALSE(image.IsOpen());
        EXPECT_EQ(image.Size(), 0);
        BinaryFile reader;
        EXPECT_FALSE(reader.Open(image)); // a reader sees a file that does not open
    }
}

TEST(FileImage, ReadsTheHeadAndTheTailOnceForEveryReader) {
    TempDir dir;
    const std::string bytes = Pattern(1000000);
    FileImage image;
    ASSERT_TRUE(image.Open(dir.Write("a.mp3", bytes)));
    char buffer[4000];
    // What the readers of one lookup ask for: the ID3v2 header and frames, the ID3v1 tag, the
    // first audio block and the encoder block, and then the same again.
    for (int round = 0; round < 3; ++round) {
        for (const Read& read : {Read{0, 10}, Read{10, 10}, Read{20, 500}, Read{999872, 128},
                                 Read{4096, 3458}, Read{1000000 - 3586, 3458}}) {
            ASSERT_EQ(image.ReadAt(read.offset, buffer, read.count), read.count);
            ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(read.count)),
                      bytes.substr(static_cast<std::size_t>(read.offset),
                                   static_cast<std::size_t>(read.count)));
        }
        EXPECT_EQ(image.Fetches(), 2);
        EXPECT_EQ(image.BytesFetched(), 2 * kWindow);
    }
    // A file smaller than a window is read whole, once.
    ASSERT_TRUE(image.Open(dir.Write("small.mp3", bytes.substr(0, 5000))));
    ASSERT_EQ(image.ReadAt(4872, buffer, 128), 128);
    ASSERT_EQ(image.ReadAt(0, buffer, 10), 10);
    ASSERT_EQ(image.ReadAt(10, buffer, 3458), 3458);
    EXPECT_EQ(image.Fetches(), 1);
    EXPECT_EQ(image.BytesFetched(), 5000);
}

TEST(FileImage, ForgetsTheBytesOfTheFileBefore) {
    TempDir dir;
    const std::string first = Pattern(50000, 1);
    const std::string second = Pattern(50000, 2);
    FileImage image;
    char a[100];
    char b[100];
    ASSERT_TRUE(image.Open(dir.Write("1.mp3", first)));
    ASSERT_EQ(image.ReadAt(0, a, 100), 100);
    ASSERT_TRUE(image.Open(dir.Write("2.mp3", second)));
    ASSERT_EQ(image.ReadAt(0, b, 100), 100);
    EXPECT_EQ(std::string(b, 100), second.substr(0, 100));
    ASSERT_TRUE(image.Close());
    EXPECT_EQ(image.ReadAt(0, b, 100), -1);
}

TEST(FileImage, KeepsTheWindowsUsedLast) {
    TempDir dir;
    const std::string bytes = Pattern(20 * static_cast<std::size_t>(kWindow));
    FileImage image;
    ASSERT_TRUE(image.Open(dir.Write("a.mp3", bytes)));
    char byte = 0;
    // Five distinct windows: the fifth takes the place of the first.
    for (std::int32_t w = 0; w < 5; ++w) {
        ASSERT_EQ(image.ReadAt(w * 2 * kWindow, &byte, 1), 1);
    }
    EXPECT_EQ(image.Fetches(), 5);
    ASSERT_EQ(image.ReadAt(4 * kWindow + 1, &byte, 1), 1); // kept
    EXPECT_EQ(image.Fetches(), 5);
    ASSERT_EQ(image.ReadAt(1, &byte, 1), 1); // evicted
    EXPECT_EQ(image.Fetches(), 6);
    EXPECT_EQ(byte, bytes[1]);
}

// A file that changes while it is open gives any bytes, but never more than the length taken at
// opening and never from outside a window.
TEST(FileImage, SurvivesAFileThatShrinksOrGrows) {
    TempDir dir;
    const std::int32_t size = 10 * kWindow;
    const std::string bytes = Pattern(static_cast<std::size_t>(size));
    const std::string path = dir.Write("a.mp3", bytes);
    std::vector<char> buffer(static_cast<std::size_t>(2 * kWindow));
    const std::vector<Read> reads = {{0, 10},          {size - 128, 128}, {kWindow - 1, 3458},
                                     {size / 2, 3458}, {0, 2 * kWindow},  {size - 1, 10}};
    for (const std::uintmax_t changed : {std::uintmax_t{0}, std::uintmax_t{100},
                                         std::uintmax_t(size) / 2, std::uintmax_t(size) * 3}) {
        SCOPED_TRACE(changed);
        dir.Write("a.mp3", bytes);
        FileImage image;
        ASSERT_TRUE(image.Open(path));
        ASSERT_EQ(image.ReadAt(0, buffer.data(), 10), 10);
        std::filesystem::resize_file(path, changed);
        for (const Read& read : reads) {
            const std::int32_t got = image.ReadAt(read.offset, buffer.data(), read.count);
            EXPECT_LE(got, read.count);
            EXPECT_LE(std::int64_t{read.offset} + std::max(got, 0), std::int64_t{size});
        }
        // At most a window and a direct read for each read asked for.
        EXPECT_LE(image.BytesFetched(),
                  static_cast<std::int64_t>(reads.size() + 1) * (kWindow + 2 * kWindow));
    }
}

TEST(BinaryFile, ReadsThroughASourceThatStaysOpen) {
    const std::string bytes = Pattern(3000);
    MemorySource memory(View(bytes));
    BinaryFile file(BinaryFile::ReadAhead::On);
    ASSERT_TRUE(file.Open(memory));
    EXPECT_EQ(file.Size(), 3000);
    char buffer[20];
    ASSERT_TRUE(file.Seek(2990));
    EXPECT_EQ(file.ReadSome(buffer, 20), 10);
    EXPECT_EQ(std::string(buffer, 10), bytes.substr(2990));
    EXPECT_EQ(file.BytesFetched(), 10); // no read-ahead: the source keeps its bytes itself
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(memory.ReadAt(0, buffer, 4), 4);
}

} // namespace
} // namespace mirelvo::platform

// SPDX-License-Identifier: MIT
// Platform layer: binary file reading on a real file system, and the code page.
#include "platform/BinaryFile.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "support/TestFiles.h"

namespace mirelvo::platform {
namespace {

using namespace std::string_literals;
using test::TempDir;

// Builds a test file of `size` bytes in which nearby offsets hold different values, so a read from
// a wrong position shows up as a mismatch.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // With i * 7 alone the bytes would repeat every 256 positions, since 7 * 256 is a multiple
        // of 256. Adding i / 256 shifts each round of 256 by one. Only the low byte is kept, so i
        // = 300 gives 2100 + 1 = 2101, stored as 53.
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    }
    return bytes;
}

// A symlink to a regular file opens. A missing path, a directory, an empty path and a FIFO are all
// refused.
TEST(BinaryFile, OpensOnlyExistingRegularFiles) {
    TempDir dir;
    const std::string file = dir.Write("a.mp3", "abc");
    std::filesystem::create_symlink(file, dir.Path() / "link.mp3");
    // mkfifo makes a named pipe that only the owner may read and write. Opening a pipe for reading
    // waits for a writer, so an open that did not check the file type first would hang here.
    ASSERT_EQ(::mkfifo(dir.File("fifo.mp3").c_str(), 0600), 0);

    BinaryFile reader;
    // One reader is reused throughout. Opening the link below succeeds without a Close in between,
    // so Open also works on a reader that is already open.
    EXPECT_TRUE(reader.Open(file));
    EXPECT_EQ(reader.Size(), 3);
    EXPECT_TRUE(reader.Open(dir.File("link.mp3")));
    for (const std::string& path : {dir.File("missing.mp3"), dir.Path().string(), ""s,
                                    dir.File("fifo.mp3")}) { // a FIFO must not block the open
        EXPECT_FALSE(reader.Open(path)) << path;
        // A failed Open leaves the reader closed, even though the link opened just before it. It
        // does not keep the earlier file.
        EXPECT_FALSE(reader.IsOpen());
    }
}

TEST(BinaryFile, PositionsAndReadsWholeOrCountedBlocks) {
    TempDir dir;
    const std::string bytes = Pattern(1000);
    BinaryFile file;
    ASSERT_TRUE(file.Open(dir.Write("a.bin", bytes)));

    char buffer[600];
    // A negative position is refused and the position stays at 0.
    EXPECT_FALSE(file.Seek(-1));
    EXPECT_EQ(file.Position(), 0);
    ASSERT_TRUE(file.Seek(100));
    ASSERT_TRUE(file.ReadExact(buffer, 10));
    EXPECT_EQ(std::string(buffer, 10), bytes.substr(100, 10));
    EXPECT_EQ(file.Position(), 110);

    ASSERT_TRUE(file.Seek(900));
    // ReadSome returns how many bytes arrived: 1000 - 900 = 100 of the 600 asked for.
    EXPECT_EQ(file.ReadSome(buffer, 600), 100);
    EXPECT_EQ(std::string(buffer, 100), bytes.substr(900));
    EXPECT_EQ(file.Position(), 1000);

    ASSERT_TRUE(file.Seek(950));
    // ReadExact fails when fewer bytes remain than asked: 950 + 51 = 1001, one past the 1000-byte
    // end.
    EXPECT_FALSE(file.ReadExact(buffer, 51));
    ASSERT_TRUE(file.Seek(5000)); // past the end: allowed, and nothing arrives there
    EXPECT_EQ(file.ReadSome(buffer, 10), 0);
    EXPECT_TRUE(file.Close());
    // Closing twice is not an error.
    EXPECT_TRUE(file.Close());
    // On a closed file ReadSome returns -1, which is distinct from the 0 returned at the end of an
    // open file.
    EXPECT_EQ(file.ReadSome(buffer, 10), -1);
}

TEST(BinaryFile, ReadAheadDeliversTheSameBytesAsDirectReads) {
    TempDir dir;
    const std::string bytes = Pattern(20000);
    const std::string path = dir.Write("a.bin", bytes);
    struct Step {
        std::int64_t position;
        std::int32_t count;
    };
    // Small steps forwards and backwards, across and past the read-ahead window and the end.
    const Step steps[] = {{0, 10},      {10, 500},     {8000, 300},   {8190, 10},
                          {7000, 2000}, {100, 4},      {19990, 20},   {19999, 1},
                          {20000, 5},   {12000, 1024}, {12000, 1025}, {0, 0}};
    // The same file is read both without and with read-ahead, and every result of the direct
    // reader serves as the expected value.
    BinaryFile direct;
    BinaryFile ahead(BinaryFile::ReadAhead::On);
    ASSERT_TRUE(direct.Open(path));
    ASSERT_TRUE(ahead.Open(path));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.position);
        // The two buffers start with different fillers, so bytes that a reader never wrote cannot
        // compare equal by chance. Only the first `got` bytes are compared.
        std::string a(step.count, 'x');
        std::string b(step.count, 'y');
        ASSERT_TRUE(direct.Seek(step.position));
        ASSERT_TRUE(ahead.Seek(step.position));
        const std::int32_t got = direct.ReadSome(a.data(), step.count);
        // This is an assert, because the substr comparison below relies on both reads returning
        // the same count.
        ASSERT_EQ(ahead.ReadSome(b.data(), step.count), got);
        EXPECT_EQ(a.substr(0, got), b.substr(0, got));
        // Bytes held ahead in the buffer must not advance the reported position.
        EXPECT_EQ(ahead.Position(), direct.Position());
    }
}

TEST(BinaryFile, ReadAheadStopsAtItsLimitUnlessAReadAsksForMore) {
    TempDir dir;
    const std::string bytes = Pattern(20000);
    BinaryFile file(BinaryFile::ReadAhead::On);
    ASSERT_TRUE(file.Open(dir.Write("a.bin", bytes)));
    // With the limit at 100, a 10-byte read fetches 100 bytes. The next 90 bytes come from that
    // buffer, since 10 + 90 = 100. The 200-byte read then goes past the limit and fetches exactly
    // 200, for a total of 300.
    file.LimitReadAhead(100);
    char buffer[200];
    ASSERT_TRUE(file.ReadExact(buffer, 10));
    EXPECT_EQ(file.BytesFetched(), 100);
    ASSERT_TRUE(file.ReadExact(buffer, 90)); // served from what was fetched
    EXPECT_EQ(file.BytesFetched(), 100);
    ASSERT_TRUE(file.ReadExact(buffer, 200)); // beyond the limit: just what was asked for
    EXPECT_EQ(file.BytesFetched(), 300);
    // After 100 bytes consumed, the buffer holds file bytes 100 to 299.
    EXPECT_EQ(std::string(buffer, 200), bytes.substr(100, 200));
}

// 0x7FFFFFFF is the largest signed 32-bit value. 0x80000000 is 2 GiB, and 0x100000080 is 4 GiB +
// 128, whose low 32 bits alone would read as a 128-byte file.
TEST(BinaryFile, FilesOf2GiBOrMoreDoNotOpen) {
    TempDir dir;
    const std::string path = dir.Write("big.mp3", "");
    BinaryFile file;
    // Sparse files: nothing is written to disk.
    std::filesystem::resize_file(path, 0x7FFFFFFF);
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.Size(), 0x7FFFFFFF);
    char byte = 'x';
    // The last byte of the largest size that opens can still be read, and a sparse file reads it
    // as zero. The next read is at the end and returns 0.
    ASSERT_TRUE(file.Seek(0x7FFFFFFE));
    EXPECT_TRUE(file.ReadExact(&byte, 1));
    EXPECT_EQ(byte, '\0');
    EXPECT_EQ(file.ReadSome(&byte, 1), 0);

    std::filesystem::resize_file(path, 0x80000000);
    // The same object that held the smaller file now fails to open the larger one.
    EXPECT_FALSE(file.Open(path));
    std::filesystem::resize_file(path, 0x100000080);
    EXPECT_FALSE(file.Open(path));
}

TEST(CodePage, EveryByteRoundTripsThroughItsCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        std::string text;
        // Each byte must decode to a code point below 0x10000, so the cast to char16_t below keeps
        // it whole.
        const char32_t cp = AnsiToCodePoint(static_cast<unsigned char>(byte));
        ASSERT_LT(cp, 0x10000u);
        AppendUnitAsAnsi(text, static_cast<char16_t>(cp));
        EXPECT_EQ(text, std::string(1, static_cast<char>(byte))) << byte;
    }
}

TEST(CodePage, UnitsWithoutAByteBecomeQuestionMarks) {
    struct Case {
        char16_t unit;
        std::string ansi;
    };
    // C1 units whose byte has no other character (0x81, 0x9D) map back to that byte. C1 units
    // whose byte already stands for another character (0x80, 0x85) become '?'. So do units above
    // 0xFF with no byte, the byte-order mark, and lone surrogates. NUL gives a single zero byte.
    const Case cases[] = {
        {u'A', "A"},         {u'\u00e9', "\xe9"}, {u'\u20ac', "\x80"}, {u'\u0178', "\x9f"},
        {u'\u0081', "\x81"}, {u'\u009d', "\x9d"}, {u'\u0080', "?"},    {u'\u0085', "?"},
        {u'\u0100', "?"},    {u'\u4e2d', "?"},    {u'\ufeff', "?"},    {0xD83D, "?"},
        {0xDC00, "?"},       {u'\0', "\0"s},
    };
    for (const Case& c : cases) {
        std::string text;
        AppendUnitAsAnsi(text, c.unit);
        EXPECT_EQ(text, c.ansi) << static_cast<int>(c.unit);
    }
}

TEST(CodePage, AnsiToUtf8KeepsNulAndDecodesWindows1252) {
    // The s suffix keeps the embedded NUL. A plain literal would end the input at the \0.
    EXPECT_EQ(AnsiToUtf8("A\0\xe9\x80\x9d\xff"s), "A\0\u00e9\u20ac\u009d\u00ff"s);
    EXPECT_EQ(AnsiToUtf8(""), "");
}

} // namespace
} // namespace mirelvo::platform

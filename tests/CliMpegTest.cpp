// SPDX-License-Identifier: MIT
// `mirelvo-cli info`: the analyser's object, as JSON and as readable text, on files built from
// frame header bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using namespace std::string_literals;
using test::BigEndian32;
using test::ShellQuote;
using test::TempDir;

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz frames of 417 bytes; 0x11 between the headers.
std::string CBRStream(std::size_t size) {
    // Filler 0x11 everywhere, then a header every 417 bytes while four bytes still fit. For 100000
    // bytes that is 240 headers, at 0 through 99663, and the last frame runs into the end of the
    // file.
    std::string bytes(size, '\x11');
    for (std::size_t p = 0; p + 4 <= size; p += 417) {
        bytes.replace(p, 4, "\xFF\xFB\x90\x00"s);
    }
    return bytes;
}

// Runs `mirelvo-cli info` with the options on the files; its standard output.
std::string Info(const TempDir& dir, const std::string& options,
                 std::initializer_list<std::string> files) {
    // The program path comes from MIRELVO_CLI. Without it the test fails and gets empty output
    // instead of running anything.
    const char* cli = std::getenv("MIRELVO_CLI");
    if (cli == nullptr) {
        ADD_FAILURE() << "MIRELVO_CLI is not set";
        return {};
    }
    std::string command = ShellQuote(cli) + " info " + options;
    for (const std::string& file : files) {
        command += " " + ShellQuote(file);
    }
    // Output goes to out.txt in the test's folder, is written over by each call, and is read back
    // whole.
    const std::string out = dir.File("out.txt");
    EXPECT_TRUE(test::Run(command + " > " + ShellQuote(out)));
    return test::ReadAll(out);
}

const std::string kFrame128 =
    R"("frame":{"located":true,"offset":0,"frame_bytes":417,"xing_frame":false,"version":3,)"
    R"("layer":1,"crc_protected":false,"bit_rate_index":9,"sample_rate_index":0,)"
    R"("sample_rate":44100,"padded":false,"private":false,"channel_mode":0,"mode_extension":0,)"
    R"("copyrighted":false,"original":false,"emphasis":0})";
const std::string kNoVBR =
    R"("vbr":{"present":false,"signature":"","frame_count":0,"byte_count":0,"quality":0,)"
    R"("vendor_text":""})";

TEST(CliMpeg, JsonObjectCarriesTheAnalysisInContractOrder) {
    TempDir dir;
    std::string cbr = CBRStream(100000);
    cbr.replace(cbr.size() - 8, 8, "LAME\x1b[2J");
    std::string xing = CBRStream(100000);
    // At 36 bytes into the first frame go Xing, flags 15, 10000 frames and 4180000 bytes. 10000
    // frames of 1152 samples at 44100 Hz give the expected 261.2244… s.
    xing.replace(36, 16, "Xing" + BigEndian32(15) + BigEndian32(10000) + BigEndian32(4180000));
    // Byte 155 is the last of four bytes that follow the 16 written above and a 100-byte table (36
    // + 16 + 100 = 152 to 155). It becomes 0x64, the quality 100 in the expected line, and LAME
    // with four NULs follows as vendor_text.
    xing.replace(36 + 119, 9, "\x64LAME\0\0\0\0"s);

    const std::string out =
        Info(dir, "--json",
             {dir.Write("cbr.mp3", cbr), dir.Write("xing.mp3", xing),
              dir.Write("short.mp3", CBRStream(3000)), dir.File("missing.mp3")});

    // For the CBR files the durations follow from size and bit rate: 100000 × 8 / 128000 = 6.25 s,
    // and 3000 bytes give 0.1875 s. The missing file's object still lists every field, with the
    // values held when no frame is located.
    const std::string expected[] = {
        R"("mpeg":{"ok":true,"valid":true,"bit_rate":128,"duration":6.25,"file_size":100000,)"
        R"("vendor":"LAME\u001b[2J",)" +
            kFrame128 + "," + kNoVBR + "}",
        R"("mpeg":{"ok":true,"valid":true,"bit_rate":128,"duration":261.2244897959184,)"
        R"("file_size":100000,"vendor":"",)" +
            kFrame128 +
            R"(,"vbr":{"present":true,"signature":"Xing","frame_count":10000,)"
            R"("byte_count":4180000,"quality":100,"vendor_text":"LAME\u0000\u0000\u0000\u0000"}})",
        // Frames in a file shorter than the encoder block: not read to the end, yet valid.
        R"("mpeg":{"ok":false,"valid":true,"bit_rate":128,"duration":0.1875,"file_size":3000,)"
        R"("vendor":"",)" +
            kFrame128 + "," + kNoVBR + "}",
        R"("mpeg":{"ok":false,"valid":false,"bit_rate":0,"duration":0.0,"file_size":0,"vendor":"",)"
        R"("frame":{"located":false,"offset":0,"frame_bytes":0,"xing_frame":false,"version":1,)"
        R"("layer":0,"crc_protected":false,"bit_rate_index":0,"sample_rate_index":3,)"
        R"("sample_rate":0,"padded":false,"private":false,"channel_mode":4,"mode_extension":4,)"
        R"("copyrighted":false,"original":false,"emphasis":2},)" +
            kNoVBR + "}",
    };
    // Each expected object must appear inside its own output line, and lines are taken in file
    // order. So the program must print the files in the order they were given.
    std::size_t from = 0;
    for (const std::string& object : expected) {
        const std::size_t end = out.find('\n', from);
        ASSERT_NE(end, std::string::npos) << out;
        const std::string line = out.substr(from, end - from);
        EXPECT_NE(line.find(object), std::string::npos) << line << "\nwants\n" << object;
        from = end + 1;
    }
}

TEST(CliMpeg, ReadableBlockEscapesTheVendorMark) {
    TempDir dir;
    std::string cbr = CBRStream(100000);
    cbr.replace(cbr.size() - 8, 8, "LAME\x1b[2J");
    const std::string out = Info(dir, "", {dir.Write("cbr.mp3", cbr), dir.File("missing.mp3")});
    for (const char* line : {
             "  MPEG: MPEG 1 Layer III\n",
             "    Valid: yes\n",
             "    Bit rate: 128 kbit/s\n",
             "    Sample rate: 44100 Hz\n",
             "    Duration: 6.250 s\n",
             "    Vendor: LAME\\x1b[2J\n",
             "  MPEG: not read",
         }) {
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    }
    // No part of the readable block, the vendor line included, may carry the raw ESC byte.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

} // namespace
} // namespace mirelvo

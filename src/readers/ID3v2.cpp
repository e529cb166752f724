// SPDX-License-Identifier: MIT
// ID3v2 tag reader: header, frame walks of versions 2.2 to 2.4, and text decoding.
#include "readers/ID3v2.h"

#include <algorithm>
#include <limits>

#include "platform/BinaryFile.h"
#include "platform/CodePage.h"
#include "readers/TextRules.h"

namespace mirelvo {

namespace id3v2 {

// clang-format off
const std::array<std::string_view, kFrameCount> FrameIdsNew = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON", "COMM", "TCOM", "TENC", "TCOP", // 1-10
    "TLAN", "WXXX", "TDRC", "TOPE", "TIT1", "TOAL", "TRIT", "TINT", "TEXT", "TEST", // 11-20
    "TIDM", "TCAR", "TVIN", "TMXI", "TMXF", "TRFI", "TRFF", "TCAD", "TSUC", "TGRA", // 21-30
    "TVOC", "TTPE", "TPIN", "TPFI", "TPMI",                                         // 31-35
};
// clang-format on

// clang-format off
const std::array<std::string_view, kFrameCount> FrameIdsOld = {
    "TT2", "TP1", "TAL", "TRK", "TYE", "TCO", "COM", "TCM", "TEN", "TCR", // 1-10
    "TLA", "WXX", "TOR", "TOA", "TT1", "TOT", "TRI", "TIN", "TEX", "TES", // 11-20
    "TID", "TCA", "TVI", "TMI", "TMF", "TRI", "TRF", "TCD", "TSU", "TGR", // 21-30
    "TVO", "TTP", "TPI", "TPF", "TPM",                                    // 31-35
};
// clang-format on

namespace {

// Slot numbers (1-based, as the frame-ID tables count them).
enum Slot : std::size_t {
    // Slot numbers count from 1, and DecodeSlots reads slot n from Tag.Slots[n - 1]. That entry
    // holds the frame whose ID sits at index n - 1 of both frame-ID tables, so kTitle (1) reads
    // the "TIT2" or "TT2" frame.
    kTitle = 1,
    kArtist,
    kAlbum,
    kTrack,
    kYear,
    kGenre,
    kComment,
    kComposer,
    kEncodedBy,
    kCopyright,
    kLanguage,
    kUrlLink,
    // Slots 13 to 16 are used only when the matching primary slot decodes to empty text.
    kYearFallback,
    kArtistFallback,
    kTitleFallback,
    kAlbumFallback,
    // Slots 17 to 35 are copied in order into FExtra[0] to FExtra[18].
    kFirstExtra,
};

// This is a bit of header byte 5. When it is set, GetTagSize counts 10 more bytes for the footer.
constexpr unsigned char kFooterFlag = 0x10;
constexpr unsigned char kSkipFrameFlag = 0x80; // second flags byte of a 2.3/2.4 frame
// A frame size at or above 2^31 ends the walk. This keeps dataStart + dataSize and the int32 cast
// of the kept length in range.
constexpr std::uint32_t kFrameSizeLimit = 0x80000000u;

// The header of one frame as the walk of a version lays it out.
struct FrameLayout {
    // The header is 10 bytes in versions 2.3/2.4 and 6 bytes in version 2.2. Only the first idSize
    // bytes (4 or 3) are passed to SetTagItem as the ID.
    std::int32_t headerSize;
    std::size_t idSize;
    std::uint32_t (*dataSize)(const unsigned char* header, unsigned char majorVersion);
    bool (*isKept)(const unsigned char* header);
};

// Size bytes 4 to 7. ID3v2.4 writes them as a syncsafe integer (seven bits a byte); a tag of
// that version whose size bytes use the eighth bit was written with plain sizes.
std::uint32_t NewFrameSize(const unsigned char* header, unsigned char majorVersion) {
    const unsigned char* size = header + 4;
    const bool syncsafe =
        majorVersion == 4 && ((size[0] | size[1] | size[2] | size[3]) & 0x80) == 0;
    // Syncsafe example: the size bytes 00 00 02 01 give 2 * 128 + 1 = 257.
    if (syncsafe) {
        return std::uint32_t{size[0]} << 21 | std::uint32_t{size[1]} << 14 |
               std::uint32_t{size[2]} << 7 | std::uint32_t{size[3]};
    }
    // The four bytes in file order, taken low byte first, then turned around.
    const std::uint32_t fileOrder = std::uint32_t{size[0]} | std::uint32_t{size[1]} << 8 |
                                    std::uint32_t{size[2]} << 16 | std::uint32_t{size[3]} << 24;
    // Plain example: the bytes 00 00 02 01 give fileOrder 0x01020000, which Swap32 turns into
    // 0x00000201 = 513.
    return Swap32(fileOrder);
}

bool NewFrameIsKept(const unsigned char* header) {
    return (header[9] & kSkipFrameFlag) == 0;
}

// Size bytes 3 to 5, big-endian 24-bit.
std::uint32_t OldFrameSize(const unsigned char* header, unsigned char) {
    // Example: the bytes 00 01 00 give 256.
    return std::uint32_t{header[3]} << 16 | std::uint32_t{header[4]} << 8 |
           std::uint32_t{header[5]};
}

// Version 2.2 frame headers carry no flags, so every frame of that version is offered to
// SetTagItem.
bool OldFrameIsKept(const unsigned char*) {
    return true;
}

constexpr FrameLayout kNewLayout{10, 4, NewFrameSize, NewFrameIsKept};
constexpr FrameLayout kOldLayout{6, 3, OldFrameSize, OldFrameIsKept};

// A frame ID starts with a capital letter. A zero byte at this point (the padding after the last
// frame) therefore ends the walk.
bool IsUpperAsciiLetter(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

// Walks the frames from offset 10 up to the tag's end, keeping at most 500 bytes of each.
// A short read, a failing read or repositioning, or a size of 2^31 or more ends the walk.
void WalkFrames(const platform::FileRef& File, TagInfo& Tag, const FrameLayout& layout) {
    platform::BinaryFile file(platform::BinaryFile::ReadAhead::On);
    if (!file.Open(File) || !file.Seek(kHeaderSize)) {
        return;
    }
    const std::int32_t tagSize = GetTagSize(Tag);
    // Read-ahead is capped at the tag's end, so bytes past it are not buffered.
    file.LimitReadAhead(tagSize);
    const unsigned char majorVersion = Tag.Header[3];
    std::array<char, kSlotSize> data;
    unsigned char header[10];
    while (file.Position() < tagSize && file.Position() < file.Size()) {
        // The buffer is zeroed for each frame. A frame shorter than 500 bytes then leaves NUL
        // bytes after its data, and the slot is still 500 bytes long.
        data.fill('\0');
        if (!file.ReadExact(header, layout.headerSize) || !IsUpperAsciiLetter(header[0])) {
            break;
        }
        const std::int64_t dataStart = file.Position();
        const std::uint32_t dataSize = layout.dataSize(header, majorVersion);
        if (dataSize >= kFrameSizeLimit) {
            break;
        }
        // At most 500 bytes are read. Example: a 1200-byte frame keeps its first 500 bytes, and
        // the Seek below jumps the other 700.
        const auto kept = static_cast<std::int32_t>(std::min<std::uint32_t>(dataSize, kSlotSize));
        if (!file.ReadExact(data.data(), kept)) {
            break;
        }
        // A 2.3/2.4 frame whose second flags byte has bit 0x80 set is still read and skipped, but
        // not stored.
        if (layout.isKept(header)) {
            SetTagItem({reinterpret_cast<const char*>(header), layout.idSize},
                       {data.data(), data.size()}, Tag);
        }
        // The next header is found from the frame's declared size, not from how many bytes were
        // kept.
        if (!file.Seek(dataStart + dataSize)) {
            break;
        }
    }
    file.Close();
}

} // namespace

bool ReadHeader(const platform::FileRef& File, TagInfo& Tag) {
    platform::BinaryFile file;
    if (!file.Open(File)) {
        return false;
    }
    // ReadSome may return fewer than 10 bytes. FileLength is recorded either way.
    const std::int32_t got = file.ReadSome(Tag.Header.data(), kHeaderSize);
    Tag.FileLength = file.Size();
    const bool closed = file.Close();
    return got == static_cast<std::int32_t>(kHeaderSize) && closed;
}

std::int32_t GetTagSize(const TagInfo& Tag) {
    // Every size byte counts with its full value, the top bit included; at most about 2^29.
    const auto& h = Tag.Header;
    // Example: the size bytes 00 00 02 01 give 256 + 1 + 10 = 267, or 277 with the footer flag
    // set. Each byte can be at most 255, so the sum stays below 2^31.
    std::int32_t size = h[6] * 2097152 + h[7] * 16384 + h[8] * 128 + h[9] + 10;
    if (h[5] & kFooterFlag) {
        size += 10;
    }
    // Read treats 0 as "no frames to walk".
    return size > Tag.FileLength ? 0 : size;
}

std::uint32_t Swap32(std::uint32_t Value) {
    // Example: 0x01020304 becomes 0x04030201.
    return (Value & 0xFFu) << 24 | (Value & 0xFF00u) << 8 | (Value >> 8 & 0xFF00u) | Value >> 24;
}

void ReadFramesNew(const platform::FileRef& File, TagInfo& Tag) {
    WalkFrames(File, Tag, kNewLayout);
}

void ReadFramesOld(const platform::FileRef& File, TagInfo& Tag) {
    WalkFrames(File, Tag, kOldLayout);
}

void SetTagItem(std::string_view FrameId, std::string_view FrameData, TagInfo& Tag) {
    // The table is chosen from the major version in Tag.Header: 2 selects the three-letter IDs, 3
    // and 4 the four-letter ones.
    const auto& ids = Tag.Header[3] > 2 ? FrameIdsNew : FrameIdsOld;
    // The first data byte is the text-encoding byte, and only 0 and 1 are accepted. A zero-length
    // frame arrives as 500 NUL bytes and therefore counts as encoding 0.
    const bool textEncoding =
        !FrameData.empty() && static_cast<unsigned char>(FrameData.front()) <= 1;
    // Every slot is tried: version 2.2's "TRI" feeds two of them.
    for (std::size_t i = 0; i < kFrameCount; ++i) {
        if (ids[i] == FrameId && textEncoding) {
            // A later frame with the same ID overwrites the earlier one.
            Tag.Slots[i].assign(FrameData);
        }
    }
}

std::string GetANSI(std::string_view Source) {
    // Encoding 0, or any text not starting with byte 1, goes to TrimControls as it stands,
    // encoding byte included.
    if (Source.empty() || Source.front() != 1) {
        return std::string(TrimControls(Source));
    }
    // 16-bit text: pairs after the encoding byte, low byte first unless the text begins with
    // the big-endian byte-order mark FE FF.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(Source[i]); };
    // The encoding byte is not counted. An odd byte left at the end is ignored; a 500-byte slot
    // gives 249 pairs.
    const std::size_t pairs = (Source.size() - 1) / 2;
    std::size_t pair = 0;
    // When pairs > 0 the source has at least 3 bytes, so bytes 1 and 2 exist. A big-endian mark is
    // skipped as pair 0.
    const bool bigEndian = pairs > 0 && byte(1) == 0xFE && byte(2) == 0xFF;
    if (bigEndian) {
        pair = 1;
    }
    std::string text;
    for (; pair < pairs; ++pair) {
        const unsigned char first = byte(1 + 2 * pair);
        const unsigned char second = byte(2 + 2 * pair);
        const auto unit =
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
        // The first NUL unit ends the text, so the slot's zero padding is never decoded.
        if (unit == 0) {
            break;
        }
        if ((unit & 0xFF) == 0xFF) {
            continue; // the byte-order mark FF FE, and U+00FF with it
        }
        platform::AppendUnitAsAnsi(text, unit);
    }
    return std::string(TrimControls(text));
}

std::string GetContent(std::string_view Source, std::string_view Fallback) {
    std::string text = GetANSI(Source);
    // The fallback is used only when the primary text decodes to empty, for example when its frame
    // was absent.
    return text.empty() ? GetANSI(Fallback) : text;
}

bool StrToInt32(std::string_view Text, std::int32_t& Value) {
    // Everything from the first NUL on is ignored. Leading spaces are skipped; a trailing space or
    // any other non-digit makes the conversion fail.
    Text = Text.substr(0, Text.find('\0'));
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    bool hex = false;
    // A sign and a hex prefix ("$", "x", "X" or "0x") are alternatives, so "-$5" fails. Text that
    // is empty after the prefix also fails.
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) {
        negative = Text[i] == '-';
        ++i;
    } else if (i < Text.size() && (Text[i] == '$' || Text[i] == 'x' || Text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' &&
               (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == Text.size()) {
        return false;
    }
    const std::uint64_t base = hex ? 16 : 10;
    // The limits are 2147483647, 2147483648 when negative, and FFFFFFFF for hex. The check runs
    // after each digit, so the 64-bit magnitude cannot wrap.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        std::uint64_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else {
            return false;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) {
            return false;
        }
    }
    // Hexadecimal values take the 32 bits as they stand; decimal ones are in range here.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
    Value = static_cast<std::int32_t>(bits);
    return true;
}

std::int32_t ExtractTrack(std::string_view Source) {
    const std::string text = GetANSI(Source);
    // Only the part before the first '/' is converted, so "3/12" gives 3. Text that does not
    // convert gives 0.
    const std::string_view number = std::string_view(text).substr(0, text.find('/'));
    std::int32_t value = 0;
    return StrToInt32(number, value) ? value : 0;
}

std::string ExtractYear(std::string_view Source, std::string_view Fallback) {
    std::string year = GetANSI(Source);
    if (year.empty()) {
        year = GetANSI(Fallback);
        // Only the fallback is cut to four characters, so "2004-05-06" becomes "2004". A primary
        // year is kept whole.
        year.resize(std::min<std::size_t>(year.size(), 4));
    }
    return year;
}

std::string ExtractGenre(std::string_view Source) {
    std::string genre = GetANSI(Source);
    // Everything up to the last ')' is dropped: "(17)Rock" gives "Rock", and "(17)" gives empty
    // text. Text without ')' is returned unchanged.
    const std::size_t close = genre.rfind(')');
    if (close != std::string::npos) {
        genre.erase(0, close + 1);
    }
    return genre;
}

// The data is laid out as an encoding byte, three language bytes when WithLanguage is set, a
// description ended by the terminator, and then the text. Example: 00 'e' 'n' 'g' 00 'H' 'i'
// leaves "Hi".
std::string ExtractText(std::string_view Source, bool WithLanguage) {
    if (Source.empty()) {
        return {};
    }
    const char encoding = Source.front();
    const bool wide = encoding == 1;
    const std::string_view terminator =
        wide ? std::string_view("\0\0", 2) : std::string_view("\0", 1);
    std::string_view rest =
        Source.substr(std::min<std::size_t>(Source.size(), WithLanguage ? 4 : 1));
    const std::size_t end = rest.find(terminator);
    if (end != std::string_view::npos) {
        rest.remove_prefix(end + terminator.size());
    } else if (wide && !rest.empty()) {
        rest.remove_prefix(1);
    }
    // The encoding byte is put back in front so that GetANSI decodes the remaining bytes the same
    // way.
    std::string text(1, encoding);
    text.append(rest);
    return GetANSI(text);
}

} // namespace id3v2

TID3v2::TID3v2() {
    ResetData();
}

void TID3v2::ResetData() {
    FTagFound = false;
    FMajorVersion = 0;
    FTagSize = 0;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FTrackNumber = 0;
    FTrackText.clear();
    FYear.clear();
    FGenre.clear();
    FComment.clear();
    FComposer.clear();
    FEncodedBy.clear();
    FCopyright.clear();
    FLanguage.clear();
    FUrlLink.clear();
    for (auto& text : FExtra) {
        text.clear();
    }
}

bool TID3v2::ReadFromFile(const std::string& FileName) {
    return Read(FileName);
}

bool TID3v2::ReadFromFile(platform::ByteSource& File) {
    return Read(File);
}

bool TID3v2::Read(const platform::FileRef& File) {
    using namespace id3v2;
    // Resetting first means a read that fails, or finds no tag, leaves the reset values behind.
    ResetData();
    // A fresh record whose slots keep the memory of earlier reads.
    TagInfo& tag = FTag;
    tag.Header.fill(0);
    tag.FileLength = 0;
    for (std::string& slot : tag.Slots) {
        // Each slot must start empty: SetTagItem fills only the slots whose frames turn up, and
        // DecodeSlots decodes all of them.
        slot.clear();
    }
    if (!ReadHeader(File, tag)) {
        return false;
    }
    if (tag.Header[0] != 'I' || tag.Header[1] != 'D' || tag.Header[2] != '3') {
        // Data that does not start with "ID3" is still a successful read, with TagFound false and
        // TagSize 0.
        return true;
    }
    FTagFound = true;
    FMajorVersion = tag.Header[3];
    FTagSize = GetTagSize(tag);
    // An unknown version or a tag longer than the file keeps TagFound true, but no frame is
    // walked.
    if (FMajorVersion < 2 || FMajorVersion > 4 || FTagSize == 0) {
        return true;
    }
    if (FMajorVersion > 2) {
        ReadFramesNew(File, tag);
    } else {
        ReadFramesOld(File, tag);
    }
    DecodeSlots(tag);
    return true;
}

void TID3v2::DecodeSlots(const id3v2::TagInfo& Tag) {
    using namespace id3v2;
    auto slot = [&](std::size_t n) -> std::string_view { return Tag.Slots[n - 1]; };
    FTitle = GetContent(slot(kTitle), slot(kTitleFallback));
    FArtist = GetContent(slot(kArtist), slot(kArtistFallback));
    FAlbum = GetContent(slot(kAlbum), slot(kAlbumFallback));
    // Only the low 16 bits are kept: -1 becomes 65535 and 70000 becomes 4464.
    FTrackNumber =
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(ExtractTrack(slot(kTrack))));
    // The full track text is kept, so a total such as "/12" survives here.
    FTrackText = GetANSI(slot(kTrack));
    FYear = ExtractYear(slot(kYear), slot(kYearFallback));
    FGenre = ExtractGenre(slot(kGenre));
    // COMM carries a language code and WXXX does not, hence the different flags.
    FComment = ExtractText(slot(kComment), true);
    FComposer = GetANSI(slot(kComposer));
    FEncodedBy = GetANSI(slot(kEncodedBy));
    FCopyright = GetANSI(slot(kCopyright));
    FLanguage = GetANSI(slot(kLanguage));
    FUrlLink = ExtractText(slot(kUrlLink), false);
    // An empty slot decodes to the empty text that the reset left.
    for (std::size_t i = 0; i < kExtraFrames; ++i) {
        if (!slot(kFirstExtra + i).empty()) {
            FExtra[i] = GetANSI(slot(kFirstExtra + i));
        }
    }
}

} // namespace mirelvo

// SPDX-License-Identifier: MIT
// ID3v1 tag reader.
#include "readers/ID3v1.h"

#include "platform/BinaryFile.h"
#include "readers/TextRules.h"

namespace mirelvo {

// clang-format off
const std::array<std::string_view, 148> GenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", // 0
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",                // 8
    "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal",     // 16
    "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",             // 23
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House",     // 29
    "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",     // 36
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic",          // 44
    "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance",  // 49
    "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap",  // 55
    "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic",     // 62
    "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz",       // 68
    "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock",      // 75
    "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",    // 82
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progessive Rock", "Psychedelic Rock",   // 89
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", // 94
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",     // 100
    "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango",      // 107
    "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",       // 114
    "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa",  // 120
    "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop",             // 127
    "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",         // 133
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock",            // 138
    "Merengue", "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop",                   // 142
};
// clang-format on

namespace id3v1 {

namespace {

// Field places in the tag block: offset and width.
struct Field {
    std::size_t offset;
    std::size_t width;
};
// Offsets within the block: bytes 0 to 2 are "TAG". Each field starts where the one before it
// ends; for example, the album ends at 63 + 30 = 93, where the year begins.
constexpr Field kTitle{3, 30};
constexpr Field kArtist{33, 30};
constexpr Field kAlbum{63, 30};
constexpr Field kYear{93, 4};
// In ID3v1.0 the comment covers bytes 97 to 126. ID3v1.1 shortens it to 97 to 124 so that byte 125
// holds the separator and byte 126 the track.
constexpr Field kComment10{97, 30}; // ID3v1.0: the comment runs to the genre byte
constexpr Field kComment11{97, 28}; // ID3v1.1: separator and track number follow
constexpr std::size_t kSeparator = 125;
constexpr std::size_t kTrack = 126;
constexpr std::size_t kGenre = 127;

// Views exactly width bytes at the field's offset and drops what TrimTrailingControls trims from
// the end. The remaining bytes are kept as they are, with no conversion of character set.
std::string FieldText(const TagBlock& block, Field field) {
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()) + field.offset,
                                 field.width);
    return std::string(TrimTrailingControls(bytes));
}

} // namespace

// The block is the last kTagSize bytes of the file, read with one seek and one exact read. The
// result of Close is returned, so a failed close fails the whole read even though the block is
// already filled.
bool ReadTag(const platform::FileRef& File, TagBlock& Block) {
    platform::BinaryFile file;
    if (!file.Open(File)) {
        return false;
    }
    const std::int64_t start = std::int64_t{file.Size()} - static_cast<std::int64_t>(kTagSize);
    if (!file.Seek(start) || !file.ReadExact(Block.data(), kTagSize)) {
        return false;
    }
    return file.Close();
}

// A zero separator before a non-zero track (0x00, 5), or a space before a non-space (0x20, 0x41),
// means a track byte is present, which is version 2. Any other pair is version 1, such as two
// zeros or two spaces padding a 30-byte comment.
std::uint8_t GetTagVersion(const TagBlock& Block) {
    const unsigned char separator = Block[kSeparator];
    const unsigned char track = Block[kTrack];
    if ((separator == 0x00 && track != 0x00) || (separator == 0x20 && track != 0x20)) {
        return 2;
    }
    return 1;
}

} // namespace id3v1

TID3v1::TID3v1() {
    ResetData();
}

// 255 is the genre number for none. FGetGenre yields an empty name for it, since GenreNames has
// 148 entries.
void TID3v1::ResetData() {
    FTagFound = false;
    FTagVersion = 1;
    FTitle.clear();
    FArtist.clear();
    FAlbum.clear();
    FYear.clear();
    FComment.clear();
    FTrackNumber = 0;
    FGenreNumber = 255;
}

// Both overloads forward to Read, whose platform::FileRef parameter is built from either the name
// or the byte source.
bool TID3v1::ReadFromFile(const std::string& FileName) {
    return Read(FileName);
}

bool TID3v1::ReadFromFile(platform::ByteSource& File) {
    return Read(File);
}

// Returns false only when the block could not be read. A file whose last block lacks "TAG" returns
// true, with FTagFound false and every field reset.
bool TID3v1::Read(const platform::FileRef& File) {
    using namespace id3v1;
    ResetData();
    TagBlock block;
    if (!ReadTag(File, block)) {
        return false;
    }
    if (block[0] != 'T' || block[1] != 'A' || block[2] != 'G') {
        return true;
    }
    FTagFound = true;
    FTagVersion = GetTagVersion(block);
    FTitle = FieldText(block, kTitle);
    FArtist = FieldText(block, kArtist);
    FAlbum = FieldText(block, kAlbum);
    FYear = FieldText(block, kYear);
    if (FTagVersion == 1) {
        FComment = FieldText(block, kComment10);
    } else {
        FComment = FieldText(block, kComment11);
        FTrackNumber = block[kTrack];
    }
    // The genre byte is kept raw whether or not GenreNames names it.
    FGenreNumber = block[kGenre];
    return true;
}

// Genre 17 gives "Rock". Any number of 148 or more, including 255, gives an empty string.
std::string TID3v1::FGetGenre() const {
    if (FGenreNumber < GenreNames.size()) {
        return std::string(GenreNames[FGenreNumber]);
    }
    return {};
}

} // namespace mirelvo

// SPDX-License-Identifier: MIT
// `mirelvo-cli info`: the readers' fields per file, as JSON lines or readable text.
#include "cli/InfoCommand.h"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "cli/TextOutput.h"
#include "platform/CodePage.h"

namespace mirelvo::cli {

namespace {

using Json = nlohmann::ordered_json;

// Every tag text passes through here before it goes into JSON.
std::string Utf8(const std::string& ansi) {
    return platform::AnsiToUtf8(ansi);
}

Json ID3v1Json(bool read, const TID3v1& tag) {
    // "ok" says whether the file was read; the fields are written even when no tag was found.
    return Json{
        {"ok", read},
        {"tag_found", tag.TagFound()},
        {"version", tag.TagVersion()},
        {"title", Utf8(tag.Title())},
        {"artist", Utf8(tag.Artist())},
        {"album", Utf8(tag.Album())},
        {"year", Utf8(tag.Year())},
        {"comment", Utf8(tag.Comment())},
        {"track", tag.TrackNumber()},
        {"genre_number", tag.GenreNumber()},
        {"genre", Utf8(tag.Genre())},
    };
}

Json ID3v2Json(bool read, const TID3v2& tag) {
    Json frames = Json::object();
    // Each extra frame is keyed by its frame id, and each one is written even when it is empty.
    for (std::size_t i = 0; i < TID3v2::kExtraFrames; ++i) {
        frames[std::string(TID3v2::FrameExtraIds[i])] = Utf8(tag.ExtraFrames()[i]);
    }
    return Json{
        {"ok", read},
        {"tag_found", tag.TagFound()},
        {"major_version", tag.MajorVersion()},
        {"tag_size", tag.TagSize()},
        {"title", Utf8(tag.Title())},
        {"artist", Utf8(tag.Artist())},
        {"album", Utf8(tag.Album())},
        {"track", tag.TrackNumber()},
        {"track_text", Utf8(tag.TrackText())},
        {"year", Utf8(tag.Year())},
        {"genre", Utf8(tag.Genre())},
        {"comment", Utf8(tag.Comment())},
        {"composer", Utf8(tag.Composer())},
        {"encoded_by", Utf8(tag.EncodedBy())},
        {"copyright", Utf8(tag.Copyright())},
        {"language", Utf8(tag.Language())},
        {"url", Utf8(tag.UrlLink())},
        {"frames", frames},
    };
}

// A VBR header's signature: empty when the header was cleared.
std::string SignatureText(const mpeg::VBRData& vbr) {
    const std::string text(vbr.Signature.begin(), vbr.Signature.end());
    // A signature of only zero bytes gives an empty text; any other signature is kept byte for
    // byte.
    return text == std::string(vbr.Signature.size(), '\0') ? std::string() : text;
}

Json FrameJson(const mpeg::FrameInfo& frame) {
    return Json{
        {"located", frame.Located},
        {"offset", frame.Offset},
        {"frame_bytes", frame.FrameBytes},
        {"xing_frame", frame.XingFrame},
        {"version", frame.Version},
        {"layer", frame.Layer},
        {"crc_protected", frame.CRCProtected},
        {"bit_rate_index", frame.BitRateIndex},
        {"sample_rate_index", frame.SampleRateIndex},
        {"sample_rate", mpeg::GetSampleRate(frame)},
        {"padded", frame.Padded},
        {"private", frame.PrivateFlag},
        {"channel_mode", frame.ChannelMode},
        {"mode_extension", frame.ModeExtension},
        {"copyrighted", frame.Copyrighted},
        {"original", frame.Original},
        {"emphasis", frame.Emphasis},
    };
}

Json VBRJson(const mpeg::VBRData& vbr) {
    return Json{
        {"present", vbr.Present},        {"signature", Utf8(SignatureText(vbr))},
        {"frame_count", vbr.FrameCount}, {"byte_count", vbr.ByteCount},
        {"quality", vbr.Quality},        {"vendor_text", Utf8(vbr.VendorText)},
    };
}

Json MPEGJson(bool read, const TMPEGaudio& audio) {
    return Json{
        {"ok", read},
        {"valid", audio.Valid()},
        {"bit_rate", audio.BitRate()},
        {"duration", audio.Duration()},
        {"file_size", audio.FileSize()},
        {"vendor", Utf8(audio.VendorID())},
        {"frame", FrameJson(audio.FirstFrame())},
        {"vbr", VBRJson(audio.VBRHeader())},
    };
}

Json LookupJson(const Conversor& lookup) {
    // It qualifies when the title or the artist is non-empty, the same test as in LookupText.
    return Json{
        {"qualifies", !lookup.GetTitulo().empty() || !lookup.GetArtista().empty()},
        {"title", Utf8(lookup.GetTitulo())},
        {"artist", Utf8(lookup.GetArtista())},
        {"genre", Utf8(lookup.GetGenero())},
    };
}

// Readable lines: a label and a value, tag texts escaped for the terminal.
class Block {
public:
    explicit Block(std::ostringstream& out) : out_(out) {}
    void Heading(const std::string& text) { out_ << "  " << text << '\n'; }
    void Field(const char* label, const std::string& ansi) {
        out_ << "    " << label << ": " << TagTextForTerminal(ansi) << '\n';
    }
    void Number(const char* label, long long value) {
        out_ << "    " << label << ": " << value << '\n';
    }
    void FieldIfSet(const char* label, const std::string& ansi) {
        if (!ansi.empty()) {
            Field(label, ansi);
        }
    }

private:
    std::ostringstream& out_;
};

void ID3v1Text(Block& block, bool read, const TID3v1& tag) {
    if (!read) {
        block.Heading("ID3v1: not read (the file cannot be opened or is shorter than 128 bytes)");
        return;
    }
    if (!tag.TagFound()) {
        block.Heading("ID3v1: no tag");
        return;
    }
    // Tag version 2 is shown as 1.1, and any other version as 1.0.
    block.Heading(tag.TagVersion() == 2 ? "ID3v1: tag version 1.1" : "ID3v1: tag version 1.0");
    block.Field("Title", tag.Title());
    block.Field("Artist", tag.Artist());
    block.Field("Album", tag.Album());
    block.Field("Year", tag.Year());
    block.Field("Comment", tag.Comment());
    block.Number("Track", tag.TrackNumber());
    // The number is always shown, with the genre name in brackets after it only when that name is
    // non-empty.
    block.Field("Genre", std::to_string(tag.GenreNumber()) +
                             (tag.Genre().empty() ? "" : " (" + tag.Genre() + ")"));
}

void ID3v2Text(Block& block, bool read, const TID3v2& tag) {
    if (!read) {
        block.Heading("ID3v2: not read (the file cannot be opened or is shorter than 10 bytes)");
        return;
    }
    if (!tag.TagFound()) {
        block.Heading("ID3v2: no tag");
        return;
    }
    // Example: major version 3 and a size of 4096 give "ID3v2: tag version 2.3, 4096 bytes".
    block.Heading("ID3v2: tag version 2." + std::to_string(tag.MajorVersion()) + ", " +
                  std::to_string(tag.TagSize()) + " bytes");
    block.Field("Title", tag.Title());
    block.Field("Artist", tag.Artist());
    block.Field("Album", tag.Album());
    block.Field("Track", tag.TrackText());
    block.Field("Year", tag.Year());
    block.Field("Genre", tag.Genre());
    block.Field("Comment", tag.Comment());
    block.FieldIfSet("Composer", tag.Composer());
    block.FieldIfSet("Encoded by", tag.EncodedBy());
    block.FieldIfSet("Copyright", tag.Copyright());
    block.FieldIfSet("Language", tag.Language());
    block.FieldIfSet("URL", tag.UrlLink());
    // Only the extra frames that have text are shown, each labelled by its frame id.
    for (std::size_t i = 0; i < TID3v2::kExtraFrames; ++i) {
        block.FieldIfSet(TID3v2::FrameExtraIds[i].data(), tag.ExtraFrames()[i]);
    }
}

// The entry of a name table, or "?" for a code beyond it.
template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, unsigned code) {
    // Example: with N = 4, code 4 or above gives "?".
    return code < N ? std::string(names[code]) : std::string("?");
}

std::string Seconds(double seconds) {
    char text[64];
    // Three decimals: 215.4 gives "215.400 s".
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

std::string VBRText(const mpeg::VBRData& vbr) {
    std::string text = SignatureText(vbr) + ", " + std::to_string(vbr.FrameCount) + " frames, " +
                       std::to_string(vbr.ByteCount) + " bytes, quality " +
                       std::to_string(vbr.Quality);
    if (!vbr.VendorText.empty()) {
        text += ", encoder text \"" + vbr.VendorText + "\"";
    }
    return text;
}

void MPEGText(Block& block, bool read, const TMPEGaudio& audio) {
    const mpeg::FrameInfo& frame = audio.FirstFrame();
    // A frame that was not found is reported by whether the file could be read. A frame that was
    // found but has read false still prints its fields, with a note on the heading.
    if (!frame.Located) {
        block.Heading(read ? "MPEG: no MPEG audio frame found"
                           : "MPEG: not read (the file cannot be opened or read, or is shorter "
                             "than 128 bytes)");
        return;
    }
    block.Heading("MPEG: " + NameOf(mpeg::VersionNames, frame.Version) + " " +
                  NameOf(mpeg::LayerNames, frame.Layer) +
                  (read ? "" : " (read incomplete: the last block could not be read)"));
    block.Field("Valid", audio.Valid() ? "yes" : "no");
    block.Field("Bit rate", std::to_string(audio.BitRate()) + " kbit/s");
    block.Field("Sample rate", std::to_string(mpeg::GetSampleRate(frame)) + " Hz");
    block.Field("Channel mode", NameOf(mpeg::ChannelModeNames, frame.ChannelMode));
    block.Field("Duration", Seconds(audio.Duration()));
    block.Field("First frame", "offset " + std::to_string(frame.Offset) + ", " +
                                   std::to_string(frame.FrameBytes) + " bytes");
    if (audio.VBRHeader().Present) {
        block.Field("VBR header", VBRText(audio.VBRHeader()));
    }
    block.FieldIfSet("Vendor", audio.VendorID());
}

void LookupText(Block& block, const Conversor& lookup) {
    // Same test as LookupJson: the file does not qualify when both the title and the artist are
    // empty.
    if (lookup.GetTitulo().empty() && lookup.GetArtista().empty()) {
        block.Heading("Lookup: does not qualify for renaming");
        return;
    }
    block.Heading("Lookup: qualifies for renaming");
    block.Field("Title", lookup.GetTitulo());
    block.Field("Artist", lookup.GetArtista());
    block.Field("Genre", lookup.GetGenero());
}

} // namespace

Json InfoJson(const std::string& path, const Inspector& inspector) {
    // The object always holds these five keys in this order, one per line of output.
    return Json{
        {"path", path},
        {"id3v1", ID3v1Json(inspector.ID3v1Read(), inspector.ID3v1())},
        {"id3v2", ID3v2Json(inspector.ID3v2Read(), inspector.ID3v2())},
        {"mpeg", MPEGJson(inspector.MPEGRead(), inspector.MPEG())},
        {"lookup", LookupJson(inspector.Lookup())},
    };
}

std::string InfoText(const std::string& path, const Inspector& inspector) {
    std::ostringstream out;
    out << ForTerminal(path) << '\n';
    Block block(out);
    ID3v1Text(block, inspector.ID3v1Read(), inspector.ID3v1());
    ID3v2Text(block, inspector.ID3v2Read(), inspector.ID3v2());
    MPEGText(block, inspector.MPEGRead(), inspector.MPEG());
    LookupText(block, inspector.Lookup());
    return out.str();
}

int RunInfo(const std::vector<std::string>& files, bool json, std::ostream& out) {
    // One Inspector is reused: each Inspect replaces what the previous file left.
    Inspector inspector;
    for (const std::string& file : files) {
        inspector.Inspect(file);
        if (json) {
            // Paths that are not valid UTF-8 are written with U+FFFD in place of the bad bytes.
            out << InfoJson(file, inspector).dump(-1, ' ', false, Json::error_handler_t::replace)
                << '\n';
        } else {
            out << InfoText(file, inspector);
        }
        // Flushed per file, so each record appears as soon as it is made.
        out.flush();
    }
    // The status depends only on the output stream: 1 once any write failed, whatever the files
    // held.
    return out ? 0 : 1;
}

} // namespace mirelvo::cli

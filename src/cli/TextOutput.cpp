// SPDX-License-Identifier: MIT
// Escaping of text for the terminal.
#include "cli/TextOutput.h"

#include <cstdio>

#include "platform/CodePage.h"

namespace mirelvo::cli {

namespace {

// U+FFFD takes the place of every byte that does not start a valid sequence. It is not a control
// character, so it is written out as its three UTF-8 bytes rather than escaped.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`; an invalid or truncated one yields U+FFFD for its first
// byte only.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Lead bytes 0xC0, 0xC1, 0xF5 and above, and stray continuation bytes 0x80–0xBF leave length
    // at 0 and are replaced just below. Example: "\xC3\xA9" has lead 0xC3, so length is 2 and cp
    // starts as 0x03; the loop then makes cp = 0x03 << 6 | 0x29 = 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    }
    if (length == 0 || i + length > s.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    // This rejects overlong forms (E0 80 80 gives 0, below 0x800), values above 0x10FFFF (from F4
    // 90 onward) and UTF-16 surrogates. Only the lead byte is consumed, so the bytes after it are
    // decoded again on their own.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

void AppendEscaped(std::string& out, char32_t cp) {
    char buffer[16];
    switch (cp) {
    case U'\t':
        out += "\\t";
        return;
    case U'\n':
        out += "\\n";
        return;
    case U'\r':
        out += "\\r";
        return;
    default:
        break;
    }
    if (cp < 0x80) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(cp));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
    }
    out += buffer;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

std::string ForTerminal(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // DecodeUtf8 advances i by at least one byte on every call, so the loop always ends.
        const char32_t cp = DecodeUtf8(utf8, i);
        if (IsControl(cp)) {
            AppendEscaped(out, cp);
        } else {
            platform::AppendUtf8(out, cp);
        }
    }
    return out;
}

// The text is turned into UTF-8 before escaping, so code-page bytes that stand for C1 controls are
// escaped too.
std::string TagTextForTerminal(std::string_view ansi) {
    return ForTerminal(platform::AnsiToUtf8(ansi));
}

} // namespace mirelvo::cli

// SPDX-License-Identifier: MIT
// Windows-1252 as the stand-in for the system's 8-bit code page outside Windows.
#include "platform/CodePage.h"

#include <array>
#include <cstdint>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace mirelvo::platform {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252 (the rest of the code page equals Latin-1). The five
// undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D pair with the C1 controls of their value.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021', // 80
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F', // 88
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', // 90
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178', // 98
};

} // namespace

#if defined(_WIN32)

void AppendUnitAsAnsi(std::string& text, char16_t unit) {
    const wchar_t wide = static_cast<wchar_t>(unit);
    char bytes[8];
    const int n = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (n > 0) {
        text.append(bytes, static_cast<size_t>(n));
    } else {
        text += '?';
    }
}

#else

void AppendUnitAsAnsi(std::string& text, char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        text += static_cast<char>(unit);
        return;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            text += static_cast<char>(0x80 + i);
            return;
        }
    }
    text += '?';
}

#endif

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t AnsiToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighControls[byte - 0x80];
    }
    return byte;
}

#if defined(_WIN32)

std::string AnsiToUtf8(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Byte by byte, so that NUL bytes and double-byte characters both survive.
        const int len = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
        wchar_t wide[2];
        const int n = MultiByteToWideChar(CP_ACP, 0, text.data() + i, len, wide, 2);
        for (int k = 0; k < n; ++k) {
            AppendUtf8(out, static_cast<char32_t>(wide[k]));
        }
        i += static_cast<std::size_t>(len);
    }
    return out;
}

#else

std::string AnsiToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        AppendUtf8(out, AnsiToCodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

#endif

} // namespace mirelvo::platform

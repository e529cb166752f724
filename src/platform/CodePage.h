// SPDX-License-Identifier: MIT
// The system's 8-bit code page: tag text is kept in it, output and file names leave it as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace mirelvo::platform {

// Appends one 16-bit unit converted on its own to the system's 8-bit code page. Outside
// Windows, Windows-1252 stands in for that code page: the unit becomes the byte that decodes
// to it there, or "?" when no byte does (surrogates included).
void AppendUnitAsAnsi(std::string& text, char16_t unit);

// The Unicode character that one byte of the 8-bit code page stands for. The five bytes that
// Windows-1252 leaves undefined stand for the C1 controls of the same value.
char32_t AnsiToCodePoint(unsigned char byte);

// Appends one Unicode character as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// 8-bit text in the code page as UTF-8; every byte round-trips, NUL bytes included.
std::string AnsiToUtf8(std::string_view text);

} // namespace mirelvo::platform

// SPDX-License-Identifier: MIT
// Test support: the JSON lines that mirelvo-cli writes, parsed.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirelvo::test {

// One JSON object per line of `out`, keys in their order.
inline std::vector<nlohmann::ordered_json> JsonLines(const std::string& out) {
    std::vector<nlohmann::ordered_json> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::size_t stop = end == std::string::npos ? out.size() : end;
        lines.push_back(nlohmann::ordered_json::parse(out.substr(start, stop - start)));
        start = stop + 1;
    }
    return lines;
}

} // namespace mirelvo::test

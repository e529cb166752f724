// SPDX-License-Identifier: MIT
// `mirelvo-cli info`: what the readers find in each file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Inspection.h"

namespace mirelvo::cli {

// One file's results as the JSON object of the command-line contract, keys in its order.
nlohmann::ordered_json InfoJson(const std::string& path, const Inspector& inspector);

// One file's results as readable text, several lines, no control character raw.
std::string InfoText(const std::string& path, const Inspector& inspector);

// Reads every file and writes one JSON line or one readable block per file. Returns the exit
// status: 0 when every file's output was written.
int RunInfo(const std::vector<std::string>& files, bool json, std::ostream& out);

} // namespace mirelvo::cli

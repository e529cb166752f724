// SPDX-License-Identifier: MIT
// `mirelvo-cli convert`: a conversion pass over folders and files.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Conversao.h"

namespace mirelvo::cli {

struct ConvertOptions {
    bool genre = false;  // "Separar por Gênero"
    bool keep = false;   // "Manter arquivo original"
    bool dryRun = false; // change nothing, report what the run would do
    bool json = false;
    std::vector<std::string> paths;
};

// One file's outcome as the JSON object of the command-line contract, keys in its order.
nlohmann::ordered_json ConvertJson(const Resultado& resultado, bool dryRun);

// One file's outcome as one readable line (no newline), no control character raw.
std::string ConvertText(const Resultado& resultado, bool dryRun);

// The folder a file PATH is converted in: its folder part, or "." when it has none.
std::string FolderOf(const std::string& path);

// Runs the passes, one per PATH in order, writing a line per file to `out`; progress goes to
// `progress` when it is not null. Returns the exit status: 0 when no move or copy failed, 1
// when one did, 2 (with a message on `err`, before anything changes) when a PATH does not
// exist.
int RunConvert(const ConvertOptions& options, std::ostream& out, std::ostream& err,
               std::ostream* progress);

} // namespace mirelvo::cli

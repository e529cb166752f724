// SPDX-License-Identifier: MIT
// mirelvo-cli: the command-line front end.
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/InfoCommand.h"

namespace {

constexpr int kUsageError = 2;

struct InfoOptions {
    bool json = false;
    std::vector<std::string> files;
};

void AddInfo(CLI::App& app, InfoOptions& options) {
    CLI::App* info = app.add_subcommand(
        "info", "Show what the readers find in each file: its tags and its MPEG audio.");
    info->add_flag("--json", options.json,
                   "Write exactly one JSON object per file per line instead of readable text.");
    info->add_option("FILE", options.files, "Files to read.")->required();
    info->footer(
        "Each file is read by the ID3v1 reader (the tag in its last 128 bytes), the ID3v2\n"
        "reader (the tag at its start) and the MPEG audio analyser (first frame, bit rate,\n"
        "playing time, VBR header, encoder mark, and whether it holds usable MPEG audio).\n"
        "Files that cannot be opened still get their entry, with every \"ok\" false.");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Mirelvo renames audio files after the tags inside them: \"Artist - Title.ext\"."};
    app.name("mirelvo-cli");
    app.set_version_flag("--version", std::string("mirelvo-cli ") + MIRELVO_VERSION);
    app.require_subcommand(1);
    app.footer("Exit status: 0 on success, 2 for a usage error.\n"
               "Run 'mirelvo-cli COMMAND --help' for the options of a command.");

    InfoOptions info;
    AddInfo(app, info);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kUsageError;
    }

    if (app.got_subcommand("info")) {
        return mirelvo::cli::RunInfo(info.files, info.json, std::cout);
    }
    return kUsageError;
}

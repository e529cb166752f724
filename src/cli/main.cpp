// SPDX-License-Identifier: MIT
// mirelvo-cli: the command-line front end.
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/ConvertCommand.h"
#include "cli/InfoCommand.h"
#include "platform/Process.h"

namespace {

// Every parse failure returns this status, as the help footers promise, and so does the fallback
// at the end of main.
constexpr int kUsageError = 2;

// CLI11 writes these fields through references taken in AddInfo, so the struct must stay alive
// until after app.parse.
struct InfoOptions {
    bool json = false;
    std::vector<std::string> files;
};

void AddInfo(CLI::App& app, InfoOptions& options) {
    CLI::App* info = app.add_subcommand(
        "info", "Show what the readers find in each file: its tags and its MPEG audio.");
    info->add_flag("--json", options.json,
                   "Write exactly one JSON object per file per line instead of readable text.");
    // With required(), "info" given without a file is a parse error and exits with status 2.
    info->add_option("FILE", options.files, "Files to read.")->required();
    info->footer(
        "Each file is read by the ID3v1 reader (the tag in its last 128 bytes), the ID3v2\n"
        "reader (the tag at its start) and the MPEG audio analyser (first frame, bit rate,\n"
        "playing time, VBR header, encoder mark, and whether it holds usable MPEG audio).\n"
        "Files that cannot be opened still get their entry, with every \"ok\" false.");
}

void AddConvert(CLI::App& app, mirelvo::cli::ConvertOptions& options) {
    CLI::App* convert = app.add_subcommand(
        "convert", "Rename audio files to \"Artist - Title.ext\" after their tags.");
    convert->add_flag("--genre", options.genre,
                      "Put each file into a subfolder named after its genre (created when "
                      "missing), inside the folder it is converted in.");
    convert->add_flag("--keep", options.keep,
                      "Keep the original: copy each file to its new name instead of moving it.");
    convert->add_flag("--dry-run", options.dryRun,
                      "Change nothing; report what the same run would do.");
    convert->add_flag("--json", options.json,
                      "Write exactly one JSON object per file per line instead of readable text.");
    convert->add_option("PATH", options.paths, "Folders and files to convert.")->required();
    convert->footer(
        "A folder stands for its .mp3, .wav and .wma files (any letter case; hidden files\n"
        "left out), sorted by name; a file stands for itself, whatever its extension. Each\n"
        "file converts in its own folder, or in that folder's genre subfolder with --genre.\n"
        "\n"
        "A file is renamed only when it holds MPEG audio and its ID3v2 tag (or, without\n"
        "one, its ID3v1 tag) gives a title or an artist. The characters \\ / : * ? \" < > |\n"
        "become blanks. An existing file is never replaced: a file whose new name is\n"
        "taken stays as it is (\"target-exists\"). Every other file stays untouched too, with\n"
        "its reason: missing, unreadable, not-mpeg-audio, no-title-or-artist,\n"
        "already-named, io-error.\n"
        "\n"
        "Exit status: 0 when no move or copy failed, 1 when one did, 2 for a usage error\n"
        "or a PATH that does not exist (nothing is changed then).\n"
        "\n"
        "Example: mirelvo-cli convert --dry-run ~/Music    then    mirelvo-cli convert ~/Music");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Mirelvo renames audio files after the tags inside them: \"Artist - Title.ext\"."};
    app.name("mirelvo-cli");
    app.set_version_flag("--version", std::string("mirelvo-cli ") + MIRELVO_VERSION);
    // Exactly one subcommand is needed: none, or two, makes parse throw a ParseError.
    app.require_subcommand(1);
    app.footer("Exit status: 0 on success, 1 when a file could not be moved or copied, 2 for a\n"
               "usage error.\n"
               "Run 'mirelvo-cli COMMAND --help' for the options of a command.");

    // Both option structs live in main's scope, so the references bound to them stay valid through
    // parse and the Run calls.
    InfoOptions info;
    AddInfo(app, info);
    mirelvo::cli::ConvertOptions convert;
    AddConvert(app, convert);

    // In CLI11 the help and version requests derive from ParseError. They must be caught before
    // the ParseError handler, or asking for help would exit with 2 instead of app.exit's status.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the error message and usage. Its own status is discarded so that every
        // usage error exits with kUsageError.
        app.exit(e);
        return kUsageError;
    }

    if (app.got_subcommand("info")) {
        return mirelvo::cli::RunInfo(info.files, info.json, std::cout);
    }
    if (app.got_subcommand("convert")) {
        mirelvo::platform::IgnoreFileSizeSignal();
        // RunConvert gets std::cerr as its last argument only when stderr is a terminal, and null
        // when it is redirected.
        const bool terminal = mirelvo::platform::IsTerminal(stderr);
        return mirelvo::cli::RunConvert(convert, std::cout, std::cerr,
                                        terminal ? &std::cerr : nullptr);
    }
    // This is reached only if parsing succeeded with neither subcommand selected.
    return kUsageError;
}

// SPDX-License-Identifier: MIT
// The conversion core: name cleaning, extension, the composed names, the tag lookup on real
// files, and the order of the two passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Conversao.h"
#include "app/NomeDestino.h"
#include "app/U_Funcoes.h"
#include "support/AudioFiles.h"
#include "support/TestFiles.h"

namespace mirelvo {
namespace {

using namespace std::string_literals;
using test::FrameStream;
using test::ID3v1Tag;
using test::ID3v2Tag;
using test::TempDir;

TEST(RemoveCaracterInvalido, BlanksTheNineCharactersAndNothingElse) {
    EXPECT_EQ(RemoveCaracterInvalido("a\\b/c:d*e?f\"g<h>i|j"), "a b c d e f g h i j");
    // Control characters, NULs and high bytes stay; the length never changes.
    const std::string kept = "\x01\tA\0B\x7F\x81\xE9 "s;
    EXPECT_EQ(RemoveCaracterInvalido(kept), kept);
    EXPECT_EQ(RemoveCaracterInvalido("Why?"), "Why ");
    EXPECT_EQ(RemoveCaracterInvalido(""), "");
}

TEST(Extensao, IsTheTextFromTheLastDotWhenNoSeparatorFollows) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"dir/a.mp3", ".mp3"}, {"a.MP3", ".MP3"}, {"x.tar.Gz", ".Gz"}, {"dir.x/file", ""},
        {"dir.x\\file", ""},   {"c.d:file", ""},  {"noextension", ""}, {"dir/.hidden", ".hidden"},
        {"a.", "."},           {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Extensao(c.path), c.extension) << c.path;
    }
}

TEST(NomeDestino, ControlBytesBecomeBlanksAndTextBecomesUtf8) {
    // Names are artist, " - ", title, then the extension appended directly. Each control byte,
    // such as newline, NUL, ESC or 0x9D, becomes one blank, so "T\x9D" ends in a blank before
    // .mp3.
    EXPECT_EQ(NomeDoArquivo("A\nB", "T\x9D", ".mp3"), "A B - T .mp3");
    EXPECT_EQ(NomeDoArquivo("Nul\0Artist"s, "Esc\x1b[2J", ".Mp3"), "Nul Artist - Esc [2J.Mp3");
    // An empty artist or title still keeps the separator, giving " - T" or "A - ".
    EXPECT_EQ(NomeDoArquivo("", "T", ".mp3"), " - T.mp3");
    EXPECT_EQ(NomeDoArquivo("A", "", ".mp3"), "A - .mp3");
    // 0xE9 becomes the UTF-8 pair C3 A9 for é, and 0x80 the three bytes E2 82 AC for €. An empty
    // extension adds nothing after the title.
    EXPECT_EQ(NomeDoArquivo("Caf\xE9", "\x80", ""), "Caf\xC3\xA9 - \xE2\x82\xAC");
}

// The folder name is empty when only dots, blanks and control bytes remain. Controls at the ends
// are trimmed, one inside becomes a blank as in "R &B", and dots next to letters stay.
TEST(NomeDestino, GenreOfDotsOrControlsAloneCountsAsEmpty) {
    const struct {
        std::string genre;
        const char* folder;
    } cases[] = {
        {"Rock", "Rock"},
        {"..", ""},
        {".", ""},
        {" ... ", ""},
        {"\x7F..\x81", ""},
        {"Rock\x8F", "Rock"},
        {"R\x01&B", "R &B"},
        {"..Rock", "..Rock"},
        {"", ""},
        {"M\xFAsica", "M\xC3\xBAsica"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NomeDaPastaDeGenero(c.genre), c.folder) << c.genre;
    }
}

// A lookup on a real file: the three fields, or "untouched" marked by values set before.
struct LookupCase {
    const char* name;
    std::string bytes;
    // false when the lookup must leave every field as it was, which shows as the values of the
    // previously loaded file.
    bool filled;
    std::string title;
    std::string artist;
    std::string genre;
};

TEST(CarregaTAG, TakesID3v2WhenPresentElseID3v1) {
    const std::string audio = FrameStream(20000);
    // ID3v1 genre numbers map to names: 13 to Pop, and 62 to a name whose slash is cleaned to a
    // blank. 200 has no name and gives an empty genre. Tags without audio frames, no tag and an
    // empty file change nothing.
    const LookupCase cases[] = {
        {"v2", ID3v2Tag("Song", "Band", "Rock") + audio, true, "Song", "Band", "Rock"},
        {"v2 wins over v1", ID3v2Tag("Two", "B2", "") + audio + ID3v1Tag("One", "B1", 17), true,
         "Two", "B2", ""},
        // Final even without title or artist: the ID3v1 tag is not consulted.
        {"v2 album only", ID3v2Tag("", "", "", "Album") + audio + ID3v1Tag("One", "B1", 17), true,
         "", "", ""},
        {"v1 only", audio + ID3v1Tag("One", "B1", 13), true, "One", "B1", "Pop"},
        {"v1 genre with a slash", audio + ID3v1Tag("T", "A", 62), true, "T", "A", "Pop Funk"},
        {"v1 genre without a name", audio + ID3v1Tag("T", "A", 200), true, "T", "A", ""},
        {"cleaned", ID3v2Tag("Why?", "AC/DC", "  <Rock>  ") + audio, true, "Why ", "AC DC", "Rock"},
        {"genre of the nine alone", ID3v2Tag("T", "A", "\\/:*?") + audio, true, "T", "A", ""},
        {"genre controls trimmed", ID3v2Tag("T", "A", "\x01Jazz\x1f") + audio, true, "T", "A",
         "Jazz"},
        {"no tag", audio, false, "", "", ""},
        {"tags but no audio",
         ID3v2Tag("T", "A", "G") + std::string(3000, '\0') + ID3v1Tag("T", "A", 1), false, "", "",
         ""},
        {"empty file", "", false, "", "", ""},
    };
    const TempDir dir;
    const auto disco = SistemaReal();
    Conversor conversor(*disco);
    // A tagged file loaded before each case, so a lookup that changes nothing leaves Old, Older
    // and Oldest in place.
    const std::string previous =
        dir.Write("previous.mp3", ID3v2Tag("Old", "Older", "Oldest") + audio);
    for (const LookupCase& c : cases) {
        // Fields that the lookup leaves alone keep the values of the file before.
        conversor.EsvaziaCampos();
        conversor.CarregaTAG(previous);
        conversor.CarregaTAG(dir.Write(c.name, c.bytes));
        if (c.filled) {
            EXPECT_EQ(conversor.GetTitulo(), c.title) << c.name;
            EXPECT_EQ(conversor.GetArtista(), c.artist) << c.name;
            EXPECT_EQ(conversor.GetGenero(), c.genre) << c.name;
        } else {
            EXPECT_EQ(conversor.GetTitulo(), "Old") << c.name;
            EXPECT_EQ(conversor.GetGenero(), "Oldest") << c.name;
        }
    }
    // An empty path, a directory and a missing file also leave the fields alone. The artist is
    // still Older from the last load of previous.
    for (const std::string& path : {std::string(), dir.Path().string(), dir.File("missing.mp3")}) {
        conversor.CarregaTAG(path);
        EXPECT_EQ(conversor.GetArtista(), "Older") << path;
    }
}

// A file list that records what a pass does to it.
class FakeList final : public ListaDeArquivos {
public:
    // names and selected pair up by index. The log is held by reference and shared with the front,
    // so both append to one sequence.
    FakeList(std::vector<std::string> names, std::vector<bool> selected,
             std::vector<std::string>& log)
        : names_(std::move(names)), selected_(std::move(selected)), log_(log) {}
    void SelectAll() override {
        log_.push_back("select all");
        std::fill(selected_.begin(), selected_.end(), true);
    }
    int Count() const override { return static_cast<int>(names_.size()); }
    void SetItemIndex(int index) override { focused_ = index; }
    bool Selected(int index) const override { return selected_[static_cast<std::size_t>(index)]; }
    std::string FileName() const override {
        return Selected(focused_) ? names_[static_cast<std::size_t>(focused_)] : "";
    }
    void Update() override { log_.push_back("update"); }
    void Repaint() override { log_.push_back("repaint"); }

private:
    std::vector<std::string> names_;
    std::vector<bool> selected_;
    std::vector<std::string>& log_;
    int focused_ = -1;
};

// A front end whose options change with every file; it can fail on a chosen file.
class FakeFront final : public FrenteDoPasse {
public:
    // failOn is the index of the options read that throws, counting from 0, so -1 never matches.
    // Every other read returns a new folder, folder0, folder1 and so on.
    explicit FakeFront(std::vector<std::string>& log, int failOn = -1)
        : log_(log), failOn_(failOn) {}
    Opcoes OpcoesAtuais() override {
        if (reads_ == failOn_) {
            throw std::runtime_error("fails");
        }
        return Opcoes{false, false, "folder" + std::to_string(reads_++)};
    }
    void CursorAmpulheta() override { log_.push_back("hourglass"); }
    void CursorPadrao() override { log_.push_back("default pointer"); }
    // Logs the reported file name, so the log shows where each conversion falls between the other
    // steps.
    void Convertido(const Resultado& resultado) override { log_.push_back(resultado.Arquivo); }

private:
    std::vector<std::string>& log_;
    int failOn_;
    int reads_ = 0;
};

TEST(Passes, AllSelectsFirstThenConvertsEveryRowInOrder) {
    const TempDir dir;
    const auto disco = SistemaReal();
    Conversor conversor(*disco);
    std::vector<std::string> log;
    FakeList list({"a", "b", "c"}, {false, true, false}, log);
    FakeFront front(log);
    // The hourglass comes before select all, and every row follows in order even though only b was
    // selected at first. Update, repaint and the default pointer come last.
    ConverterTodas(conversor, list, front);
    EXPECT_EQ(log, (std::vector<std::string>{"hourglass", "select all", "a", "b", "c", "update",
                                             "repaint", "default pointer"}));
}

TEST(Passes, SelectedConvertsOnlySelectedRows) {
    const auto disco = SistemaReal();
    Conversor conversor(*disco);
    std::vector<std::string> log;
    FakeList list({"a", "b", "c", "d"}, {false, true, false, true}, log);
    FakeFront front(log);
    ConverterSelecionadas(conversor, list, front);
    EXPECT_EQ(log, (std::vector<std::string>{"hourglass", "b", "d", "update", "repaint",
                                             "default pointer"}));

    log.clear();
    FakeList none({"a", "b"}, {false, false}, log);
    // With nothing selected the pass still sets and restores the pointer and refreshes the list.
    ConverterSelecionadas(conversor, none, front);
    EXPECT_EQ(log, (std::vector<std::string>{"hourglass", "update", "repaint", "default pointer"}));
}

TEST(Passes, CleanUpRunsWhenAnErrorEscapes) {
    const auto disco = SistemaReal();
    Conversor conversor(*disco);
    for (const bool all : {true, false}) {
        std::vector<std::string> log;
        FakeList list({"a", "b", "c"}, {true, true, true}, log);
        // With failOn 1, the second options read throws. Each round builds a new front and list,
        // so the count starts again.
        FakeFront front(log, 1);
        EXPECT_THROW(all ? ConverterTodas(conversor, list, front)
                         : ConverterSelecionadas(conversor, list, front),
                     std::runtime_error);
        // "c" is never reached; the list is re-read and the pointer restored all the same.
        EXPECT_EQ(std::count(log.begin(), log.end(), "c"), 0);
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ((std::vector<std::string>(log.end() - 3, log.end())),
                  (std::vector<std::string>{"update", "repaint", "default pointer"}));
    }
}

TEST(Passes, OptionsAreReadForEveryFile) {
    const TempDir dir;
    const std::string audio = FrameStream(20000);
    const std::string first = dir.Write("1.mp3", ID3v2Tag("T1", "A", "") + audio);
    const std::string second = dir.Write("2.mp3", ID3v2Tag("T2", "A", "") + audio);
    std::filesystem::create_directory(dir.Path() / "folder0");
    std::filesystem::create_directory(dir.Path() / "folder1");

    // The front's current folder changes between the two files.
    class Front final : public FrenteDoPasse {
    public:
        explicit Front(std::string base) : base_(std::move(base)) {}
        Opcoes OpcoesAtuais() override {
            // Read 0 gives folder0 with both flags false. Read 1 sets the second flag and gives
            // folder1; the count advances only after the flags are built.
            return Opcoes{false, reads_ == 1, base_ + "/folder" + std::to_string(reads_++)};
        }
        void CursorAmpulheta() override {}
        void CursorPadrao() override {}
        std::vector<Resultado> results;
        void Convertido(const Resultado& r) override { results.push_back(r); }

    private:
        std::string base_;
        int reads_ = 0;
    } front(dir.Path().string());
    const auto disco = SistemaReal();
    Conversor conversor(*disco);
    // The pass converts both paths, so the rows that ListaSimples::DosCaminhos builds must count
    // as selected.
    ListaSimples list = ListaSimples::DosCaminhos({first, second});
    ConverterSelecionadas(conversor, list, front);
    ASSERT_EQ(front.results.size(), 2u);
    // The first file is moved into folder0 as "A - T1.mp3". The second flag, set on the second
    // read, turns that one into a copy into folder1, so its source still exists.
    EXPECT_EQ(front.results[0].Operacao, Acao::Mover);
    EXPECT_EQ(front.results[0].Destino, dir.Path().string() + "/folder0/A - T1.mp3");
    EXPECT_EQ(front.results[1].Operacao, Acao::Copiar);
    EXPECT_EQ(front.results[1].Destino, dir.Path().string() + "/folder1/A - T2.mp3");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "folder0/A - T1.mp3"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "folder1/A - T2.mp3"));
    EXPECT_TRUE(std::filesystem::exists(second));
}

} // namespace
} // namespace mirelvo

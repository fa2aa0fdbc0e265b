// qm_sfx: synth parameter files and note patterns -> mastered 16-bit mono 44.1 kHz WAV, and a
// report that measures every sound of the content as a player hears it.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/lib/Master.h"
#include "tools/lib/Music.h"
#include "tools/lib/SoundReport.h"
#include "tools/lib/Synth.h"
#include "tools/lib/Wav.h"

namespace {

bool ReadText(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

int Write(const std::string& out, const std::vector<float>& samples) {
    if (!qm::tools::WriteWav(out, qm::tools::ToPcm16(samples), qm::tools::kSampleRate)) {
        fmt::print(stderr, "qm_sfx: cannot write {}\n", out);
        return 1;
    }
    return 0;
}

// out.wav, out_2.wav, out_3.wav ...
std::string TakePath(const std::string& out, int take) {
    if (take == 0) return out;
    const std::filesystem::path p(out);
    return (p.parent_path() / fmt::format("{}_{}{}", p.stem().string(), take + 1, p.extension().string()))
        .string();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Synthesise the game's sound effects and music loops into WAV files"};
    app.require_subcommand(1);
    std::string in, out, mastering, content;
    bool json = false;
    auto* sound =
        app.add_subcommand("sound", "render one sound parameter file (and its takes: OUT_2.wav, ...)");
    auto* music = app.add_subcommand("music", "render one music pattern file as a seamless loop");
    for (auto* sc : {sound, music}) {
        sc->add_option("input", in, "parameter JSON")->required()->check(CLI::ExistingFile);
        sc->add_option("output", out, "WAV to write")->required();
        sc->add_option("--mastering", mastering, "mastering settings (category levels)")
            ->check(CLI::ExistingFile);
    }
    auto* report = app.add_subcommand("report", "measure every sound and music loop of the content");
    report->add_option("--content", content, "the authored content folder")
        ->required()
        ->check(CLI::ExistingDirectory);
    report->add_flag("--strict", json, "exit 1 when a sound cannot be rendered");
    CLI11_PARSE(app, argc, argv);

    if (*report) {
        const auto r = qm::tools::BuildSoundReport(content);
        fmt::print("{}", qm::tools::FormatSoundReport(r));
        return (json && !r.ok) ? 1 : 0;
    }

    qm::tools::MasterSettings master;
    std::string text, err;
    if (!mastering.empty()) {
        if (!ReadText(mastering, text) || !qm::tools::ParseMasterJson(text, master, err)) {
            fmt::print(stderr, "qm_sfx: {}: {}\n", mastering, err.empty() ? "cannot read" : err);
            return 1;
        }
    }
    if (!ReadText(in, text)) {
        fmt::print(stderr, "qm_sfx: {}: cannot read\n", in);
        return 1;
    }
    if (*sound) {
        const auto p = qm::tools::ParseSoundJson(text);
        if (!p.ok) {
            fmt::print(stderr, "qm_sfx: {}: {}\n", in, p.error);
            return 1;
        }
        for (int take = 0; take < p.params.variants; ++take) {
            auto samples = qm::tools::RenderSound(qm::tools::Variant(p.params, take));
            if (!mastering.empty() && !p.params.category.empty()) {
                const auto m = qm::tools::MasterSound(samples, p.params.category, master);
                if (!m.ok) {
                    fmt::print(stderr, "qm_sfx: {}: {}\n", in, m.error);
                    return 1;
                }
            }
            if (Write(TakePath(out, take), samples) != 0) return 1;
        }
        return 0;
    }
    auto m = qm::tools::RenderMusicJson(text);
    if (!m.ok) {
        fmt::print(stderr, "qm_sfx: {}: {}\n", in, m.error);
        return 1;
    }
    if (auto t = master.targets.find("music"); t != master.targets.end())
        MasterLoop(m.samples, t->second, master);
    return Write(out, m.samples);
}

// qm_sfx: synth parameter files and note patterns -> 16-bit mono 44.1 kHz WAV.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <sstream>

#include "tools/lib/Music.h"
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Synthesise the game's sound effects and music loops into WAV files"};
    app.require_subcommand(1);
    std::string in, out;
    auto* sound = app.add_subcommand("sound", "render one sound parameter file");
    auto* music = app.add_subcommand("music", "render one music pattern file as a seamless loop");
    for (auto* sc : {sound, music}) {
        sc->add_option("input", in, "parameter JSON")->required()->check(CLI::ExistingFile);
        sc->add_option("output", out, "WAV to write")->required();
    }
    CLI11_PARSE(app, argc, argv);

    std::string text;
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
        return Write(out, qm::tools::RenderSound(p.params));
    }
    const auto m = qm::tools::RenderMusicJson(text);
    if (!m.ok) {
        fmt::print(stderr, "qm_sfx: {}: {}\n", in, m.error);
        return 1;
    }
    return Write(out, m.samples);
}

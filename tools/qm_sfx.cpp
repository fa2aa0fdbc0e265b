// qm_sfx: synth parameter files and note patterns -> mastered 16-bit mono 44.1 kHz WAV, or Ogg
// Vorbis for music and long sounds, and a report that measures every sound of the content as a
// player hears it.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/lib/Master.h"
#include "tools/lib/Music.h"
#include "tools/lib/SoundReport.h"
#include "tools/lib/Synth.h"
#include "tools/lib/Vorbis.h"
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

// Quality 0.4 on libvorbis's scale (about 110 kbit/s for mono): no audible loss on synth voices.
constexpr float kOggQuality = 0.4f;

// Writes `out` as WAV, or as Ogg Vorbis when it ends in .ogg or when the sound is longer than
// oggOver seconds (then beside it with .ogg). The other file of the pair is removed, so a sound
// that changed length is never found in its old form.
int Write(const std::string& out, const std::vector<float>& samples, double oggOver) {
    namespace fs = std::filesystem;
    const double seconds = static_cast<double>(samples.size()) / qm::tools::kSampleRate;
    fs::path path(out);
    const bool ogg = path.extension() == ".ogg" || (oggOver > 0 && seconds > oggOver);
    fs::path other = path;
    if (ogg) {
        path.replace_extension(".ogg");
        other.replace_extension(".wav");
    } else {
        other.replace_extension(".ogg");
    }
    std::error_code ec;
    if (other != path) fs::remove(other, ec);
    std::string why;
    const bool ok =
        ogg ? qm::tools::WriteOggVorbis(path.string(), samples, qm::tools::kSampleRate, kOggQuality, &why)
            : qm::tools::WriteWav(path.string(), qm::tools::ToPcm16(samples), qm::tools::kSampleRate);
    if (!ok) {
        fmt::print(stderr, "qm_sfx: cannot write {}{}{}\n", path.string(), why.empty() ? "" : ": ", why);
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
    CLI::App app{"Synthesise the game's sound effects and music loops into WAV or Ogg Vorbis files"};
    app.require_subcommand(1);
    std::string in, out, mastering, content;
    bool json = false;
    double oggOver = 0;
    auto* sound =
        app.add_subcommand("sound", "render one sound parameter file (and its takes: OUT_2.wav, ...)");
    auto* music = app.add_subcommand("music", "render one music pattern file as a seamless loop");
    for (auto* sc : {sound, music}) {
        sc->add_option("input", in, "parameter JSON")->required()->check(CLI::ExistingFile);
        sc->add_option("output", out, "file to write: .wav, or .ogg for Ogg Vorbis")->required();
        sc->add_option("--mastering", mastering, "mastering settings (category levels)")
            ->check(CLI::ExistingFile);
    }
    sound->add_option("--ogg-over", oggOver,
                      "write Ogg Vorbis (.ogg beside the output) above this many seconds");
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
            if (Write(TakePath(out, take), samples, oggOver) != 0) return 1;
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
    return Write(out, m.samples, 0);
}

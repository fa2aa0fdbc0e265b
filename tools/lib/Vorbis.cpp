/*
 * Encodes mono samples to an Ogg Vorbis file through libvorbis and libogg. Samples enter the
 * analysis state in chunks, come out as blocks, then packets, then pages, and each page goes to a
 * temporary file that replaces the target only after a clean close. Encoder owns the library state
 * and releases it on every return path.
 */
#include "tools/lib/Vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qm::tools {

namespace {
// The constructor sets up only the info and comment parts. The other three are started later, and
// dsp records that, so an early return does not clear state that was never initialised. They are
// cleared in the reverse order of their setup.
struct Encoder {
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_stream_state os{};
    bool dsp = false;
    Encoder() {
        vorbis_info_init(&vi);
        vorbis_comment_init(&vc);
    }
    ~Encoder() {
        if (dsp) {
            ogg_stream_clear(&os);
            vorbis_block_clear(&vb);
            vorbis_dsp_clear(&vd);
        }
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
};

bool WritePage(std::FILE* f, const ogg_page& pg) {
    return std::fwrite(pg.header, 1, static_cast<size_t>(pg.header_len), f) ==
               static_cast<size_t>(pg.header_len) &&
           std::fwrite(pg.body, 1, static_cast<size_t>(pg.body_len), f) == static_cast<size_t>(pg.body_len);
}
}  // namespace

bool WriteOggVorbis(const std::string& path, const std::vector<float>& samples, int sampleRate, float quality,
                    std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    Encoder e;
    if (vorbis_encode_init_vbr(&e.vi, 1, sampleRate, std::clamp(quality, -0.1f, 1.0f)) != 0)
        return fail("the encoder does not take these settings");
    vorbis_comment_add_tag(&e.vc, "ENCODER", "qm_sfx");
    vorbis_analysis_init(&e.vd, &e.vi);
    vorbis_block_init(&e.vd, &e.vb);
    // A fixed stream serial: the same input always gives the same bytes.
    ogg_stream_init(&e.os, 0x51u);
    e.dsp = true;

    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return fail("cannot open the file for writing");
    bool ok = true;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&e.vd, &e.vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.os, &header);
    ogg_stream_packetin(&e.os, &comments);
    ogg_stream_packetin(&e.os, &codebooks);
    ogg_page pg;
    while (ok && ogg_stream_flush(&e.os, &pg) != 0) ok = WritePage(f, pg);

    constexpr size_t kChunk = 4096;
    size_t at = 0;
    bool eos = false;
    while (ok && !eos) {
        // 10000 samples go in as 4096, 4096 and 1808, and the next pass finds n = 0 and signals
        // the end. Empty input signals it on the first pass.
        const size_t n = std::min(kChunk, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&e.vd, 0);  // end of stream
        } else {
            float** buf = vorbis_analysis_buffer(&e.vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) buf[0][i] = std::clamp(samples[at + i], -1.0f, 1.0f);
            vorbis_analysis_wrote(&e.vd, static_cast<int>(n));
            at += n;
        }
        while (ok && vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
            vorbis_analysis(&e.vb, nullptr);
            vorbis_bitrate_addblock(&e.vb);
            ogg_packet op;
            while (ok && vorbis_bitrate_flushpacket(&e.vd, &op) == 1) {
                ogg_stream_packetin(&e.os, &op);
                while (ok && ogg_stream_pageout(&e.os, &pg) != 0) {
                    ok = WritePage(f, pg);
                    // The outer loop ends here, once the page marked as last is written, and not
                    // when the samples run out.
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
    }
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts because buffered data may fail to reach the disk only now.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(tmp, ec);
        return fail("cannot write the file");
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) return fail("cannot move the file into place");
    return true;
}

}  // namespace qm::tools

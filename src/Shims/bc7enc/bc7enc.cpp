// Mode 6 BC7 encoder: principal-axis and bounding-box endpoint guesses, every
// p-bit pair tried, then least-squares refinement of the endpoints from the
// chosen indices. The error is the squared difference weighted per channel.

#include "bc7enc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int kIndexWeights[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

std::once_flag g_initOnce;
// Best 7-bit code for an 8-bit value when the endpoint's p-bit is 0 or 1.
uint8_t g_quant[2][256];

struct Endpoints {
    uint8_t q[2][4] = {}; // 7-bit codes of endpoint 0 and 1
    uint8_t p[2] = {};
};

struct Trial {
    Endpoints ends;
    uint8_t index[16] = {};
    uint64_t error = UINT64_MAX;
};

struct Block {
    int texel[16][4];
    uint32_t weight[4];
};

void buildTables()
{
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 256; ++v) {
            int best = 0, bestErr = 1 << 30;
            for (int q = 0; q < 128; ++q) {
                const int err = std::abs(((q << 1) | p) - v);
                if (err < bestErr) {
                    bestErr = err;
                    best = q;
                }
            }
            g_quant[p][v] = static_cast<uint8_t>(best);
        }
}

int clampByte(float v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

// Chooses the nearest palette entry per texel; returns the summed error.
uint64_t assignIndices(const Block& block, const Endpoints& ends, uint8_t index[16])
{
    int palette[16][4];
    for (int c = 0; c < 4; ++c) {
        const int e0 = (ends.q[0][c] << 1) | ends.p[0];
        const int e1 = (ends.q[1][c] << 1) | ends.p[1];
        for (int i = 0; i < 16; ++i)
            palette[i][c] = ((64 - kIndexWeights[i]) * e0 + kIndexWeights[i] * e1 + 32) >> 6;
    }
    uint64_t total = 0;
    for (int t = 0; t < 16; ++t) {
        uint64_t best = UINT64_MAX;
        for (int i = 0; i < 16; ++i) {
            uint64_t err = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = block.texel[t][c] - palette[i][c];
                err += static_cast<uint64_t>(d * d) * block.weight[c];
            }
            if (err < best) {
                best = err;
                index[t] = static_cast<uint8_t>(i);
            }
        }
        total += best;
    }
    return total;
}

// Quantises a pair of float endpoints with every p-bit pair; keeps the best.
void tryEndpoints(const Block& block, const float e0[4], const float e1[4], Trial& best)
{
    for (int p0 = 0; p0 < 2; ++p0)
        for (int p1 = 0; p1 < 2; ++p1) {
            Trial trial;
            trial.ends.p[0] = static_cast<uint8_t>(p0);
            trial.ends.p[1] = static_cast<uint8_t>(p1);
            for (int c = 0; c < 4; ++c) {
                trial.ends.q[0][c] = g_quant[p0][clampByte(e0[c])];
                trial.ends.q[1][c] = g_quant[p1][clampByte(e1[c])];
            }
            trial.error = assignIndices(block, trial.ends, trial.index);
            if (trial.error < best.error)
                best = trial;
        }
}

// Endpoints that fit the chosen indices best in the least-squares sense.
bool refineEndpoints(const Block& block, const uint8_t index[16], float e0[4], float e1[4])
{
    double a = 0, b = 0, c = 0;
    double x0[4] = {}, x1[4] = {};
    for (int t = 0; t < 16; ++t) {
        const double w = kIndexWeights[index[t]] / 64.0;
        a += (1 - w) * (1 - w);
        b += w * (1 - w);
        c += w * w;
        for (int ch = 0; ch < 4; ++ch) {
            x0[ch] += (1 - w) * block.texel[t][ch];
            x1[ch] += w * block.texel[t][ch];
        }
    }
    const double det = a * c - b * b;
    if (std::fabs(det) < 1e-9)
        return false;
    for (int ch = 0; ch < 4; ++ch) {
        e0[ch] = static_cast<float>((c * x0[ch] - b * x1[ch]) / det);
        e1[ch] = static_cast<float>((a * x1[ch] - b * x0[ch]) / det);
    }
    return true;
}

// The line through the texels' mean along their principal axis, cut at the
// outermost projections.
void principalAxisEndpoints(const Block& block, float e0[4], float e1[4])
{
    float mean[4] = {};
    for (const auto& t : block.texel)
        for (int c = 0; c < 4; ++c)
            mean[c] += t[c] / 16.0f;
    float cov[4][4] = {};
    for (const auto& t : block.texel)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                cov[i][j] += (t[i] - mean[i]) * (t[j] - mean[j]);
    float axis[4] = {1, 1, 1, 1};
    for (int iter = 0; iter < 8; ++iter) {
        float next[4] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                next[i] += cov[i][j] * axis[j];
        const float len =
            std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
        if (len < 1e-6f)
            break;
        for (int i = 0; i < 4; ++i)
            axis[i] = next[i] / len;
    }
    float lo = 0, hi = 0;
    for (const auto& t : block.texel) {
        float d = 0;
        for (int c = 0; c < 4; ++c)
            d += (t[c] - mean[c]) * axis[c];
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    for (int c = 0; c < 4; ++c) {
        e0[c] = mean[c] + lo * axis[c];
        e1[c] = mean[c] + hi * axis[c];
    }
}

void putBits(uint8_t* out, int& pos, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i, ++pos)
        if (value >> i & 1u)
            out[pos >> 3] |= static_cast<uint8_t>(1u << (pos & 7));
}

void packMode6(const Trial& trial, uint8_t* out)
{
    Endpoints ends = trial.ends;
    uint8_t index[16];
    std::memcpy(index, trial.index, sizeof index);
    // The first texel's index is stored in 3 bits, so its top bit must be 0;
    // swapping the endpoints mirrors every index.
    if (index[0] & 8) {
        std::swap(ends.q[0], ends.q[1]);
        std::swap(ends.p[0], ends.p[1]);
        for (uint8_t& i : index)
            i = static_cast<uint8_t>(15 - i);
    }
    std::memset(out, 0, 16);
    int pos = 0;
    putBits(out, pos, 1u << 6, 7);
    for (int c = 0; c < 4; ++c) {
        putBits(out, pos, ends.q[0][c], 7);
        putBits(out, pos, ends.q[1][c], 7);
    }
    putBits(out, pos, ends.p[0], 1);
    putBits(out, pos, ends.p[1], 1);
    for (int t = 0; t < 16; ++t)
        putBits(out, pos, index[t], t == 0 ? 3 : 4);
}

} // namespace

void bc7enc_compress_block_params_init(bc7enc_compress_block_params* params)
{
    if (params)
        *params = bc7enc_compress_block_params{};
}

void bc7enc_compress_block_init()
{
    std::call_once(g_initOnce, buildTables);
}

bool bc7enc_compress_block(void* block, const void* pixelsRGBA, const bc7enc_compress_block_params* params)
{
    if (!block || !pixelsRGBA || !params)
        return false;
    bc7enc_compress_block_init();

    Block in;
    const auto* px = static_cast<const uint8_t*>(pixelsRGBA);
    for (int t = 0; t < 16; ++t)
        for (int c = 0; c < 4; ++c)
            in.texel[t][c] = px[t * 4 + c];
    for (int c = 0; c < 4; ++c)
        in.weight[c] = std::max<uint32_t>(1, params->m_weights[c]);

    Trial best;
    float e0[4], e1[4];
    principalAxisEndpoints(in, e0, e1);
    tryEndpoints(in, e0, e1, best);
    for (int c = 0; c < 4; ++c) {
        e0[c] = 255.0f;
        e1[c] = 0.0f;
        for (const auto& t : in.texel) {
            e0[c] = std::min(e0[c], static_cast<float>(t[c]));
            e1[c] = std::max(e1[c], static_cast<float>(t[c]));
        }
    }
    tryEndpoints(in, e0, e1, best);

    const uint32_t passes = params->m_try_least_squares ? 1 + std::min<uint32_t>(params->m_uber_level, 4) : 0;
    for (uint32_t pass = 0; pass < passes && best.error > 0; ++pass) {
        const uint64_t before = best.error;
        if (!refineEndpoints(in, best.index, e0, e1))
            break;
        tryEndpoints(in, e0, e1, best);
        if (best.error >= before)
            break;
    }
    packMode6(best, static_cast<uint8_t*>(block));
    return true;
}

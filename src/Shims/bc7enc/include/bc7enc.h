#pragma once
// A small BC7 block encoder with the interface of bc7enc. It writes mode 6
// blocks only (one subset, 7.7.7.7 endpoints with a p-bit each, 4-bit indices),
// which suits opaque and alpha textures alike; the partition settings are
// accepted and ignored.

#include <cstdint>

struct bc7enc_compress_block_params {
    uint32_t m_max_partitions = 64;            // ignored: mode 6 has a single subset
    uint32_t m_weights[4] = {128, 64, 16, 32}; // error weight of R, G, B, A
    uint32_t m_uber_level = 0;                 // extra endpoint refinement passes (0 to 4)
    bool m_perceptual = true;
    bool m_try_least_squares = true;
};

// Perceptual weights (128, 64, 16, 32), 64 partitions, uber level 0.
void bc7enc_compress_block_params_init(bc7enc_compress_block_params* params);

// Builds the encoder's tables. Call once before the first block; later calls
// do nothing. Safe to call from several threads.
void bc7enc_compress_block_init();

// Encodes 16 RGBA8 texels (row by row, 64 bytes) into one 16-byte block.
// Returns false only for null arguments.
bool bc7enc_compress_block(void* block, const void* pixelsRGBA, const bc7enc_compress_block_params* params);

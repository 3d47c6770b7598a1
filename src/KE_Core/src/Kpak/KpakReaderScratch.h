#pragma once
// What a KpakReader keeps from read to read: the stored and decrypted bytes of
// the last entry and one Zstandard decoder, so repeated reads neither allocate
// buffers afresh nor rebuild decoder tables.

#include "Kpak/KpakReader.h"

#include <zstd.h>

#include <cstdint>
#include <vector>

struct KpakReader::Scratch {
    Scratch() = default;
    ~Scratch() { ZSTD_freeDCtx(zstd); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Buffers that grew past this are released after the read, so one huge
    // entry does not pin its memory for the reader's lifetime.
    static constexpr size_t kKeepCapacity = size_t(64) << 20;
    void trim()
    {
        if (stored.capacity() > kKeepCapacity)
            std::vector<uint8_t>().swap(stored);
        if (plain.capacity() > kKeepCapacity)
            std::vector<uint8_t>().swap(plain);
    }

    std::vector<uint8_t> stored;
    std::vector<uint8_t> plain;
    ZSTD_DCtx* zstd = nullptr; // created on first use
};

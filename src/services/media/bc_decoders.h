#pragma once

// Block-compressed texture decoders (BC1 to BC7): each 4 × 4 block becomes 16 RGBA texels.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace quorex::media {

enum class BlockFormat { Bc1, Bc2, Bc3, Bc4, Bc5, Bc6hUnsigned, Bc6hSigned, Bc7 };

// Bytes per 4 × 4 block: 8 for BC1 and BC4, 16 for the others.
std::size_t block_bytes(BlockFormat format);

using TexelBlock = std::array<std::uint8_t, 64>;  // 16 texels, RGBA, rows from the top

void decode_bc1_block(const std::uint8_t* block, TexelBlock& out);
void decode_bc2_block(const std::uint8_t* block, TexelBlock& out);
void decode_bc3_block(const std::uint8_t* block, TexelBlock& out);
void decode_bc4_block(const std::uint8_t* block, TexelBlock& out);  // grey, opaque
void decode_bc5_block(const std::uint8_t* block, TexelBlock& out);  // red, green, blue 0
void decode_bc6h_block(const std::uint8_t* block, bool is_signed, TexelBlock& out);  // clamped to 0..1
void decode_bc7_block(const std::uint8_t* block, TexelBlock& out);

// Fills width × height RGBA texels (`out` holds width × height × 4 bytes) from blocks of
// 4 × 4 texels, edge blocks partly used; fails when `data` holds fewer blocks than needed.
Status decode_blocks(BlockFormat format, std::span<const std::uint8_t> data, std::uint32_t width,
                     std::uint32_t height, std::vector<std::uint8_t>& out);

// The partition tables that BC6H and BC7 share, for tests: subset of each texel and anchors.
std::uint8_t bc_partition_subset(int subsets, int partition, int texel);
int bc_anchor_texel(int subsets, int partition, int subset);

}  // namespace quorex::media

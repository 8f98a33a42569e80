/*
 * Declares the MD5 block function; blocks counts 64-byte units, not bytes.
 */
#pragma once

#include <cstddef>
#include <cstdint>

void md5_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks);

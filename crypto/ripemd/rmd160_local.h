/*
 * Declares the block function shared by the digest interface and the compression code.
 */
#pragma once

#include <cstddef>
#include <cstdint>

void ripemd160_block_data_order(std::uint32_t* h, const void* in, std::size_t blocks);

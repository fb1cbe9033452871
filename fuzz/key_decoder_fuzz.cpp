// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Fuzzes the key decoder with keyboard bytes, in UTF-8 and in an 8-bit set
// (Latin-1). Besides crashes and sanitizer reports it checks that
// - no key is made twice: never more keys than bytes, and taking keys out at
//   any points while feeding gives the same keys as taking them at the end;
// - no byte is kept back: after finish_pending() nothing awaits more, and the
//   decoder then goes on exactly as a new one would;
// - every key is a character or a scan code, never both;
// - keys not taken out wait, key_capacity of them at most: fed more bytes than
//   that at once, the decoder keeps the first keys and drops the later ones.
// The input is the bytes as typed; the character set, the points where keys
// are taken out and where a timeout falls come from a hash of the input, so a
// crash reproduces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "console/core/key_decoder.h"

namespace {

using console::Charset;
using console::Key;
using console::KeyDecoder;

void require(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "key decoder invariant broken: %s\n", invariant);
        std::abort();
    }
}

void take_keys(KeyDecoder& decoder, std::vector<Key>& keys) {
    while (const auto key = decoder.next_key()) {
        keys.push_back(*key);
    }
}

Charset latin1() {
    return Charset::eight_bit([](char32_t character) -> std::optional<std::uint8_t> {
        return character < 0x100 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(character)) : std::nullopt;
    });
}

// Feeds every byte and ends with the timeout that no more bytes bring; keys
// are taken out after the bytes whose `take_after` is set, and at the end.
std::vector<Key> decode(const Charset& charset, std::span<const std::uint8_t> bytes,
                        const std::vector<bool>& take_after) {
    KeyDecoder decoder(charset);
    std::vector<Key> keys;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        decoder.feed(bytes[i]);
        if (take_after[i]) {
            take_keys(decoder, keys);
        }
    }
    decoder.finish_pending();
    require(!decoder.awaiting_more(), "nothing awaits more after finish_pending");
    take_keys(decoder, keys);
    return keys;
}

std::vector<Key> decode_at_once(const Charset& charset, std::span<const std::uint8_t> bytes) {
    return decode(charset, bytes, std::vector<bool>(bytes.size(), false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t whole_size) {
    std::minstd_rand random(static_cast<std::uint32_t>(
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), whole_size))));
    const Charset charset = random() % 2 == 0 ? Charset() : latin1();

    // Past the queue's capacity: the keys of every byte taken out at once, the first of them kept.
    const std::span<const std::uint8_t> whole(data, whole_size);
    const std::vector<Key> taken_at_each_byte = decode(charset, whole, std::vector<bool>(whole_size, true));
    const std::vector<Key> overfed = decode_at_once(charset, whole);
    require(overfed.size() == std::min(taken_at_each_byte.size(), KeyDecoder::key_capacity) &&
                std::equal(overfed.begin(), overfed.end(), taken_at_each_byte.begin()),
            "keys past the queue's capacity are dropped, the earlier ones kept in order");

    // Keys are taken out at the end below, so the input is as long as the decoder's queue at most.
    const std::size_t size = std::min(whole_size, KeyDecoder::key_capacity);
    const std::span<const std::uint8_t> bytes = whole.first(size);
    const std::vector<Key> keys = decode_at_once(charset, bytes);
    require(keys.size() <= size, "at most one key for each byte");
    for (const Key& key : keys) {
        require(key.character == 0 || key.scan_code == 0, "a key is a character or a scan code");
    }

    std::vector<bool> take_after(size);
    for (std::size_t i = 0; i < size; ++i) {
        take_after[i] = random() % 4 == 0;
    }
    require(decode(charset, bytes, take_after) == keys, "keys taken out while feeding are the keys taken at the end");

    // A timeout between two reads: what follows decodes as in a new decoder.
    const std::size_t cut = size == 0 ? 0 : random() % (size + 1);
    KeyDecoder decoder(charset);
    std::vector<Key> with_timeout;
    for (std::size_t i = 0; i < size; ++i) {
        if (i == cut) {
            decoder.finish_pending();
        }
        decoder.feed(bytes[i]);
    }
    decoder.finish_pending();
    take_keys(decoder, with_timeout);
    std::vector<Key> apart = decode_at_once(charset, bytes.first(cut));
    const std::vector<Key> after_cut = decode_at_once(charset, bytes.subspan(cut));
    apart.insert(apart.end(), after_cut.begin(), after_cut.end());
    require(with_timeout == apart, "after a timeout the decoder goes on as a new one");
    return 0;
}

// Randomness and digests of the web agent: the operating system's random source, hexadecimal
// identifiers and tokens, approval codes and SHA-256 digests of token texts.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "support/digest.h"

namespace quelvar::web_agent {

// Fills the buffer with random bytes. The agent is given one so that tests can choose the bytes.
using RandomSource = std::function<void(std::span<unsigned char>)>;

// The system call that fill_os_random uses; a parameter so that tests can make it fail.
using GetrandomCall = std::function<ssize_t(void* buffer, std::size_t length)>;

// Fills the buffer from getrandom(2), retrying interrupted reads, and from `fallback_path` when
// the call does not exist (ENOSYS). Any other failure writes "the OS random number generator is
// unavailable" to standard error and aborts: callers hold the agent's lock and cannot go on.
void fill_os_random(std::span<unsigned char> out, const GetrandomCall& call,
                    const char* fallback_path = "/dev/urandom");
void fill_os_random(std::span<unsigned char> out);

// The real source: fill_os_random with the real system call.
RandomSource os_random();

// `count` random bytes as lowercase hexadecimal text (two digits per byte, in byte order).
std::string random_hex(std::size_t count, const RandomSource& random);
std::string random_hex(std::size_t count);

// The SHA-256 digest of the text's bytes as 64 lowercase hexadecimal digits.
using support::sha256_hex;

// The four-digit approval code of a random value: modulo 10000, zero-padded ("0042").
std::string approval_code(std::uint32_t value);
// Four random bytes read as a machine-order unsigned 32-bit integer, then approval_code.
std::string random_approval_code(const RandomSource& random);

}  // namespace quelvar::web_agent

#pragma once
// Reading a run of bytes whose length a record declares. The length was
// checked only against the stream's logical length, which comes from the
// archive's table and may promise far more than the stored data holds: the
// buffer grows with the bytes that actually arrive, so damage costs no more
// memory than the data behind it.

#include <cstdint>

#include "archive/stream.h"
#include "foundation/binary_buffer.h"

// Reads exactly n bytes of stream into out (size n), in steps of 1 MiB.
// The block at most doubles per step and never holds more than twice what
// was read plus one step. progress (may be null) is told after every step
// (total n, bytes read before and after it) and may stop the read. False
// on a short read, a failed read, a stop, or when memory runs out (the
// stream's error is then set to kStreamErrorOutOfMemory); out then holds no
// block.
bool ReadStreamBytes(CJyxStream* stream, uint32_t n, CJyxBinaryBuffer& out,
                     IStreamProgressCallback* progress = nullptr);

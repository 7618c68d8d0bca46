#pragma once
// Constants of the backup archive file: trailer, container versions 1 and 2,
// chunks, stream flags and the stream ids the container itself knows.

#include <cstdint>

// Trailer: the last 44 bytes of the file.
inline constexpr uint32_t kStorageTrailerSize = 44;
inline constexpr uint32_t kStorageMarkerOffset = 8;
inline constexpr uint32_t kStorageMarkerSize = 36;
inline constexpr char kStorageMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

inline constexpr uint32_t kStorageVersion1 = 1;
inline constexpr uint32_t kStorageVersion2 = 2;

// Version 2: stream and checkpoint records of the stream table.
inline constexpr uint32_t kV2StreamRecordSize = 32;
inline constexpr uint32_t kV2StreamRecordVersion = 2;
inline constexpr uint32_t kV2CheckpointRecordSize = 16;

// Version 1 header.
inline constexpr uint32_t kV1RegionAOffset = 4;
inline constexpr uint32_t kV1RegionASize = 3224;
inline constexpr uint32_t kV1HeaderFlagsOffset = 3228;
inline constexpr uint32_t kV1RegionBSize = 40;
inline constexpr uint32_t kV1StreamRecordSize = 16;
inline constexpr uint32_t kV1MaxStreams = 4096;
inline constexpr uint32_t kV1FlagChunked = 0x01;
inline constexpr uint32_t kV1FlagSecondTable = 0x02;
// Flags given to every version 1 stream, and to the fixed bzip2 streams.
inline constexpr uint32_t kV1StreamFlags = 0x80;
inline constexpr uint32_t kV1FixedBzip2Flags = 0x84;
inline constexpr uint32_t kV1RegionFlags = 0x81;

// Chunk header: "STCN", data length, next chunk offset, "sfst".
inline constexpr uint32_t kChunkHeaderSize = 16;
inline constexpr char kChunkMagicStart[4] = {'S', 'T', 'C', 'N'};
inline constexpr char kChunkMagicEnd[4] = {'s', 'f', 's', 't'};

// Stream flags.
inline constexpr uint32_t STREAM_FLAG_RAW = 0x01;
inline constexpr uint32_t STREAM_FLAG_COMPRESSED_DEFAULT = 0x02;
inline constexpr uint32_t STREAM_FLAG_BZIP2 = 0x04;
inline constexpr uint32_t STREAM_FLAG_ZLIB = 0x08;
inline constexpr uint32_t STREAM_FLAG_ENCRYPT_DEFAULT = 0x10;
inline constexpr uint32_t STREAM_FLAG_ENCRYPTED = 0x20;
inline constexpr uint32_t STREAM_FLAG_NO_CRC = 0x80;

// Default compression methods of an archive.
inline constexpr uint32_t STORAGE_METHOD_NONE = 0;
inline constexpr uint32_t STORAGE_METHOD_BZIP2 = 1;
inline constexpr uint32_t STORAGE_METHOD_ZLIB = 2;

// Stream ids.
inline constexpr uint32_t STREAM_ID_METAINFORMATION = 269;
inline constexpr uint32_t STREAM_ID_COMMENT = 270;
inline constexpr uint32_t STREAM_ID_V1_HEADER = 0xFFFF0001;
inline constexpr uint32_t STREAM_ID_V1_CONTENT_FLAGS = 0xFFFF0002;

// Stored bytes are fetched and checked in pieces of this size.
inline constexpr uint32_t kStorageBufferSize = 0x100000;

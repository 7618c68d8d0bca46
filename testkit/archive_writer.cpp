// Layout of the test archive writer: streams, chunks, tables and trailer.

#include "testkit/archive_writer.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "foundation/endian.h"
#include "testkit/archive_writer_internal.h"

namespace testkit {
namespace {

constexpr uint32_t kMetainformationId = 269;
constexpr uint32_t kCommentId = 270;
// Region A takes the 3224 bytes after the leading version word, so this is 4 + 3224. Three words
// follow it: the table flags at 3228, the second table's offset at 3232 and region B's kind at
// 3236, which ends the fixed header at 3240.
constexpr uint32_t kV1HeaderFlagsOffset = 3228;
constexpr uint32_t kV1FixedHeaderSize = 3240;
// 36 characters; the array also holds a terminating NUL, which WithTrailer leaves out of the file.
const char kMarker[] = "E25890B3-443B-4277-815B-F25FBBB86242";

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t b[4];
  WriteLe32(b, value);
  out.insert(out.end(), b, b + 4);
}

// Overwrites four bytes that must already exist; unlike Put32 it does not grow the buffer. It
// fills in fields whose value is known only after later bytes are placed.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t value) { WriteLe32(out.data() + at, value); }

// Places the stored bytes of all streams into chunks appended to the
// archive: a stream's chunk grows while it is the last thing written, and a
// new chunk is linked from the previous one when another stream came between.
class CChunkPlacer {
 public:
  CChunkPlacer(std::vector<uint8_t>& archive, uint32_t interleave) : m_archive(archive), m_interleave(interleave) {}

  // Gives the streams turns until a whole pass finds no work; options runs parallel to streams.
  // Without interleave one turn finishes a stream. With pieces of 2 and stored sizes 5 and 2, the
  // order is 2 of the first, 2 of the second, 2 of the first, 1 of the first, and that last byte
  // extends the first stream's second chunk.
  void Place(std::vector<SStreamLayout>& streams, const std::vector<const SStreamOptions*>& options) {
    std::vector<SState> states(streams.size());
    bool work = true;
    while (work) {
      work = false;
      for (size_t s = 0; s < streams.size(); ++s) {
        if (options[s]->noData || !HasWork(streams[s], *options[s], states[s])) continue;
        Turn(s, streams[s], *options[s], states[s]);
        work = true;
      }
    }
    // A stream with no stored bytes and no explicit sizes got no turn. It still needs an empty
    // chunk so that its table offset points at a chunk header.
    for (size_t s = 0; s < streams.size(); ++s)
      if (!options[s]->noData && streams[s].chunks.empty()) NewChunk(s, streams[s]);
  }

 private:
  struct SState {
    uint32_t done = 0;
    size_t explicitNext = 0;
    bool sealed = false;  // the last chunk was an explicit one: never extended
  };

  // Unread explicit sizes count as work even after the last byte is placed, because trailing zero
  // entries must still produce empty chunks.
  static bool HasWork(const SStreamLayout& stream, const SStreamOptions& options, const SState& state) {
    return state.done < stream.storedSize || state.explicitNext < options.chunkSizes.size();
  }

  // An explicit size opens a new chunk and seals it, so whatever follows opens another. Ten stored
  // bytes with chunkSizes {4, 0} give chunks of 4, 0 and 6 bytes.
  void Turn(size_t s, SStreamLayout& stream, const SStreamOptions& options, SState& state) {
    do {
      uint32_t left = stream.storedSize - state.done;
      uint32_t size = left;
      bool forceNew = state.sealed;
      state.sealed = false;
      if (state.explicitNext < options.chunkSizes.size()) {
        // Capped at the bytes left, so explicit sizes that add up to more than the stream end in
        // shorter or empty chunks instead of reading past the stored data.
        size = std::min(options.chunkSizes[state.explicitNext++], left);
        forceNew = true;
        state.sealed = true;
      } else if (m_interleave != 0) {
        size = std::min(m_interleave, left);
      }
      // A chunk's data must directly follow its header, so a chunk can grow only while nothing
      // else has been written behind it.
      if (forceNew || m_lastWriter != s || stream.chunks.empty()) NewChunk(s, stream);
      Append(stream, stream.stored.data() + state.done, size);
      state.done += size;
    } while (m_interleave == 0 && HasWork(stream, options, state));
  }

  // Writes a 16-byte header: a tag, the data length at 4, the offset of the stream's next chunk at
  // 8 and a second tag. Both numbers start at 0; Append raises the length, and the link stays 0 in
  // the stream's last chunk.
  void NewChunk(size_t s, SStreamLayout& stream) {
    uint32_t offset = uint32_t(m_archive.size());
    if (stream.chunks.empty())
      stream.offset = offset;
    else
      Set32(m_archive, stream.chunks.back().offset + 8, offset);
    m_archive.insert(m_archive.end(), {'S', 'T', 'C', 'N'});
    Put32(m_archive, 0);
    Put32(m_archive, 0);
    m_archive.insert(m_archive.end(), {'s', 'f', 's', 't'});
    stream.chunks.push_back({offset, 0});
    m_lastWriter = s;
  }

  // The stream's last chunk must be the end of the archive here; Turn ensures it by calling
  // NewChunk first when it is not.
  void Append(SStreamLayout& stream, const uint8_t* data, uint32_t size) {
    m_archive.insert(m_archive.end(), data, data + size);
    SChunkLayout& chunk = stream.chunks.back();
    chunk.length += size;
    Set32(m_archive, chunk.offset + 4, chunk.length);
  }

  std::vector<uint8_t>& m_archive;
  uint32_t m_interleave;
  size_t m_lastWriter = SIZE_MAX;
};

// Names the chunk and offset that hold each checkpoint's raw position.
void ResolveCheckpoints(SStreamLayout& stream, ECheckpointChunk choice) {
  // Walks the chunks with start as the raw position of each one's first byte. With chunks of 4, 0
  // and 6 bytes, raw 7 lies 3 bytes into the third. Raw 4 is a boundary: the first chunk ends
  // there at offset 4, the second is the empty candidate and the third the next one.
  for (SCheckpointLayout& cp : stream.checkpoints) {
    uint32_t start = 0;
    const SChunkLayout* ending = nullptr;
    const SChunkLayout* empty = nullptr;
    const SChunkLayout* next = nullptr;
    for (const SChunkLayout& chunk : stream.chunks) {
      if (chunk.length == 0 && start == cp.raw && !empty) empty = &chunk;
      if (chunk.length != 0 && start < cp.raw && cp.raw <= start + chunk.length && !ending) {
        ending = &chunk;
        cp.chunkOffset = chunk.offset;
        cp.offsetInChunk = cp.raw - start;
      }
      if (chunk.length != 0 && start == cp.raw && !next) next = &chunk;
      start += chunk.length;
    }
    bool onBoundary = ending && cp.offsetInChunk == ending->length;
    // Also leaves a checkpoint at raw 0 as it came, since no chunk holding data ends there.
    if (!onBoundary) continue;
    const SChunkLayout* chosen = ending;
    // When the wanted kind of chunk does not exist at this position, such as a next chunk at the
    // end of the stream, the ending chunk stays chosen.
    if (choice == ECheckpointChunk::EmptyChunk && empty) chosen = empty;
    if (choice == ECheckpointChunk::NextChunk && next) chosen = next;
    if (chosen != ending) {
      cp.chunkOffset = chosen->offset;
      cp.offsetInChunk = 0;
    }
  }
}

// An override replaces the whole flag word but does not change how EncodeV2 encodes the bytes, so
// a test can store flags that disagree with the data.
uint32_t DerivedFlags(const SStreamOptions& options) {
  if (options.flags) return *options.flags;
  uint32_t flags = 0;
  if (options.compression == ECompression::Zlib) flags |= 0x08;
  if (options.compression == ECompression::Bzip2) flags |= 0x04;
  if (options.encrypt) flags |= 0x20;
  if (options.noCrc) flags |= 0x80;
  return flags;
}

// The CRC covers the stored bytes, after compression and encryption. It is filled in even with
// noCrc, which only sets a flag bit.
void FinishCrc(SStreamLayout& layout, const SStreamOptions& options) {
  layout.crc = options.crc ? *options.crc : ReferenceCrc32(layout.stored.data(), layout.stored.size());
}

// The trailer's first word is the archive's position in the file, so the archive can be found from
// the file's end. Offsets inside the archive count from its own start and do not change with the
// leading bytes.
std::vector<uint8_t> WithTrailer(const std::vector<uint8_t>& leading, const std::vector<uint8_t>& archive,
                                 uint32_t value, bool write) {
  std::vector<uint8_t> file = leading;
  file.insert(file.end(), archive.begin(), archive.end());
  if (!write) return file;
  Put32(file, uint32_t(leading.size()));
  Put32(file, value);
  file.insert(file.end(), kMarker, kMarker + 36);
  return file;
}

bool IsV1AlwaysBzip2(uint32_t id) { return id == 6 || id == 7 || id == 8 || id == 9 || id == 257; }

void PutV1Records(std::vector<uint8_t>& archive, const std::vector<SStreamLayout>& streams,
                  const std::vector<size_t>& rows) {
  Put32(archive, uint32_t(rows.size()));
  for (size_t row : rows) {
    Put32(archive, streams[row].id);
    Put32(archive, streams[row].offset);
    Put32(archive, streams[row].logicalSize);
    Put32(archive, streams[row].storedSize);
  }
}

}  // namespace

void CArchiveWriter::AddStream(uint32_t id, std::vector<uint8_t> data, const SStreamOptions& options) {
  m_streams.push_back({id, std::move(data), options});
}

void CArchiveWriter::SetMetainformation(const SMetainformation& meta) {
  m_meta = meta;
  // A second call replaces the settings but keeps the table position of the first, so there is one
  // metainformation stream at most from here.
  for (const SPending& stream : m_streams)
    if (stream.metainformation) return;
  m_streams.push_back({kMetainformationId, {}, meta.stream, true});
}

void CArchiveWriter::SetComment(const std::u16string& comment, const SStreamOptions& options) {
  std::vector<uint8_t> bytes;
  // The count leaves out the closing NUL: "ab" gives a count of 2 and 4 + 4 + 2 = 10 bytes.
  Put32(bytes, uint32_t(comment.size()));
  std::vector<uint8_t> text = Utf16Le(comment);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  bytes.push_back(0);
  AddStream(kCommentId, std::move(bytes), options);
}

SBuiltArchive CArchiveWriter::Build() const { return m_version == 1 ? BuildV1() : BuildV2(); }

bool CArchiveWriter::WriteToFile(const std::filesystem::path& path) const {
  SBuiltArchive built = Build();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(built.bytes.data()), std::streamsize(built.bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one check after the flush
  // covers all three steps.
  return bool(file.flush());
}

SStreamLayout CArchiveWriter::EncodeV2(const SPending& stream) const {
  SStreamLayout layout;
  layout.id = stream.id;
  layout.flags = DerivedFlags(stream.options);
  // Only the logical size is recorded; offset, stored size, CRC and checkpoints stay zero or
  // empty, and a CRC override has no effect.
  if (stream.options.noData) {
    layout.logicalSize = uint32_t(stream.data.size());
    return layout;
  }
  std::vector<uint32_t> starts = SegmentStarts(uint32_t(stream.data.size()), stream.options.checkpointInterval,
                                               stream.options.writeSize);
  EncodeSegments(stream.data, starts, stream.options.compression, stream.options.encrypt, m_password, layout);
  FinishCrc(layout, stream.options);
  return layout;
}

SBuiltArchive CArchiveWriter::BuildV2() const {
  SBuiltArchive built;
  std::vector<uint8_t> archive;
  Put32(archive, 2);
  // Table offset, patched below once the chunks are placed; it stays 0 when no table is written.
  Put32(archive, 0);
  std::vector<const SStreamOptions*> options;
  for (const SPending& stream : m_streams) {
    if (!stream.metainformation) {
      built.streams.push_back(EncodeV2(stream));
      options.push_back(&stream.options);
      continue;
    }
    SPending meta{kMetainformationId, MetainformationBytes(*m_meta, m_password), m_meta->stream, true};
    built.streams.push_back(EncodeV2(meta));
    // Points into m_meta and not at the local meta, which is gone after this iteration while Place
    // still reads the options.
    options.push_back(&m_meta->stream);
  }
  CChunkPlacer(archive, m_interleave).Place(built.streams, options);
  // Needs the finished chunk list, and must come before the table, which stores the resolved
  // positions.
  for (SStreamLayout& stream : built.streams) ResolveCheckpoints(stream, m_checkpointChunk);
  if (!m_noTable) {
    uint32_t tableOffset = uint32_t(archive.size());
    // Must precede the table check, which covers the 8 header bytes as well as the table.
    Set32(archive, 4, tableOffset);
    Put32(archive, uint32_t(built.streams.size()));
    for (const SStreamLayout& s : built.streams) {
      // Eight words, 32 bytes a stream. The checkpoints of all streams follow the last record, 16
      // bytes each, so one stream with one checkpoint makes a table of 4 + 32 + 16 + 4 = 56 bytes
      // with its check.
      for (uint32_t v : {2u, s.id, s.offset, s.logicalSize, s.storedSize, s.flags, s.crc, uint32_t(s.checkpoints.size())})
        Put32(archive, v);
    }
    for (const SStreamLayout& s : built.streams)
      for (const SCheckpointLayout& cp : s.checkpoints)
        for (uint32_t v : {cp.logical, cp.raw, cp.chunkOffset, cp.offsetInChunk}) Put32(archive, v);
    std::vector<uint8_t> covered(archive.begin(), archive.begin() + 8);
    covered.insert(covered.end(), archive.begin() + tableOffset, archive.end());
    Put32(archive, ReferenceCrc32(covered.data(), covered.size()));
    built.tableOffset = tableOffset;
    built.tableSize = uint32_t(archive.size()) - tableOffset;
  }
  built.base = uint32_t(m_leading.size());
  built.bytes = WithTrailer(m_leading, archive, m_trailerValue, m_writeTrailer);
  return built;
}

SStreamLayout CArchiveWriter::EncodeV1(const SPending& stream) const {
  // Without metainformation the defaults apply, and their method 2 means compressed. Any nonzero
  // method selects bzip2 here, even the zlib value.
  const SMetainformation meta = m_meta ? *m_meta : SMetainformation{};
  const bool compressed = meta.method != 0;
  const bool encrypted = meta.encrypted;
  ECompression compression = compressed || IsV1AlwaysBzip2(stream.id) ? ECompression::Bzip2 : ECompression::None;
  bool encrypt = encrypted && !IsV1AlwaysBzip2(stream.id);
  SStreamLayout layout;
  layout.id = stream.id;
  layout.flags = 0x80 | (compression == ECompression::Bzip2 ? 0x04 : 0) | (encrypt ? 0x20 : 0);
  if (stream.options.noData) {
    layout.logicalSize = uint32_t(stream.data.size());
    return layout;
  }
  // The single start at 0 keeps the stream in one segment; the checkpoint interval and write size
  // are not consulted.
  EncodeSegments(stream.data, {0}, compression, encrypt, m_password, layout);
  FinishCrc(layout, stream.options);
  return layout;
}

SBuiltArchive CArchiveWriter::BuildV1() const {
  SBuiltArchive built;
  SMetainformation meta = m_meta ? *m_meta : SMetainformation{};
  std::vector<uint8_t> regionA = m_v1.regionA.empty() ? BuildV1RegionA(meta, m_password) : m_v1.regionA;
  std::vector<uint8_t> regionB = m_v1.regionB.empty() ? BuildV1RegionB(meta) : m_v1.regionB;
  std::vector<uint8_t> archive;
  Put32(archive, 1);
  archive.insert(archive.end(), regionA.begin(), regionA.end());
  // Pads a short region A with zeros and cuts a long one, so the fields patched next exist at
  // their fixed offsets.
  archive.resize(kV1FixedHeaderSize, 0);
  Set32(archive, kV1HeaderFlagsOffset, (m_v1.chunked ? 1u : 0u) | (m_v1.secondTable ? 2u : 0u));
  Set32(archive, kV1HeaderFlagsOffset + 8, m_v1.regionBKind);
  if (m_v1.regionBKind == 1) archive.insert(archive.end(), regionB.begin(), regionB.end());

  std::vector<size_t> first, second;
  std::vector<const SStreamOptions*> options;
  for (size_t i = 0; i < m_streams.size(); ++i) {
    if (m_streams[i].metainformation) continue;  // version 1 keeps it in the header regions
    built.streams.push_back(EncodeV1(m_streams[i]));
    // Rows index built.streams and not m_streams, because the skipped metainformation shifts the
    // numbering.
    options.push_back(&m_streams[i].options);
    (m_v1.secondTable && m_streams[i].options.inSecondTable ? second : first).push_back(built.streams.size() - 1);
  }
  built.tableOffset = uint32_t(archive.size());
  built.tableSize = uint32_t(4 + 16 * first.size());
  size_t recordsAt = archive.size();
  // The first table lies before the data but needs the data's offsets, so its space is reserved
  // now and filled after PlaceV1Data. The size must match what PutV1Records writes: 4 + 16 bytes a
  // stream.
  archive.resize(archive.size() + built.tableSize, 0);
  PlaceV1Data(archive, built.streams, options);
  std::vector<uint8_t> table;
  PutV1Records(table, built.streams, first);
  std::copy(table.begin(), table.end(), archive.begin() + recordsAt);
  if (m_v1.secondTable) {
    built.secondTableOffset = uint32_t(archive.size());
    PutV1Records(archive, built.streams, second);
  }
  // An override is stored even when there is no second table; without either the field is 0.
  Set32(archive, kV1HeaderFlagsOffset + 4, m_v1.secondTableOffset.value_or(built.secondTableOffset));
  built.base = uint32_t(m_leading.size());
  built.bytes = WithTrailer(m_leading, archive, m_trailerValue, m_writeTrailer);
  return built;
}

void CArchiveWriter::PlaceV1Data(std::vector<uint8_t>& archive, std::vector<SStreamLayout>& streams,
                                 const std::vector<const SStreamOptions*>& options) const {
  if (m_v1.chunked) {
    CChunkPlacer(archive, m_interleave).Place(streams, options);
    return;
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    if (options[i]->noData) continue;
    // In plain layout the offset names the first data byte, while in chunked layout it names the
    // first chunk's header.
    streams[i].offset = uint32_t(archive.size());
    archive.insert(archive.end(), streams[i].stored.begin(), streams[i].stored.end());
  }
}

}  // namespace testkit

#pragma once
// The input of the download fuzz target (fuzz_download.cpp): a script of
// the answers the download run gets through its seam, read front to back
// as the run asks. Written by the seed generator with CDownloadScript, so
// that both sides agree on it.
//
// Header: the item count (1 + byte % 3); per item the index of address 1
// in kDownloadAddresses, a flags byte (bit 0: an address 2) and, with it,
// the index of address 2; per item, for address 1 and then address 2 when
// not given before, the file's length (uint16, % 2048; its bytes are the
// test server's body of that length) and the build's row for it
// (EDownloadRow); a uint16 call of IsCancelled from which on the run is
// cancelled (0: never).
//
// Then, as the run asks: Connect (a byte, 0 mod 16 fails); Open (a byte,
// 0 mod 8 fails, and of those 8 mod 16 fails as a server that sent
// nothing within the source's bound, SHttpAnswer::Stalled; else status,
// length, range, disposition and extra-bytes choices, SDownloadOpen); Read
// (a byte, kRead*, and for data a uint16 count); Ask (a byte, 0 Abort, 1
// Retry, 2 Ignore). An exhausted script answers Connect true, Open false,
// Read end and Ask Abort, so a run always ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Addresses the items may fetch: shared names, names that give no safe
// file name, a query and a fragment.
inline const char16_t* const kDownloadAddresses[] = {
    u"http://h/files/pkg.cab",
    u"http://h/files/pkg.cab?x=1",
    u"http://h/other/PKG.cab",
    u"http://h/files/",
    u"http://h/CONIN$",
    u"http://h/..",
    u"http://h/get?f=../../x.cab",
    u"http://h/a.ini",
    u"http://h/b.cab#frag",
    u"pkg.cab",
};
inline constexpr size_t kDownloadAddressCount = sizeof(kDownloadAddresses) / sizeof(kDownloadAddresses[0]);

// File names a Content-Disposition may offer.
inline const char16_t* const kDownloadNames[] = {
    u"pkg.cab", u"PKG.CAB",      u"..\\evil.cab", u"../evil.cab", u"CON",
    u"conin$",  u"clock$.cab",   u"a:b.cab",      u"x.cab.",      u"\"quoted pkg.cab\"",
    u"",        u"name; size=1", u"nul.txt",      u"ok.ini",      u"C:\\Windows\\x.dll",
};
inline constexpr size_t kDownloadNameCount = sizeof(kDownloadNames) / sizeof(kDownloadNames[0]);

// The build's row for an address.
enum class EDownloadRow : uint8_t {
  kRight = 0,  // the file's digest and length
  kNone = 1,   // no row
  kWrongDigest = 2,
  kShorter = 3,  // the right digest, half the length
  kLonger = 4,   // the right digest, ten bytes more
};
inline constexpr uint8_t kDownloadRowKinds = 5;

// The choices of one Open that goes through, one byte each. What a choice
// needs besides follows in the order it is read: the status's uint16
// right after the status byte, the name byte or text right after the
// disposition byte, the extra uint16 right after the extra byte, then the
// length's uint64, then the range's text (CDownloadScript writes the bytes
// only; a seed appends the rest).
struct SDownloadOpen {
  uint8_t status = 0;       // % 6: 200, 206, 404, 500, 200, a uint16 that follows
  uint8_t length = 1;       // % 5: none, the rest served, the whole file, a uint64 that follows, 2^40
  uint8_t range = 0;        // % 4: none, right, right with "*", text (a length byte, then bytes)
  uint8_t disposition = 0;  // % 4: none, "filename=" + a name (a byte), text (as range), "FILENAME=\"" + name
  uint8_t extra = 1;        // % 4 == 0: more bytes than the file (a uint16 that follows)
};

// What a Read answers: % 10 == 0 fails, == 1 ends, == 2 stalls (nothing
// came within the source's bound, EReadResult::kStalled), else data.
inline constexpr uint8_t kReadFails = 0;
inline constexpr uint8_t kReadEnds = 1;
inline constexpr uint8_t kReadStalls = 2;
inline constexpr uint8_t kReadData = 3;

// Writes a script.
class CDownloadScript {
 public:
  CDownloadScript& Byte(uint8_t value) {
    m_bytes.push_back(value);
    return *this;
  }
  CDownloadScript& Word(uint16_t value) { return Byte(uint8_t(value)).Byte(uint8_t(value >> 8)); }
  // One item: its addresses' indices (address2 < 0: none).
  CDownloadScript& Item(uint8_t address1, int address2 = -1) {
    Byte(address1).Byte(address2 >= 0 ? 1 : 0);
    if (address2 >= 0) Byte(uint8_t(address2));
    return *this;
  }
  CDownloadScript& File(uint16_t length, EDownloadRow row) { return Word(length).Byte(uint8_t(row)); }
  CDownloadScript& Connect(bool ok) { return Byte(ok ? 1 : 0); }
  CDownloadScript& OpenFails() { return Byte(0); }
  CDownloadScript& OpenStalls() { return Byte(8); }
  // An Open that goes through; for a name disposition, name is its index.
  CDownloadScript& Open(const SDownloadOpen& open, uint8_t name = 0) {
    Byte(1).Byte(open.status).Byte(open.length).Byte(open.range).Byte(open.disposition);
    if (open.disposition % 4 == 1 || open.disposition % 4 == 3) Byte(name);
    return Byte(open.extra);
  }
  CDownloadScript& Read(uint8_t kind, uint16_t count = 0) {
    Byte(kind);
    if (kind % 10 >= kReadData) Word(count);
    return *this;
  }
  CDownloadScript& Ask(uint8_t answer) { return Byte(answer); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// Writes the target's seeds into out/download (seed_download.cpp): the
// cases of the download tests (a whole file, a name from the server with an
// ini file, a missing file, a broken body resumed, a server that stops
// sending, at a request and in a body, a damaged file, a body past the
// build's length, a hostile name, a cancel, no connection).
bool WriteDownloadSeeds(const std::string& out);

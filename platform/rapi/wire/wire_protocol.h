#pragma once
// The control channel between a device host (wire_host.h) and the programs
// and tests that use its simulated devices.
//
// Address: "127.0.0.1:PORT/TOKEN", given to every process in the environment
// variable QOR_RAPI_CONTROL. A connection begins with one line naming its
// kind and the token; a wrong token closes it.
//   "control TOKEN"  text commands (wire_control.h), one reply per command;
//   "rapi TOKEN"     binary frames (wire_codec.h): each request is a
//                    frame beginning with an EWireOp, answered by one frame.
// The host answers the first line with "ok".
//
// A rapi connection starts unbound: it may enumerate devices and ask about
// them. kOpSession or kOpFlatInit binds it to a new session of one device
// (the connection's end releases the session); kOpAdvise turns it into a
// stream of notices. Every session reply begins with the call's last error.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rapi/sim/sim_types.h"
#include "platform/rapi/wire/wire_codec.h"

inline constexpr char kWireAddressVariable[] = "QOR_RAPI_CONTROL";

enum EWireOp : uint16_t {
  // Unbound connections.
  kOpEnum = 1,      // -> u32 count, u32 device ids (first connected first)
  kOpStatus,        // u32 id -> u32 status (0 for an unknown device)
  kOpInfo,          // u32 id -> u8 ok, guid, u32 major, u32 minor, text name, text platform
  kOpSession,       // u32 id -> u8 ok; binds the connection to a new session
  kOpFlatInitMode,  // -> u8 EWireFlatMode of the first connected device's faults
  kOpFlatInit,      // -> u32 hr once a device is connected (binds the connection, initialised)
  kOpAdvise,        // -> u8 ok, then notice frames: u8 connected, u32 id
  // Bound connections: the session calls, each answered with u32 last error first.
  kOpRapiInit = 100,   // -> u32 hr
  kOpRapiUninit,       // -> u32 hr
  kOpRegOpen,          // u32 key, text subKey -> u32 result, u32 key
  kOpRegCreate,        // u32 key, text subKey -> u32 result, u32 key, u32 disposition
  kOpRegQuery,         // u32 key, text name, u8 wants (1 type, 2 data, 4 size), u32 room
                       //   -> u32 result, u32 type, u32 size, bytes data
  kOpRegSet,           // u32 key, text name, u32 type, u8 has data, bytes data, u32 size -> u32 result
  kOpRegDelete,        // u32 key, text name -> u32 result
  kOpRegClose,         // u32 key -> u32 result
  kOpTempPath,         // u32 length, u8 has buffer -> u32 result, text path
  kOpAttributes,       // text path -> u32 attributes
  kOpFindFirst,        // text pattern -> u32 handle, find data
  kOpFindNext,         // u32 handle -> u8 ok, find data
  kOpFindClose,        // u32 handle -> u8 ok
  kOpCreateFile,       // text path, u32 access, u32 share, u32 disposition, u32 attributes -> u32 handle
  kOpRead,             // u32 handle, u32 count, u8 has buffer -> u8 ok, bytes data
  kOpWrite,            // u32 handle, u8 has data, bytes data, u32 count -> u8 ok, u32 done
  kOpSeek,             // u32 handle, u32 low, u8 has high, u32 high, u32 method -> u32 low, u32 high
  kOpSize,             // u32 handle -> u32 low, u32 high
  kOpGetTimes,         // u32 handle, u8 mask (as kOpSetTimes) -> u8 ok, u64 creation, u64 access, u64 write
  kOpSetTimes,         // u32 handle, u8 mask (1 creation, 2 access, 4 write), u64 x3 -> u8 ok
  kOpCloseHandle,      // u32 handle -> u8 ok
  kOpSetEnd,           // u32 handle -> u8 ok
  kOpDelete,           // text path -> u8 ok
  kOpCreateDirectory,  // text path -> u8 ok
  kOpMove,             // text from, text to -> u8 ok
  kOpCreateProcess,    // text application, text command line -> u8 ok, u32 x4 process information
  kOpMetrics,          // u32 index -> u32 value
};

// How the flat CeRapiInitEx of this moment goes (faults initex-fail and
// initex-silent of the first connected device).
enum EWireFlatMode : uint8_t { kFlatProceed = 0, kFlatFail = 1, kFlatSilent = 2 };

struct SWireAddress {
  std::string host;
  uint16_t port = 0;
  std::string token;
};

// Parses "HOST:PORT/TOKEN"; false for any other form.
bool ParseWireAddress(std::string_view text, SWireAddress* address);
std::string FormatWireAddress(const SWireAddress& address);

// Find data on the wire: attributes, three times, size, object id, name.
void WriteWireFindData(CWireWriter& writer, const SSimFindData& data);
SSimFindData ReadWireFindData(CWireReader& reader);

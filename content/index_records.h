#pragma once
// Tags and item types of the item index stream and the storage-card list.
//
// A tag is a u32 whose four bytes read as ASCII in file order.
// Item index: "LiBG" (no header) or "LiB2" with header records ("LhdI" u32 id
// u32 value, closed by "LhdE"); then item records ("LiIT" u32 type [u32
// record position when positions are on] payload) closed by "LiEN".
// Card list: records "FLCR" u32 kind; kind 2 carries string name, u32 volume
// stream id, u32 index stream id.

#include <cstdint>

// The u32 that the four ASCII characters of text give in file order.
inline constexpr uint32_t MakeIndexTag(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16) |
         (uint32_t(uint8_t(text[3])) << 24);
}

inline constexpr uint32_t INDEX_TAG_LIBG = MakeIndexTag("LiBG");
inline constexpr uint32_t INDEX_TAG_LIB2 = MakeIndexTag("LiB2");
inline constexpr uint32_t INDEX_TAG_HEADER = MakeIndexTag("LhdI");
inline constexpr uint32_t INDEX_TAG_HEADER_END = MakeIndexTag("LhdE");
inline constexpr uint32_t INDEX_TAG_ITEM = MakeIndexTag("LiIT");
inline constexpr uint32_t INDEX_TAG_END = MakeIndexTag("LiEN");
inline constexpr uint32_t CARD_TAG = MakeIndexTag("FLCR");

// Header id: a non-zero value says every item record carries a position.
inline constexpr uint32_t INDEX_HEADER_POSITIONS = 1;

// Item types.
inline constexpr uint32_t ITEM_GROUP = 257;  // a run of records that made no item
inline constexpr uint32_t ITEM_FOLDER = 258;
inline constexpr uint32_t ITEM_FILE = 259;
inline constexpr uint32_t ITEM_PARENT_PATH = 260;
inline constexpr uint32_t ITEM_REG_FOLDER = 261;
inline constexpr uint32_t ITEM_REG_KEY = 262;
inline constexpr uint32_t ITEM_REG_VALUE = 263;
inline constexpr uint32_t ITEM_VOLUME = 264;
inline constexpr uint32_t ITEM_STRING_265 = 265;
inline constexpr uint32_t ITEM_STRING_266 = 266;

// Card list record kinds.
inline constexpr uint32_t CARD_RECORD_BEGIN = 1;
inline constexpr uint32_t CARD_RECORD_CARD = 2;
inline constexpr uint32_t CARD_RECORD_END = 3;

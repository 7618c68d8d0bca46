#pragma once
// CFlashCardsStore: the storage-card list of a backup (stream 257). For each
// storage card it names the card's own volume stream and index stream.

#include <cstdint>

#include "archive/stream.h"
#include "foundation/array.h"
#include "foundation/string.h"

class CFlashCardsStore {
 public:
  struct SFlashCardInfo {
    CString name;
    uint32_t volumeStreamId = 0;
    uint32_t indexStreamId = 0;
  };

  CFlashCardsStore() = default;
  CFlashCardsStore(const CFlashCardsStore&) = delete;
  CFlashCardsStore& operator=(const CFlashCardsStore&) = delete;
  // Clear.
  virtual ~CFlashCardsStore();

  // Empties the list, then reads "FLCR" records from stream (opened and
  // closed by the caller) until the end record: one begin record first,
  // then cards, then the end. False on another tag, a short read, a second
  // begin, a card or end before the begin, an unknown kind, or a card whose
  // volume or index stream id names one of the archive's special streams
  // (content/stream_ids.h); cards read before a failure stay.
  // Records after the end are not read.
  bool Load(CJyxStream* stream);
  // Deletes every card.
  void Clear();

  int GetCardCount() const { return m_cards.count; }
  // The card at index (0 <= index < GetCardCount()).
  const SFlashCardInfo& GetCard(int index) const { return *m_cards.data[index]; }
  // The card's volume stream id; 0 for an index outside the list.
  uint32_t GetCardVolumeStreamId(int index) const;
  // The card's index stream id; 0 for an index outside the list.
  uint32_t GetCardIndexStreamId(int index) const;

 private:
  bool ReadCard(CJyxStream* stream);

  CJyxArray<SFlashCardInfo*> m_cards;
};

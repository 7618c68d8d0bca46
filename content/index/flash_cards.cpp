#include "content/index/flash_cards.h"

#include <new>

#include "content/index_records.h"
#include "content/stream_ids.h"

namespace {

// A card may not send the readers to the archive's own streams: they would
// be read with the wrong grammar, or while already open.
bool IsUsableCardStreamId(uint32_t id) { return !IsSpecialStreamId(id); }

}  // namespace

CFlashCardsStore::~CFlashCardsStore() { Clear(); }

void CFlashCardsStore::Clear() {
  for (int i = 0; i < m_cards.count; ++i) delete m_cards.data[i];
  m_cards.RemoveAll();
}

bool CFlashCardsStore::Load(CJyxStream* stream) {
  Clear();
  if (!stream) return false;
  bool begun = false;
  for (;;) {
    uint32_t tag = 0;
    uint32_t kind = 0;
    if (!stream->ReadDWORD(&tag) || tag != CARD_TAG || !stream->ReadDWORD(&kind)) return false;
    switch (kind) {
      case CARD_RECORD_BEGIN:
        if (begun) return false;
        begun = true;
        break;
      case CARD_RECORD_CARD:
        if (!begun || !ReadCard(stream)) return false;
        break;
      case CARD_RECORD_END: return begun;
      default: return false;
    }
  }
}

bool CFlashCardsStore::ReadCard(CJyxStream* stream) {
  uint32_t count = 0;
  CString name;
  uint32_t volumeId = 0;
  uint32_t indexId = 0;
  if (!stream->ReadDWORD(&count) || !stream->ReadString(count, name) || !stream->ReadDWORD(&volumeId) ||
      !stream->ReadDWORD(&indexId))
    return false;
  if (!IsUsableCardStreamId(volumeId) || !IsUsableCardStreamId(indexId)) return false;
  SFlashCardInfo* card = new (std::nothrow) SFlashCardInfo();
  if (!card) return false;
  card->name = name;
  card->volumeStreamId = volumeId;
  card->indexStreamId = indexId;
  if (m_cards.Add(card) < 0) {
    delete card;
    return false;
  }
  return true;
}

uint32_t CFlashCardsStore::GetCardVolumeStreamId(int index) const {
  return index >= 0 && index < m_cards.count ? m_cards.data[index]->volumeStreamId : 0;
}

uint32_t CFlashCardsStore::GetCardIndexStreamId(int index) const {
  return index >= 0 && index < m_cards.count ? m_cards.data[index]->indexStreamId : 0;
}

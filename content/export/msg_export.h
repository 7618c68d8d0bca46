#pragma once
// Exporters of the text messages: one message as an RFC 5322 mail file
// (".eml", MIME 1.0, UTF-8 body), the messages of a folder as one mail file
// each, and a list of messages as one CSV file. Every exporter writes its
// file under a temporary name beside the target (CExportFile) and stops at
// the first failure; only a file written whole replaces the target, so a
// failed export leaves the file that was there as it was. Messages are only
// read, and must not change while an export runs; one thread at a time (the
// viewer runs exports as jobs on its document's worker thread).

#include <cstdint>
#include <string>

#include "content/pim/sms_reader.h"
#include "foundation/array.h"
#include "foundation/string.h"
#include "foundation/sys/sync.h"

// String ids of the messages CSV header, with the English texts used when
// the string table has none.
inline constexpr uint32_t IDS_CSV_ADDRESS = 302;
inline constexpr uint32_t IDS_CSV_SENT_DATE = 303;
inline constexpr uint32_t IDS_CSV_TEXT = 304;
inline constexpr uint32_t IDS_CSV_RECEIVED_DATE = 305;

// Writes one message as a mail file: Subject (the display text), Date (the
// sent time with its numeric zone; none without a sent time), To for an
// outgoing message or From, MIME-Version, Content-Type text/plain UTF-8,
// Content-Transfer-Encoding 8bit, an empty line and the text as UTF-8 with
// its line breaks as CR LF. False for a null message or when the file
// cannot be written.
bool ExportSmsToEml(const CSmsReader::CSmsMsg* message, const char16_t* path);
// One mail file per message (null entries skipped) into folder, named by
// CUniqueFileNames (display text, "eml"); a message that gets no name or
// fails counts as a failure and the next one follows. True when every
// message was written. stop (may be null) is looked at before every
// message: once set, the export ends with false and the files written so
// far stay.
bool ExportSmsFolderToEml(const CJyxArray<CSmsReader::CSmsMsg*>& messages, const char16_t* folder,
                          const CJyxEvent* stop = nullptr);
// All messages (null entries skipped) as one CSV file in the ANSI code
// page, or in UTF-8 when that lacks a character (CCsvFile): a header row,
// then address, sent date, received date and text per
// message, quoted by QuoteCsvField and separated by ";". stop (may be
// null) is looked at before every message: once set, the export ends with
// false and path is left as it was.
bool ExportSmsToCsv(const CJyxArray<CSmsReader::CSmsMsg*>& messages, const char16_t* path,
                    const CJyxEvent* stop = nullptr);

// An address header value (after "<name>: ", used characters): a text of
// the form 'name <address>' gives the name as a phrase (encoded words when
// it is not plain ASCII; surrounding double quotes are then dropped, since
// an encoded word may not stand inside a quoted string), a blank or a fold,
// and the address part; any other text is encoded whole. False (out
// unspecified) when memory runs out for a part of the text.
bool EncodeAddressHeader(const CString& text, int used, std::string& out);
// The local time of a FILETIME as a mail date with its numeric zone:
// "Tue, 5 Mar 2024 13:05:09 +0100"; empty when it cannot be converted.
// False when memory runs out.
bool FormatMailDate(uint64_t fileTime, CString& text);
// The local time as FormatDate, a blank and FormatTime; empty for 0 and for
// a FILETIME that cannot be converted. False when memory runs out for a
// part or the joined text.
bool FormatLocalDateTime(uint64_t fileTime, CString& text);

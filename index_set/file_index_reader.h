// The listing's reading of the file index, over the one reader: IOMF delivers the record with a
// given number, RFR the one at FILHAND's place. A seek or read that fails, or a record that is
// cut or too long, is not the end: they report it (kDamaged) and file_index_damage() says what
// it was; the program makes the message and ends with its status.
#pragma once

#include <cstdint>

#include "index_set/record.h"
#include "index_set/record_reader.h"

namespace index_set {

constexpr char kGetRecord = 'G';
constexpr int kEndOfIndex = -1;
constexpr int kDamaged = -2;
constexpr std::size_t kReadAheadSize = RecordReader::kReadAheadSize;

// Makes `handle`, a handle of the DOS model, the file index (FILHAND) and puts the reader at
// its start state.
void attach_file_index(int handle);

// Record numbers are 64-bit, so that a file index of more than 2^31 - 1 records is read to its
// end.
int IOMF(char operation, std::int64_t& number, FileIndexRecord& record);
int RFR(FileIndexRecord& record);
// What IOMF, RFR or refresh_file_index met when they reported kDamaged.
const Damage& file_index_damage();

// The records the read-ahead holds at the reader's place, for a caller that walks them where
// they lie instead of asking IOMF for each (whole_record_at). Only after IOMF has delivered a
// record (and placed FILHAND); took_in_place() then moves the reader past the `records` records
// that end at `upto`, as IOMF would have done, one by one.
HeldRecords held_in_place();
void took_in_place(const unsigned char* upto, std::int64_t records);

// Drops the read-ahead and places FILHAND at the first unread record, so that what comes next
// is read fresh from the file: the listing calls it after a pause, while which the file may
// have changed. false when FILHAND could not be placed (file_index_damage()).
bool refresh_file_index();

}  // namespace index_set

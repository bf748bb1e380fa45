// Field values to and from their stored bytes in a record.
//
//   C  text, left-aligned, blank-padded            empty: blanks
//   D  YYYYMMDD                                    empty: 8 blanks
//   N  right-aligned ASCII, exactly d decimals     empty: blanks; too wide: all '*'
//   L  T/t/Y/y true, F/f/N/n false (written T/F)   unset: blank or '?'
//   M  DBT block number, right-aligned             empty: 10 blanks
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/field.h"
#include "platform/values/value.h"

namespace varn::db {

// The value of a stored field: text (blank-padded), Date (empty when the
// bytes are no date), double (0 for blanks or junk), bool. Memo fields give
// their block-number text; the memo's text comes from the DBT.
Value decode_field(const FieldSpec& field, std::string_view raw);

// The field for display: C, N and L as stored, D as MM/DD/YY, M as
// "<memo>" or six blanks.
std::string display_field(const FieldSpec& field, std::string_view raw);

enum class EncodeOutcome { ok, overflow, type_mismatch };
// Writes value into out (field.length bytes). Text is cut or padded; a
// number too wide for the field writes '*' over the whole field and answers
// overflow. A value of the wrong type writes nothing. Memo fields are not
// encoded here (encode_memo_block).
// Pre: field.type != memo; out holds field.length bytes.
EncodeOutcome encode_field(const FieldSpec& field, const Value& value, char* out);

// The memo block number as stored in the record (10 characters; 0 = blanks).
std::string encode_memo_block(uint32_t block);
// The block number of a stored memo field: 0 for blanks (no memo), nullopt
// for bytes that are not a block number.
std::optional<uint32_t> decode_memo_block(std::string_view raw);

}  // namespace varn::db

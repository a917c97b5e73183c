// The per-type rules of a field table row: how a field becomes element text,
// how element text is stored into the field, and the row's kind number.
#ifndef YV_RECXML_FIELDS_HPP
#define YV_RECXML_FIELDS_HPP

#include <optional>
#include <string>

#include "recxml.h"

namespace yv::recxml {

// True when the row's field lies inside a record of `size` bytes (a size
// below 1 is unknown and admits every row with a non-negative offset).
bool row_fits(const RECXML_CAMPO& row, int size);

// The element text of the row's field (ISO-8859-1), or nothing when the type
// or the flags leave the element out.
std::optional<std::string> field_text(const RECXML_CAMPO& row, const unsigned char* record, int flags);

// False when the row's field holds a value its text cannot write whole (a
// number of more digits than the row's count): written, it would read back
// as another one, so the record is not written.
bool field_writes_whole(const RECXML_CAMPO& row, const unsigned char* record);

// Stores an element text (ISO-8859-1) into the row's field; false, the
// field as it was, when the field cannot hold the value the text gives (a
// number past its bytes or its sign, a text or code longer than the field,
// a character the code lacks): it would hold another one.
bool store_text(const RECXML_CAMPO& row, unsigned char* record, const std::string& text);

// The number written in the "T" attribute: 0 digits, 1 dashed date, 2 text,
// 3 number with a decimal point.
int kind_of(const RECXML_CAMPO& row);

}  // namespace yv::recxml

#endif

// SPDX-License-Identifier: MIT
#include "core/decoder.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/wire.h"

namespace {

bool is_plain(uint8_t byte, const DecoderRules& rules) {
    if (!wire::is_header(byte)) return true;
    // Under the viewer's rules such a byte joins the plain run, so the reserved branch in Decode
    // is reached only with the console's rules.
    return rules.reservedHeadersArePlain && wire::is_reserved_type(wire::type_of(byte));
}

// Level change per placement: new row, continue, open, close.
constexpr int32_t kNestChange[4] = {0, 0, +1, -1};

}  // namespace

void Decoder::Decode(const uint8_t* bytes, size_t count, DecodeSink& sink) {
    const uint8_t* p = bytes;
    const uint8_t* const end = bytes + count;

    auto field_end = [this] {
        // Line noise can open levels for ever: the count stops at its type's ends instead of
        // overflowing (deeper than any display shows anyway).
        if (nestChange > 0 ? nestLevel < INT32_MAX : nestLevel > INT32_MIN) nestLevel += nestChange;
        // Comes after the change: a closing field at level 0 ends at 0 here, but at -1 under rules
        // that leave the raising to the owner.
        if (rules.raiseLevelAtFieldEnd && nestLevel < 0) nestLevel = 0;
        decodeState = DecodeState::kText;
    };

    const DecoderRules fixedRules = rules;
    while (p < end) {
        switch (decodeState) {
            case DecodeState::kText: {
                const uint8_t* run = p;
                while (p < end && is_plain(*p, fixedRules))
                    ++p;
                // The run points into the caller's bytes, so a sink that needs it later has to
                // copy it.
                if (p > run) sink.PlainCharacters(run, static_cast<size_t>(p - run));
                if (p == end) break;

                const uint8_t header = *p++;
                assert((header & 0xc0) == 0xc0);
                const uint8_t type = wire::type_of(header);
                if (wire::is_reserved_type(type)) {  // reported, not a field
                    sink.ReservedHeader(header);
                    break;
                }
                fieldHeader = header;
                fieldCount = 0;
                nestChange = kNestChange[wire::placement_of(header)];
                if (type == wire::kString) {
                    decodeState = DecodeState::kString;
                    break;
                }
                fieldSize = wire::payload_size(type);
                // The fixed copy may take in bytes beyond the payload, but p moves by fieldSize
                // alone, so they are still decoded next. With fewer than 8 bytes left it would
                // read past end, so even a complete short payload then goes through kValue. No
                // payload may exceed the 8 bytes of fieldValue.
                if (end - p >= 8) {  // the usual case: the whole payload is at hand
                    std::memcpy(fieldValue, p, 8);
                    p += fieldSize;
                    fieldCount = fieldSize;
                    // The sink gets the level from before this field's own change: an opening
                    // field at level 2 is reported at 2, the field after it at 3.
                    sink.FieldStart(fieldHeader, nestLevel);
                    sink.ValueOutput(fieldHeader, fieldValue);
                    field_end();
                    continue;  // still in the text state
                }
                decodeState = DecodeState::kValue;
                break;
            }
            case DecodeState::kValue: {
                // With a payload size of 4 and 3 bytes at hand, 3 are kept now; the next call
                // takes the 1 still due and only then reports the field.
                size_t take = static_cast<size_t>(fieldSize - fieldCount);
                if (take > static_cast<size_t>(end - p)) take = static_cast<size_t>(end - p);
                std::memcpy(fieldValue + fieldCount, p, take);
                p += take;
                fieldCount += static_cast<int32_t>(take);
                if (fieldCount == fieldSize) {
                    sink.FieldStart(fieldHeader, nestLevel);
                    sink.ValueOutput(fieldHeader, fieldValue);
                    field_end();
                }
                break;
            }
            case DecodeState::kString: {
                // A count of 0 means that no character has come yet, so a string split between
                // calls is started once.
                if (fieldCount == 0 && *p != 0) sink.FieldStart(fieldHeader, nestLevel);
                const uint8_t* run = p;
                while (p < end && *p != 0)
                    ++p;
                // Saturates instead of overflowing on absurdly long strings; only > 0 matters.
                const size_t taken = static_cast<size_t>(p - run);
                fieldCount = taken > static_cast<size_t>(INT32_MAX - fieldCount)
                                 ? INT32_MAX
                                 : fieldCount + static_cast<int32_t>(taken);
                if (p < end) {
                    assert(*p == 0);
                    // Tests the total over all calls, not this run. If "abc" ends one call and the
                    // zero byte opens the next, the sink gets a complete run of length 0 and no
                    // EmptyString.
                    if (fieldCount > 0)
                        sink.StringCharacters(run, static_cast<size_t>(p - run), true);
                    else
                        sink.EmptyString(fieldHeader, nestLevel);
                    ++p;
                    field_end();
                } else if (p > run) {
                    sink.StringCharacters(run, static_cast<size_t>(p - run), false);
                }
                break;
            }
        }
    }
}

// SPDX-License-Identifier: MIT
// Trace bytes decoded into the rows the analysis pieces take, for their tests: the decoder with
// the desktop viewer's rules and a small sink that makes one row per field that starts one. A
// message number's name is "m" and the number unless names gives one.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "analysis/trace_row.h"
#include "core/decoder.h"
#include "core/wire.h"

namespace analysis_testing {

struct DecodedRow {
    analysis::TraceRow row;  // its texts and arguments point into the fields below
    std::string name;
    std::string text;
    std::deque<std::string> chars;
    std::vector<analysis::Argument> args;
};

class DecodedRows : public DecodeSink {
  public:
    explicit DecodedRows(std::map<uint16_t, std::string> names = {},
                         DecoderRules rules = kViewerRules)
        : names_(std::move(names)), decoder_(rules) {}

    // Decodes bytes that arrived at timeMs.
    void Decode(const std::string& bytes, int64_t timeMs) {
        now_ = timeMs;
        decoder_.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *this);
    }

    // The rows, their views made to point at their own fields (the deque keeps them in place).
    std::deque<DecodedRow>& Rows() {
        for (DecodedRow& r : rows_) {
            r.row.name = r.name;
            r.row.text = r.text;
            for (size_t i = 0; i < r.args.size(); ++i)
                r.args[i].chars = r.chars[i];
            r.row.args = r.args;
        }
        return rows_;
    }

    void FieldStart(uint8_t header, int32_t level) override {
        const uint8_t placement = wire::placement_of(header);
        if (placement != wire::kContinue || rows_.empty() || rows_.back().row.isText) {
            DecodedRow& r = rows_.emplace_back();
            r.row.number = rows_.size();
            r.row.timeMs = now_;
            r.row.level = level;
            r.row.placement = placement == wire::kOpen    ? analysis::RowPlacement::kOpen
                              : placement == wire::kClose ? analysis::RowPlacement::kClose
                                                          : analysis::RowPlacement::kOther;
            first_ = true;
        }
        if (wire::type_of(header) == wire::kString) {
            rows_.back().text += ' ';
            TypedValue string;
            string.type = wire::kString;
            AddArgument(string);
            first_ = false;
        }
    }
    void ValueOutput(uint8_t header, const uint8_t* payload) override {
        const TypedValue value = TypedValue::FromPayload(wire::type_of(header), payload);
        DecodedRow& r = rows_.back();
        if (first_ && value.type == wire::kMessage) {
            r.row.hasId = true;
            r.row.id = static_cast<uint16_t>(value.Unsigned());
            const auto known = names_.find(r.row.id);
            r.name = known != names_.end() ? known->second : "m" + std::to_string(r.row.id);
            r.text = r.name;
            first_ = false;
            return;
        }
        first_ = false;
        AddArgument(value);
        r.text += " " + std::to_string(value.Signed());
    }
    void StringCharacters(const uint8_t* chars, size_t count, bool) override {
        DecodedRow& r = rows_.back();
        r.chars.back().append(reinterpret_cast<const char*>(chars), count);
        r.text.append(reinterpret_cast<const char*>(chars), count);
    }
    void PlainCharacters(const uint8_t* chars, size_t count) override {
        if (rows_.empty() || !rows_.back().row.isText) {
            DecodedRow& r = rows_.emplace_back();
            r.row.number = rows_.size();
            r.row.timeMs = now_;
            r.row.isText = true;
        }
        DecodedRow& r = rows_.back();
        r.text.append(reinterpret_cast<const char*>(chars), count);
        r.name = r.text;
    }

  private:
    void AddArgument(const TypedValue& value) {
        DecodedRow& r = rows_.back();
        analysis::Argument arg;
        arg.value = value;
        r.args.push_back(arg);
        r.chars.emplace_back();
    }

    std::map<uint16_t, std::string> names_;
    Decoder decoder_;
    std::deque<DecodedRow> rows_;
    int64_t now_ = 0;
    bool first_ = false;  // the row's first field is in progress
};

}  // namespace analysis_testing

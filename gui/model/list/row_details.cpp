// SPDX-License-Identifier: MIT
#include "gui/model/list/row_details.h"

#include <cstdio>

#include "core/typed_value.h"
#include "core/wire.h"
#include "gui/model/list/display_text.h"
#include "gui/model/plot/plot_series.h"
#include "gui/model/rows/row_values.h"

namespace {

// The payload as the little-endian number it is, in hexadecimal with every digit of its size.
std::string PayloadHex(const TypedValue& value) {
    char text[24];
    // Two digits for each payload byte, padded with zeros: a two-byte payload of 10 gives 0x000a.
    std::snprintf(text, sizeof text, "0x%0*llx", 2 * wire::payload_size(value.type),
                  static_cast<unsigned long long>(value.Unsigned()));
    return text;
}

}  // namespace

std::string RowDetailsText(const TraceItems& items, const RowValues& values, long position,
                           const ViewerFormats& formats) {
    const long row = items.RowAt(position);
    if (items.textList == nullptr || row < 0 || row >= static_cast<long>(items.textList->size()))
        return {};
    std::string scratch;
    std::string details = "Row ";
    details += items.Text(position, kRowColumn, scratch);
    // The view may point into scratch, which the next call to Text can overwrite, so each text is
    // appended to details first.
    if (const std::string_view time = items.Text(position, kTimeColumn, scratch); !time.empty()) {
        details += " at ";
        details += time;
    }
    if (items.IsLinkEvent(position)) details += ", reported by the link, not sent by the firmware";
    details += '\n';

    // Read without a byte limit, so that text.size() below is the full length and not that of a
    // cut text.
    const std::string_view text = items.Text(position, kMessageColumn, scratch);
    AppendDisplayUtf8(text, details, kMaxDetailCharacters);
    // Size counts bytes while the limit counts characters, so a row of multibyte characters can
    // exceed the number and still be shown whole. The ellipsis that AppendDisplayUtf8 adds at a
    // cut is therefore required as well.
    if (text.size() > kMaxDetailCharacters && details.ends_with("\xE2\x80\xA6"))
        details +=
            " (the row holds " + std::to_string(text.size()) + " bytes; Ctrl+C copies all of it)";
    details += '\n';

    RowValues::Record record;
    // A row without a record of values ends here, with its heading and text only.
    if (!values.Find(static_cast<int32_t>(row), record)) return details;
    const uint16_t message = values.Message(record.shape);
    char number[48];
    std::snprintf(number, sizeof number, "Message %u (0x%04x): ", message, message);
    details += number;
    // Converted like the row's text, so that line breaks inside the message text become pictures
    // and it stays on one line.
    AppendDisplayUtf8(values.MessageText(record.shape), details);
    details += '\n';
    const std::vector<TypedValue> arguments = values.Arguments(record);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const TypedValue& value = arguments[i];
        details += "Argument " + std::to_string(i + 1) + ": " + type_name(value.type);
        // Goes on to the next argument before the value and its hexadecimal payload, which are
        // written for the other types only.
        if (value.type == wire::kString) {
            details += " (its characters are in the row)\n";
            continue;
        }
        details += ' ';
        // A message argument is written as its plain number and does not go through the viewer's
        // formats.
        details += value.type == wire::kMessage ? std::to_string(value.Unsigned())
                                                : PlotValueText(value, formats, true);
        details += " (" + PayloadHex(value) + ")\n";
    }
    return details;
}

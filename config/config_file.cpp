// SPDX-License-Identifier: MIT
#include "config/config_file.h"

namespace {

// Turns each call into one tinycfg call, converting section, key and text to UTF-8 on the way in
// and the result back to wxString on the way out. No value is cached, so a read goes to the file
// each time. The temporary strings behind the c_str() pointers live until the end of the full call
// expression, so the calls must stay single expressions. The buffer size includes the terminating
// null, which leaves 511 bytes for a value.
constexpr int kBuffer = 512;

wxString from_file(const char* bytes, int length) {
    // FromUTF8 gives an empty string for invalid input, and length tells that apart from a value
    // that really is empty. ISO-8859-1 accepts any byte: a lone E9 becomes U+00E9.
    wxString text = wxString::FromUTF8(bytes, static_cast<size_t>(length));
    if (text.empty() && length > 0)
        text = wxString(bytes, wxConvISO8859_1, static_cast<size_t>(length));
    return text;
}

std::string to_file(const wxString& text) {
    wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

}  // namespace

ConfigFile::ConfigFile(const wxString& path) : path_(path) {
    // An empty result for a path that is not empty means the file name conversion failed; the
    // path's UTF-8 bytes are used then.
    wxScopedCharBuffer name = path.fn_str();
    fileName_ =
        name.length() > 0 || path.empty() ? std::string(name.data(), name.length()) : to_file(path);
}

wxString ConfigFile::GetString(const wxString& section, const wxString& key,
                               const wxString& defaultText) const {
    char buffer[kBuffer];
    int length =
        tinycfg_get_string(to_file(section).c_str(), to_file(key).c_str(),
                           to_file(defaultText).c_str(), buffer, kBuffer, fileName_.c_str());
    return from_file(buffer, length);
}

long ConfigFile::GetLong(const wxString& section, const wxString& key, long defaultValue) const {
    return tinycfg_get_long(to_file(section).c_str(), to_file(key).c_str(), defaultValue,
                            fileName_.c_str());
}

bool ConfigFile::GetBool(const wxString& section, const wxString& key, bool defaultValue) const {
    return tinycfg_get_bool(to_file(section).c_str(), to_file(key).c_str(), defaultValue ? 1 : 0,
                            fileName_.c_str()) != 0;
}

wxString ConfigFile::GetSection(int index) const {
    char buffer[kBuffer];
    int length = tinycfg_get_section(index, buffer, kBuffer, fileName_.c_str());
    return from_file(buffer, length);
}

bool ConfigFile::PutString(const wxString& section, const wxString& key, const wxString& value) {
    return tinycfg_put_string(to_file(section).c_str(), to_file(key).c_str(),
                              to_file(value).c_str(), fileName_.c_str(), report_) != 0;
}

bool ConfigFile::PutLong(const wxString& section, const wxString& key, long value) {
    return tinycfg_put_long(to_file(section).c_str(), to_file(key).c_str(), value,
                            fileName_.c_str(), report_) != 0;
}

bool ConfigFile::PutBool(const wxString& section, const wxString& key, bool value) {
    // Stored as the number 1 or 0, not as a word.
    return PutLong(section, key, value ? 1 : 0);
}

bool ConfigFile::DeleteSection(const wxString& section) {
    // A null key stands for the whole section rather than one entry.
    return tinycfg_put_string(to_file(section).c_str(), nullptr, nullptr, fileName_.c_str(),
                              report_) != 0;
}

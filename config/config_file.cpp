// SPDX-License-Identifier: MIT
#include "config/config_file.h"

namespace {

// Carries text settings to and from an INI file through tinycfg, converting between wxString and
// the file's bytes at each crossing. The typed writers all end in PutString, which writes at once
// or, while a Batch is alive, queues the converted bytes; the last Batch to end hands the whole
// queue over in one call. Reads and section deletes go past the queue, straight to the file.
constexpr int kBuffer = 512;

// Valid UTF-8 as it stands; any other byte as the private-use character that the toolkit's
// file-name conversion also uses for it, both ways.
const wxMBConvUTF8 kFileText(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);

wxString from_file(const char* bytes, int length) {
    return wxString(bytes, kFileText, static_cast<size_t>(length));
}

std::string to_file(const wxString& text) {
    const wxScopedCharBuffer bytes = text.mb_str(kFileText);
    return std::string(bytes.data(), bytes.length());
}

}  // namespace

ConfigFile::ConfigFile(const wxString& path) : path_(path) {
    wxScopedCharBuffer name = path.fn_str();
    // An empty result for a path that is not empty means fn_str could not convert it; to_file then
    // supplies the bytes, so that fileName_ does not end up empty.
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
    // The queue owns converted copies, so the caller's strings may go away before the write. True
    // means only that the value was queued; a failure of the later write reaches nobody but
    // report_.
    if (batches_ > 0) {
        pending_.push_back({to_file(section), to_file(key), to_file(value)});
        return true;
    }
    return tinycfg_put_string(to_file(section).c_str(), to_file(key).c_str(),
                              to_file(value).c_str(), fileName_.c_str(), report_) != 0;
}

bool ConfigFile::PutLong(const wxString& section, const wxString& key, long value) {
    return PutString(section, key, wxString::Format("%ld", value));
}

bool ConfigFile::PutBool(const wxString& section, const wxString& key, bool value) {
    return PutLong(section, key, value ? 1 : 0);
}

bool ConfigFile::DeleteSection(const wxString& section) {
    return tinycfg_put_string(to_file(section).c_str(), nullptr, nullptr, fileName_.c_str(),
                              report_) != 0;
}

ConfigFile::Batch::Batch(ConfigFile& file) : file_(file) {
    ++file_.batches_;
}

ConfigFile::Batch::~Batch() {
    // With two nested batches the count goes from 2 to 1 and nothing is written, then from 1 to 0
    // and the queue goes out.
    if (--file_.batches_ == 0) file_.WritePending();
}

void ConfigFile::WritePending() {
    if (pending_.empty()) return;
    // The changes only point into the strings of pending_, so pending_ must stay untouched until
    // the call returns. It is emptied whatever the outcome: a failed write is not tried again by a
    // later batch.
    std::vector<tinycfg_change> changes;
    changes.reserve(pending_.size());
    for (const Pending& p : pending_)
        changes.push_back({p.section.c_str(), p.key.c_str(), p.value.c_str()});
    (void)tinycfg_put_strings(changes.data(), changes.size(), fileName_.c_str(), report_);
    pending_.clear();
}

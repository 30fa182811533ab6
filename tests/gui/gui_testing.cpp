// SPDX-License-Identifier: MIT
#include "tests/gui/gui_testing.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace gui_testing {

namespace {

// Lets tests drive real windows from inside the running event loop. WaitFor and Settle poll by
// repeating RunPending, so the events that bring about a result are still handled while a test
// waits. ConfigHome points the settings and state folders at a temporary directory for as long as
// it lives. The expectation classes stand in for the user at modal dialogs: they check what a
// dialog shows, fill it in and return the id it ends with.
void RunPending() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    }
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// Whether one of the dialog's texts (static texts, at any depth) is text.
bool ShowsText(const wxWindow* window, const wxString& text) {
    for (const wxWindow* child : window->GetChildren()) {
        if (const auto* label = dynamic_cast<const wxStaticText*>(child)) {
            // Only a whole label counts as a match; a text spread over two labels is not found.
            if (label->GetLabel() == text) return true;
        }
        if (ShowsText(child, text)) return true;
    }
    return false;
}

}  // namespace

// The condition is tested after at least one turn of events, even with a zero deadline, and once
// more after the last sleep.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        RunPending();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// For work that has no condition to wait on: an event handled in one turn may queue another, hence
// five turns.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The flags tell a variable that was set but empty from one that was not set, which the destructor
// must restore differently.
ConfigHome::ConfigHome() {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) {
        previous_ = value;
        hadPrevious_ = true;
    }
    if (const char* value = std::getenv("XDG_STATE_HOME")) {
        previousState_ = value;
        hadPreviousState_ = true;
    }
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    // The flight recorder's captures go there too, never to the user's own folder.
    setenv("XDG_STATE_HOME", dir_.file("state").c_str(), 1);
}

// This body runs before dir_ is destroyed, so the variables no longer name the temporary folder
// when it goes.
ConfigHome::~ConfigHome() {
    if (hadPrevious_)
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (hadPreviousState_)
        setenv("XDG_STATE_HOME", previousState_.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

std::string ConfigHome::RecordingFolder() const {
    return dir_.file("state/wxQuillscope/captures");
}

std::string ConfigHome::Folder() const {
    return dir_.file("wxQuillscope");
}

std::string ConfigHome::IniPath() const {
    return dir_.file("wxQuillscope/wxQuillscope.ini");
}

void ConfigHome::WriteIni(const std::string& text) const {
    dir_.write("wxQuillscope/wxQuillscope.ini", text);
}

std::string ConfigHome::ReadIni() const {
    return testing_support::TempDir::read(IniPath());
}

// Two invalid bitmaps do not count as the same.
bool SameImage(const wxBitmap& a, const wxBitmap& b) {
    if (!a.IsOk() || !b.IsOk()) return false;
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    // Must come before the comparisons below, which read both buffers at the length of the first.
    if (x.GetSize() != y.GetSize() || x.HasAlpha() != y.HasAlpha()) return false;
    // Colour takes three bytes a pixel and alpha one in a separate buffer: 16 x 16 gives 768 and
    // 256 bytes.
    const size_t pixels = static_cast<size_t>(x.GetWidth()) * static_cast<size_t>(x.GetHeight());
    if (std::memcmp(x.GetData(), y.GetData(), 3 * pixels) != 0) return false;
    return !x.HasAlpha() || std::memcmp(x.GetAlpha(), y.GetAlpha(), pixels) == 0;
}

// A closed frame is deleted later, from the event loop, so a weak reference watches for it. A
// vetoed close returns false after the deadline; after true the caller's pointer dangles.
bool CloseAndWait(wxFrame* frame) {
    wxWeakRef<wxFrame> alive(frame);
    frame->Close(false);
    return WaitFor([&] { return !alive; });
}

// wxMessageBox answers with flags such as wxYES, but a modal dialog ends with ids such as
// wxID_YES. Other values pass through unchanged.
int ButtonId(int answer) {
    switch (answer) {
        case wxYES:
            return wxID_YES;
        case wxNO:
            return wxID_NO;
        case wxOK:
            return wxID_OK;
        case wxCANCEL:
            return wxID_CANCEL;
        default:
            return answer;
    }
}

int ExpectMessageBox::OnInvoked(wxMessageDialog* dialog) const {
    constexpr long kButtonsAndIcon = wxOK | wxCANCEL | wxYES_NO | wxHELP | wxICON_MASK;
    EXPECT_EQ(dialog->GetMessage(), message_);
    EXPECT_EQ(dialog->GetCaption(), caption_);
    // Masked so that other style bits, such as centring, do not matter.
    EXPECT_EQ(dialog->GetMessageDialogStyle() & kButtonsAndIcon, style_ & kButtonsAndIcon)
        << "buttons and icon of \"" << message_ << "\"";
    if (parent_ != nullptr) {
        EXPECT_EQ(dialog->GetParent(), parent_) << "parent of \"" << message_ << "\"";
    }
    return ButtonId(answer_);
}

int ExpectFileChooser::OnInvoked(wxFileDialog* dialog) const {
    EXPECT_EQ(dialog->GetMessage(), title_);
    EXPECT_EQ(dialog->GetWildcard(), wildcard_);
    if (!save_) {
        EXPECT_EQ(dialog->GetDirectory(), folder_);
    }
    EXPECT_EQ(dialog->GetFilename(), "");
    EXPECT_EQ(dialog->HasFdFlag(wxFD_SAVE), save_);
    EXPECT_FALSE(dialog->HasFdFlag(wxFD_MULTIPLE));
    // An empty path stands for a user who cancels; the checks above have run by then.
    if (path_.empty()) return wxID_CANCEL;
    dialog->SetPath(path_);
    // GTK's chooser selects the file only once it has read the folder.
    EXPECT_TRUE(WaitFor([&] { return dialog->GetPath() == path_; })) << path_;
    return wxID_OK;
}

// Records the failure and still answers, so the test goes on instead of hanging on a dialog.
int NoDialogs::Enter(wxDialog* dialog) {
    const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    ADD_FAILURE() << "unexpected dialog "
                  << (box != nullptr ? box->GetMessage() : dialog->GetTitle()).utf8_string();
    return wxID_OK;
}

}  // namespace gui_testing

int wxExpectModal<wxTextEntryDialog>::OnInvoked(wxTextEntryDialog* dialog) const {
    if (!caption_.empty()) {
        EXPECT_EQ(dialog->GetTitle(), caption_);
    }
    if (!message_.empty()) {
        EXPECT_TRUE(gui_testing::ShowsText(dialog, message_)) << message_;
    }
    if (parent_ != nullptr) {
        EXPECT_EQ(dialog->GetParent(), parent_);
    }
    // An empty offered value can be a real expectation, so a flag, not emptiness, turns this check
    // on.
    if (checkOffered_) {
        EXPECT_EQ(dialog->GetValue(), offered_);
    }
    dialog->SetValue(value_);
    return id_;
}

int wxExpectModal<TypedNumberDialog>::OnInvoked(TypedNumberDialog* dialog) const {
    if (!caption_.empty()) {
        EXPECT_EQ(dialog->GetTitle(), caption_);
    }
    if (!message_.empty()) {
        EXPECT_TRUE(gui_testing::ShowsText(dialog, message_)) << message_;
    }
    if (!offered_.empty()) {
        EXPECT_EQ(dialog->Field()->GetValue(), offered_) << "offered value";
    }
    // Unlike SetValue, ChangeValue sends no text event.
    dialog->Field()->ChangeValue(typed_);
    EXPECT_NE(dialog->FindWindow(id_), nullptr) << "the button";
    // Other buttons end the dialog without its validation, so the typed text may be unacceptable
    // there.
    if (id_ != wxID_OK) return id_;
    // What the dialog's OK button does before it ends the dialog.
    EXPECT_TRUE(dialog->Validate() && dialog->TransferDataFromWindow()) << "OK refused";
    return wxID_OK;
}

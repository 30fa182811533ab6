// SPDX-License-Identifier: MIT
// The GUI tests run inside the toolkit's event loop: the application starts, and its first idle
// turn runs every test. The application is the viewer's own, so that its StartUp (which the
// tests call themselves) hands the window the settings file and record as the program does.
#include <gtest/gtest.h>
#include <wx/log.h>

#include "gui/app/quillscope_app.h"

namespace {

void ReportAssertion(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion " << condition.utf8_string() << " in " << function.utf8_string()
        << ": " << message.utf8_string();
}

class GuiTestApp : public QuillscopeApp {
  public:
    bool OnInit() override {
        SetExitOnFrameDelete(false);
        wxSetAssertHandler(ReportAssertion);
        // Log messages would otherwise appear as message boxes and wait for a click.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        CallAfter([this] {
            result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
    int OnRun() override {
        const int loop = QuillscopeApp::OnRun();
        return loop != 0 ? loop : result;
    }

  private:
    int result = 1;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register them) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    return wxEntry(argc, argv);
}

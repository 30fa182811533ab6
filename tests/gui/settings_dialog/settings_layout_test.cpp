// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <vector>

#include "gui/model/window/settings_values.h"
#include "gui/settings_dialog/settings_dlg_base.h"
#include "tests/gui/gui_testing.h"

namespace {

// The layout class alone, its controls in reach; counts the default initialisation that its
// skipped init event lets through.
class LayoutProbe : public SettingsDlg {
  public:
    using SettingsDlg::addConfigButton;
    using SettingsDlg::addFileButton;
    using SettingsDlg::autoClearCheck;
    using SettingsDlg::autoReconnectCheck;
    using SettingsDlg::baudChoice;
    using SettingsDlg::baudLabel;
    using SettingsDlg::buttonSizer;
    using SettingsDlg::cancelButton;
    using SettingsDlg::configLabel;
    using SettingsDlg::configList;
    using SettingsDlg::displayPage;
    using SettingsDlg::exclusiveCheck;
    using SettingsDlg::exclusiveFiller;
    using SettingsDlg::filterCheck1;
    using SettingsDlg::filterCheck2;
    using SettingsDlg::filterCheck3;
    using SettingsDlg::filterCheck4;
    using SettingsDlg::filterCheck5;
    using SettingsDlg::filterColour1;
    using SettingsDlg::filterColour2;
    using SettingsDlg::filterColour3;
    using SettingsDlg::filterColour4;
    using SettingsDlg::filterColour5;
    using SettingsDlg::filtersPage;
    using SettingsDlg::filterText1;
    using SettingsDlg::filterText2;
    using SettingsDlg::filterText3;
    using SettingsDlg::filterText4;
    using SettingsDlg::filterText5;
    using SettingsDlg::findBaudButton;
    using SettingsDlg::interfaceFiller;
    using SettingsDlg::interfacePage;
    using SettingsDlg::messageFileList;
    using SettingsDlg::messageFilesPage;
    using SettingsDlg::notebook;
    using SettingsDlg::okButton;
    using SettingsDlg::portChoice;
    using SettingsDlg::portLabel;
    using SettingsDlg::real32Radio;
    using SettingsDlg::real64Radio;
    using SettingsDlg::reconnectFiller;
    using SettingsDlg::removeConfigButton;
    using SettingsDlg::removeFileButton;
    using SettingsDlg::SettingsDlg;
    using SettingsDlg::signedRadio;
    using SettingsDlg::toolBrowseButton;
    using SettingsDlg::toolLabel;
    using SettingsDlg::toolText;
    using SettingsDlg::unsignedRadio;

    // Stands in for the toolkit's data transfer, which the default handling of the init event
    // calls. It doesn't call the base version, so no validators run, and returning true reports
    // success to the caller.
    bool TransferDataToWindow() override {
        ++transfers;
        return true;
    }
    // Starts at 0 for every probe; BaseHandlersOnlySkip expects exactly 1 after one InitDialog
    // call.
    int transfers = 0;
};

// Googletest builds a new fixture for each TEST_F, so a test may show the dialog, switch pages or
// bind handlers without affecting the next one. The tests reach both pointers directly because
// they derive from this class.
class SettingsLayout : public ::testing::Test {
  protected:
    SettingsLayout() {
        // The frame is the dialog's parent. Its size and position give the centring test a
        // rectangle to compare with; that test reads the real rectangle back instead of relying on
        // the numbers requested here.
        owner = new wxFrame(nullptr, wxID_ANY, "Quillscope", wxPoint(40, 30), wxSize(900, 700));
        owner->Show();
        // What the behaviour class hands the layout.
        d = new LayoutProbe(owner, BaudEntries(0), StartupFilterColours());
    }
    // The dialog has to go first. It is a child of the frame, and a wxWidgets window deletes its
    // remaining children when it is destroyed, so the opposite order would delete the dialog
    // twice. Plain delete takes effect at once, whereas Destroy on a top-level window waits for
    // idle processing.
    ~SettingsLayout() override {
        delete d;
        delete owner;
    }

    // Copies the toolkit's child list into a vector, so that a whole parent can be compared with
    // an expected list in one EXPECT_EQ. Windows are appended to that list as they are created,
    // which makes a comparison check parentage, completeness and order together.
    static std::vector<wxWindow*> Children(wxWindow* window) {
        return {window->GetChildren().begin(), window->GetChildren().end()};
    }

    // Both are raw pointers owned by the fixture. The dialog's lifetime must end before the
    // frame's.
    wxFrame* owner;
    LayoutProbe* d;
};

TEST_F(SettingsLayout, WindowsInTheirParentsInCreationOrder) {
    EXPECT_EQ(d->GetParent(), owner);
    // Realising the button sizer puts OK and Cancel in the platform's order.
    std::vector<wxWindow*> children = Children(d);
    // An assertion rather than an expectation, because the iterator arithmetic and the indices 5
    // and 6 below need seven children to exist.
    ASSERT_EQ(children.size(), 7u);
    EXPECT_EQ(std::vector<wxWindow*>(children.begin(), children.begin() + 5),
              (std::vector<wxWindow*>{d->configLabel, d->configList, d->addConfigButton,
                                      d->removeConfigButton, d->notebook}));
    // Either order passes, but both buttons must be present: the two alternatives rule out the
    // same button or a foreign window in both places.
    EXPECT_TRUE((children[5] == d->okButton && children[6] == d->cancelButton) ||
                (children[5] == d->cancelButton && children[6] == d->okButton));
    // The pages are direct children of the notebook, and their order here is also the order of the
    // tabs that the later tests select by index.
    EXPECT_EQ(Children(d->notebook), (std::vector<wxWindow*>{d->interfacePage, d->messageFilesPage,
                                                             d->displayPage, d->filtersPage}));
    // Creation order is also the default order in which the Tab key visits controls, so moving a
    // constructor call changes keyboard navigation. Controls placed by a nested sizer, such as
    // findBaudButton, still belong to the page, since sizers are not windows.
    EXPECT_EQ(Children(d->interfacePage),
              (std::vector<wxWindow*>{d->portLabel, d->portChoice, d->baudLabel, d->baudChoice,
                                      d->findBaudButton, d->toolLabel, d->toolText,
                                      d->toolBrowseButton, d->interfaceFiller, d->autoClearCheck,
                                      d->reconnectFiller, d->autoReconnectCheck}));
    EXPECT_EQ(Children(d->messageFilesPage),
              (std::vector<wxWindow*>{d->messageFileList, d->addFileButton, d->removeFileButton}));
    EXPECT_EQ(Children(d->displayPage), (std::vector<wxWindow*>{d->signedRadio, d->unsignedRadio,
                                                                d->real32Radio, d->real64Radio}));
    EXPECT_EQ(
        Children(d->filtersPage),
        (std::vector<wxWindow*>{d->filterCheck1, d->filterText1, d->filterColour1, d->filterCheck2,
                                d->filterText2, d->filterColour2, d->filterCheck3, d->filterText3,
                                d->filterColour3, d->filterCheck4, d->filterText4, d->filterColour4,
                                d->filterCheck5, d->filterText5, d->filterColour5,
                                d->exclusiveFiller, d->exclusiveCheck}));

    // Fixed identifiers only where they serve; every other window takes an automatic one.
    EXPECT_EQ(d->addFileButton->GetId(), 1005);
    EXPECT_EQ(d->removeFileButton->GetId(), 1006);
    EXPECT_EQ(d->okButton->GetId(), wxID_OK);
    EXPECT_EQ(d->cancelButton->GetId(), wxID_CANCEL);
    // Collects the dialog, the notebook, the pages and their controls, then the dialog's direct
    // children. The notebook enters twice, once here and once through Children(d), which merely
    // repeats its check.
    std::vector<wxWindow*> all = {d, d->notebook};
    for (wxWindow* page : Children(d->notebook)) {
        all.push_back(page);
        for (wxWindow* w : Children(page))
            all.push_back(w);
    }
    for (wxWindow* w : Children(d))
        all.push_back(w);
    for (wxWindow* w : all) {
        // These four carry the identifiers checked just above, so they are left out of the test
        // for automatic ones.
        if (w == d->addFileButton || w == d->removeFileButton || w == d->okButton ||
            w == d->cancelButton)
            continue;
        // wxWidgets hands out negative identifiers for wxID_ANY, so a control given a fixed
        // positive number fails here. The class name in the message tells which kind of control it
        // was.
        EXPECT_LT(w->GetId(), 0) << w->GetClassInfo()->GetClassName();
    }
}

TEST_F(SettingsLayout, TheDialogFitsItsSizersAndIsCentredOverItsParent) {
    EXPECT_EQ(d->GetTitle(), "Settings");
    EXPECT_TRUE(d->HasFlag(wxCAPTION));
    EXPECT_TRUE(d->HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(d->HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(d->HasFlag(wxRESIZE_BORDER));
    // Equality means that the dialog was fitted to its content: a larger client area would leave
    // empty space, a smaller one would cut controls off.
    EXPECT_EQ(d->GetClientSize(), d->GetSizer()->GetMinSize());
    // wxDefaultSize means that no limit is set. Fitting through a call that also installs size
    // hints would leave a minimum size behind and fail here.
    EXPECT_EQ(d->GetMinSize(), wxDefaultSize);
    EXPECT_EQ(d->GetMaxSize(), wxDefaultSize);
    // Both rectangles are in screen coordinates, so their centres can be compared directly.
    const wxRect dialog = d->GetScreenRect();
    const wxRect parent = owner->GetScreenRect();
    const wxPoint dialogCentre(dialog.x + dialog.width / 2, dialog.y + dialog.height / 2);
    const wxPoint parentCentre(parent.x + parent.width / 2, parent.y + parent.height / 2);
    // The halves are integer divisions, so an odd size drops half a pixel: a width of 501 gives
    // 250. The tolerance of 1 absorbs that rounding in the dialog, the parent and the centring
    // itself.
    EXPECT_NEAR(dialogCentre.x, parentCentre.x, 1);
    EXPECT_NEAR(dialogCentre.y, parentCentre.y, 1);
}

// Every tab is in sight: the notebook is at least as wide as its whole tab strip.
TEST_F(SettingsLayout, AllTabsFit) {
    // Under wxGTK the handle of a wxNotebook is the GtkNotebook itself, so the native calls below
    // act on the control being tested.
    GtkNotebook* tabs = GTK_NOTEBOOK(d->notebook->GetHandle());
    // A scrollable notebook may report a minimum width smaller than all its tabs, since it can
    // show arrows instead. With scrolling off, the minimum has to cover the whole strip, which is
    // the width the test needs.
    gtk_notebook_set_scrollable(tabs, FALSE);
    gint minimum = 0;
    gint natural = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(tabs), &minimum, &natural);
    EXPECT_GE(d->notebook->GetSize().x, minimum);
}

TEST_F(SettingsLayout, SizerItems) {
    // One expected sizer entry. The name only labels failures; the other fields are compared with
    // the wxSizerItem that holds the window.
    struct Item {
        const char* what;
        wxWindow* window;
        int proportion;
        int flag;
        int border;
    };
    // Of the five filter rows only the first and last are listed, as samples of a repeated
    // pattern. The grid comparison near the end of this test covers the position of the rows
    // between them.
    const Item items[] = {
        {"configLabel", d->configLabel, 0, wxALL, 5},
        {"configList", d->configList, 1, wxEXPAND | wxALL, 5},
        {"addConfigButton", d->addConfigButton, 0, wxALL, 5},
        {"removeConfigButton", d->removeConfigButton, 0, wxALL, 5},
        {"notebook", d->notebook, 0, wxALL, 5},
        {"portLabel", d->portLabel, 0, wxLEFT | wxTOP, 10},
        {"portChoice", d->portChoice, 0, wxEXPAND | wxLEFT | wxTOP, 5},
        {"baudLabel", d->baudLabel, 0, wxLEFT | wxTOP, 10},
        {"baudChoice", d->baudChoice, 1, wxALIGN_CENTER_VERTICAL, 0},
        {"findBaudButton", d->findBaudButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5},
        {"toolLabel", d->toolLabel, 0, wxLEFT | wxTOP, 10},
        {"toolText", d->toolText, 1, wxALIGN_CENTER_VERTICAL, 0},
        {"toolBrowseButton", d->toolBrowseButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5},
        {"interfaceFiller", d->interfaceFiller, 0, wxALL, 5},
        {"autoClearCheck", d->autoClearCheck, 0, wxALL, 5},
        {"reconnectFiller", d->reconnectFiller, 0, wxALL, 5},
        {"autoReconnectCheck", d->autoReconnectCheck, 0, wxALL, 5},
        {"messageFileList", d->messageFileList, 1, wxEXPAND | wxALL, 5},
        {"addFileButton", d->addFileButton, 0, wxALL, 5},
        {"removeFileButton", d->removeFileButton, 0, wxALL, 5},
        {"signedRadio", d->signedRadio, 0, wxEXPAND | wxALL, 5},
        {"unsignedRadio", d->unsignedRadio, 0, wxEXPAND | wxALL, 5},
        {"real32Radio", d->real32Radio, 0, wxEXPAND | wxALL, 5},
        {"real64Radio", d->real64Radio, 0, wxEXPAND | wxALL, 5},
        {"filterCheck1", d->filterCheck1, 0, wxLEFT | wxRIGHT | wxTOP, 10},
        {"filterText1", d->filterText1, 0, wxEXPAND | wxTOP, 5},
        {"filterColour1", d->filterColour1, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxTOP, 5},
        {"filterCheck5", d->filterCheck5, 0, wxLEFT | wxRIGHT | wxTOP, 10},
        {"filterText5", d->filterText5, 0, wxEXPAND | wxTOP, 5},
        {"filterColour5", d->filterColour5, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxTOP, 5},
        {"exclusiveFiller", d->exclusiveFiller, 0, wxALL, 5},
        {"exclusiveCheck", d->exclusiveCheck, 0, wxALL, 5},
        {"okButton", d->okButton, 0, 0, 0},  // placed by the standard button sizer
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.what);
        wxSizer* sizer = item.window->GetContainingSizer();
        // A window that was created but never added to a sizer has no containing sizer. The
        // assertion stops the test before the null pointer is used.
        ASSERT_NE(sizer, nullptr);
        // The lookup isn't recursive, but it needn't be: the sizer asked is the one that directly
        // holds the window.
        wxSizerItem* sizerItem = sizer->GetItem(item.window);
        ASSERT_NE(sizerItem, nullptr);
        EXPECT_EQ(sizerItem->GetProportion(), item.proportion);
        // wxStdDialogButtonSizer picks flags and borders to suit the platform, so only the
        // proportion is compared for OK. The zeros for flag and border in its table row are not
        // looked at.
        if (item.window != d->okButton) {
            EXPECT_EQ(sizerItem->GetFlag(), item.flag);
            EXPECT_EQ(sizerItem->GetBorder(), item.border);
        }
    }

    // The nesting: the configuration column and the notebook side by side above the buttons.
    wxSizer* mainSizer = d->GetSizer();
    ASSERT_EQ(mainSizer->GetItemCount(), 2u);
    // The index is spelled as size_t because a plain 0 is also a null pointer constant and would
    // be ambiguous between the GetItem overloads for an index, a window and a sizer.
    wxSizerItem* topRow = mainSizer->GetItem(size_t{0});
    ASSERT_TRUE(topRow->IsSizer());
    EXPECT_EQ(topRow->GetProportion(), 1);
    EXPECT_EQ(topRow->GetFlag(), wxEXPAND);
    wxSizerItem* buttons = mainSizer->GetItem(size_t{1});
    EXPECT_EQ(buttons->GetSizer(), d->buttonSizer);
    EXPECT_EQ(buttons->GetFlag(), wxEXPAND | wxALL);
    EXPECT_EQ(buttons->GetBorder(), 5);
    EXPECT_EQ(d->okButton->GetContainingSizer(), d->buttonSizer);
    EXPECT_EQ(d->cancelButton->GetContainingSizer(), d->buttonSizer);
    wxSizer* row = topRow->GetSizer();
    ASSERT_EQ(row->GetItemCount(), 2u);
    wxSizerItem* configColumn = row->GetItem(size_t{0});
    // The column is recognised by its content: it must be the very sizer that holds configList,
    // not just some sizer in the first place.
    EXPECT_EQ(configColumn->GetSizer(), d->configList->GetContainingSizer());
    EXPECT_EQ(configColumn->GetProportion(), 0);
    EXPECT_EQ(configColumn->GetFlag(), wxEXPAND);
    EXPECT_EQ(row->GetItem(size_t{1})->GetWindow(), d->notebook);
    // Index 2 follows the label at 0 and the list at 1, so the Add and Remove buttons stand below
    // the list.
    wxSizerItem* configButtons = configColumn->GetSizer()->GetItem(size_t{2});
    EXPECT_EQ(configButtons->GetSizer(), d->addConfigButton->GetContainingSizer());
    EXPECT_EQ(configButtons->GetFlag(), wxEXPAND);

    // The file buttons sit at the right-hand end, behind a stretching spacer.
    wxSizer* fileButtons = d->addFileButton->GetContainingSizer();
    // The spacer must come first. With proportion 1 against 0 for both buttons, it takes all the
    // spare width and pushes them to the right; its minimum size of 0 by 0 lets it vanish when
    // there is none.
    wxSizerItem* spacer = fileButtons->GetItem(size_t{0});
    ASSERT_TRUE(spacer->IsSpacer());
    EXPECT_EQ(spacer->GetMinSize(), wxSize(0, 0));
    EXPECT_EQ(spacer->GetProportion(), 1);
    EXPECT_EQ(spacer->GetFlag(), wxEXPAND);
    EXPECT_EQ(d->messageFilesPage->GetSizer()->GetItem(size_t{1})->GetSizer(), fileButtons);
    EXPECT_EQ(d->messageFilesPage->GetSizer()->GetItem(size_t{1})->GetFlag(), wxEXPAND);

    // The cast gives null for any other sizer class, even a plain wxGridSizer, whose equal cells
    // would not suit a narrow label column.
    auto* interfaceGrid = dynamic_cast<wxFlexGridSizer*>(d->interfacePage->GetSizer());
    ASSERT_NE(interfaceGrid, nullptr);
    EXPECT_EQ(interfaceGrid->GetCols(), 2);
    // Zero rows means that the count follows from the number of items. The twelve controls of this
    // page fill ten cells, because two cells hold a pair each, and ten cells in two columns make
    // five rows.
    EXPECT_EQ(interfaceGrid->GetRows(), 0);
    EXPECT_EQ(interfaceGrid->GetVGap(), 0);
    EXPECT_EQ(interfaceGrid->GetHGap(), 0);
    EXPECT_EQ(interfaceGrid->GetFlexibleDirection(), wxBOTH);
    EXPECT_EQ(interfaceGrid->GetNonFlexibleGrowMode(), wxFLEX_GROWMODE_SPECIFIED);
    EXPECT_FALSE(interfaceGrid->IsColGrowable(0));
    EXPECT_FALSE(interfaceGrid->IsColGrowable(1));
    auto* filtersGrid = dynamic_cast<wxFlexGridSizer*>(d->filtersPage->GetSizer());
    ASSERT_NE(filtersGrid, nullptr);
    // Each filter row takes three cells: check box, text and colour. Seventeen items in three
    // columns need six rows, the last holding the filler, the exclusive check box and an empty
    // cell.
    EXPECT_EQ(filtersGrid->GetCols(), 3);
    EXPECT_EQ(filtersGrid->GetRows(), 0);
    EXPECT_EQ(filtersGrid->GetVGap(), 0);
    EXPECT_EQ(filtersGrid->GetHGap(), 0);
    EXPECT_EQ(filtersGrid->GetFlexibleDirection(), wxBOTH);
    EXPECT_EQ(filtersGrid->GetNonFlexibleGrowMode(), wxFLEX_GROWMODE_SPECIFIED);
    EXPECT_FALSE(filtersGrid->IsColGrowable(0));
    // Only the middle column grows, so extra page width goes to the filter texts while check boxes
    // and colour buttons keep their width.
    EXPECT_TRUE(filtersGrid->IsColGrowable(1));
    EXPECT_FALSE(filtersGrid->IsColGrowable(2));
    // Grid cells in creation order; on the Interface page the baud choice and the tool field
    // share a cell with their buttons.
    for (wxWindow* page : {d->interfacePage, d->filtersPage}) {
        std::vector<wxWindow*> children = Children(page);
        std::vector<wxWindow*> cells;
        for (size_t i = 0; i < page->GetSizer()->GetItemCount(); ++i) {
            wxSizerItem* cell = page->GetSizer()->GetItem(i);
            // Flattens one level of nesting, so the controls of a shared cell follow each other as
            // they do among the page's children. A sizer nested deeper would yield a null window
            // and make the comparison fail.
            if (cell->IsSizer()) {
                for (wxSizerItem* item : cell->GetSizer()->GetChildren())
                    cells.push_back(item->GetWindow());
            } else {
                cells.push_back(cell->GetWindow());
            }
        }
        // A grid sizer fills its cells in the order items are added. Equality with the children
        // therefore ties what is seen on the page to the creation order that the first test fixes.
        EXPECT_EQ(cells, children);
    }
    EXPECT_EQ(d->toolText->GetContainingSizer(), d->toolBrowseButton->GetContainingSizer());
    EXPECT_EQ(d->baudChoice->GetContainingSizer(), d->findBaudButton->GetContainingSizer());
}

TEST_F(SettingsLayout, HiddenFillersKeepTheirCells) {
    d->Show();
    // A hidden item still counts when a grid works out columns. On the Interface page
    // interfaceFiller is cell 6 and autoClearCheck cell 7, counting from 0; with two columns they
    // fall in columns 0 and 1. Without the filler the check box would slide under the labels.
    EXPECT_FALSE(d->interfaceFiller->IsShown());
    EXPECT_FALSE(d->reconnectFiller->IsShown());
    EXPECT_FALSE(d->exclusiveFiller->IsShown());
    EXPECT_EQ(d->interfaceFiller->GetLabel(), "hidden");
    EXPECT_EQ(d->exclusiveFiller->GetLabel(), "Hide unmatched");
    // Both check boxes stand in the input column; the borders differ by 5 pixels on the
    // Filters page.
    d->notebook->SetSelection(0);
    // Positions are relative to the page, the parent of both controls. The text field has no
    // border of its own, so equal x values also mean that the row sizer around it is inset by the
    // same 5 pixels as the check box.
    EXPECT_EQ(d->autoClearCheck->GetPosition().x, d->toolText->GetPosition().x);
    EXPECT_GT(d->autoClearCheck->GetPosition().y, d->toolText->GetPosition().y);
    EXPECT_EQ(d->autoReconnectCheck->GetPosition().x, d->toolText->GetPosition().x);
    EXPECT_GT(d->autoReconnectCheck->GetPosition().y, d->autoClearCheck->GetPosition().y);
    // Index 3 is the Filters page. It is brought to the front before the positions of its controls
    // are read.
    d->notebook->SetSelection(3);
    // The filter text has a border only at the top, while the check box has 5 pixels on all sides.
    // Both start in column 1: the filler is cell 15 and the check box cell 16, and 16 modulo 3 is
    // 1.
    EXPECT_EQ(d->exclusiveCheck->GetPosition().x, d->filterText1->GetPosition().x + 5);
    EXPECT_GT(d->exclusiveCheck->GetPosition().y, d->filterText5->GetPosition().y);
}

TEST_F(SettingsLayout, TextsTooltipsAndChoices) {
    // An empty label means that the label isn't compared, as for lists and entry fields. An empty
    // tooltip is compared, and demands that the control has none.
    struct Text {
        wxWindow* window;
        const char* label;
        const char* tooltip;
    };
    // GetLabel returns the text with its ampersands, which mark the keyboard mnemonics, so these
    // strings pin the shortcut letters as well as the wording.
    const Text texts[] = {
        {d->configLabel, "Configurations", ""},
        {d->configList, "",
         "A configuration stores all settings  for a particular project. Click on a row to "
         "select a configuration."},
        {d->addConfigButton, "Add",
         "Add a new configuration (this makes a copy of the current configuration under a new "
         "name)."},
        {d->removeConfigButton, "Remove", "Remove the active configuration."},
        {d->portLabel, "&Interface / port", ""},
        {d->portChoice, "",
         "The Serial port to use. This list holds the ports that could be detected by the "
         "utility, and the configured port marked (not present) when it is not there now; you "
         "can also type the name of a device."},
        {d->baudLabel, "&Baud rate", ""},
        {d->baudChoice, "",
         "The Baud rate to use for the communication with the remote device; you can also type "
         "any rate the adapter takes."},
        {d->findBaudButton, "&Find baud rate",
         "Listen at each standard rate and propose the one at which the received bytes decode. "
         "Nothing is sent to the device."},
        {d->toolLabel, "&Tool", ""},
        {d->toolText, "", "A command or shell script that you can run from the utility."},
        {d->toolBrowseButton, "Browse...", "Choose the program that the tool command runs."},
        {d->interfaceFiller, "hidden", ""},
        {d->autoClearCheck, "&Clear trace list when running tool",
         "Clear the list with trace messages when clicking on the Run Tool button."},
        {d->autoReconnectCheck, "&Reconnect when the port is lost",
         "When the port goes away (an adapter unplugged), keep the trace and open the same port "
         "again every 250 ms until it is back."},
        {d->messageFileList, "", "The list of files with message definitions."},
        {d->addFileButton, "&Add file", "Add a file to the list of message files."},
        {d->removeFileButton, "&Remove file", "Remove the selected file."},
        {d->signedRadio, "Display signed values as",
         "Signed numerical values can be displayed in decimal or in hexadecimal."},
        {d->unsignedRadio, "Display unsigned values as",
         "Unsigned numerical values can be displayed in decimal or in hexadecimal."},
        {d->real32Radio, "Display single precision real as",
         "Choose to display 32-bit real values as IEEE floating point or as fixed-point (16-bit "
         "integral / 16-bit fractional parts)."},
        {d->real64Radio, "Display double precision real as",
         "Choose to display 64-bit real values as IEEE floating point or as fixed-point (32-bit "
         "integral / 32-bit fractional parts)."},
        {d->exclusiveFiller, "Hide unmatched",
         "Any message that does not match any of the filters, is hidden from the trace message "
         "list"},
        {d->exclusiveCheck, "E&xclusive (hide unmatched lines)",
         "If checked, only rows matching one of the (active) filters are displayed."},
    };
    for (const Text& text : texts) {
        SCOPED_TRACE(text.label);
        if (*text.label != '\0') {
            EXPECT_EQ(text.window->GetLabel(), text.label);
        }
        EXPECT_EQ(text.window->GetToolTipText(), text.tooltip);
    }
    for (auto* field : {d->toolText, d->filterText1, d->filterText5}) {
        EXPECT_EQ(field->GetValue(), "");
        EXPECT_FALSE(field->IsMultiLine());
    }

    // The four arrays run in parallel: index n stands for filter n + 1 in each, and the loop below
    // relies on that.
    wxCheckBox* checks[] = {d->filterCheck1, d->filterCheck2, d->filterCheck3, d->filterCheck4,
                            d->filterCheck5};
    wxTextCtrl* fields[] = {d->filterText1, d->filterText2, d->filterText3, d->filterText4,
                            d->filterText5};
    wxColourPickerCtrl* pickers[] = {d->filterColour1, d->filterColour2, d->filterColour3,
                                     d->filterColour4, d->filterColour5};
    // The expected colours are written out here rather than taken from StartupFilterColours, so a
    // change of its values or their order shows up as a failure.
    const wxColour colours[] = {wxColour(255, 0, 0), wxColour(255, 128, 64), wxColour(0, 128, 0),
                                wxColour(0, 0, 128), wxColour(128, 0, 128)};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n + 1);
        // The ampersand stands before the digit, so n = 0 gives "Filter &1" and the digit becomes
        // the mnemonic.
        EXPECT_EQ(checks[n]->GetLabel(), wxString::Format("Filter &%d", n + 1));
        EXPECT_EQ(checks[n]->GetToolTipText(), "Place a checkmark to enable this filter.");
        EXPECT_FALSE(checks[n]->GetValue());
        EXPECT_FALSE(checks[n]->Is3State());
        EXPECT_EQ(fields[n]->GetToolTipText(),
                  "Type in a keyword or regular expression to filter.");
        EXPECT_EQ(pickers[n]->GetColour(), colours[n]);
        EXPECT_EQ(pickers[n]->GetColour().Alpha(), wxALPHA_OPAQUE);
        // The picker is a composite window. The tooltip is read from the inner button, the part
        // the pointer rests on, not from the wrapper around it.
        EXPECT_EQ(pickers[n]->GetPickerCtrl()->GetToolTipText(),
                  "Click on this button to select the colour for lines matching the filter.");
        // The width is capped at 50 pixels; -1 leaves the height without a limit.
        EXPECT_EQ(pickers[n]->GetMaxSize(), wxSize(50, -1));
        EXPECT_EQ(pickers[n]->GetTextCtrl(), nullptr);
        EXPECT_FALSE(pickers[n]->HasFlag(wxCLRP_SHOW_LABEL));
    }
    EXPECT_FALSE(d->autoClearCheck->GetValue());
    EXPECT_TRUE(d->autoReconnectCheck->GetValue());
    EXPECT_FALSE(d->exclusiveCheck->GetValue());

    // The port choice is a text field with a list: a port can be typed.
    EXPECT_EQ(d->portChoice->GetCount(), 0u);
    EXPECT_EQ(d->portChoice->GetValue(), "");
    EXPECT_FALSE(d->portChoice->HasFlag(wxCB_READONLY));
    EXPECT_TRUE(d->portChoice->IsEditable());
    const char* rates[] = {"9600",   "14400",  "19200",  "28800",   "38400",   "57600",  "115200",
                           "230400", "460800", "921600", "1000000", "2000000", "3000000"};
    // Asserted before the loop so that GetString is never asked for an entry past the end. With 0
    // passed to BaudEntries by the fixture, the list holds exactly these thirteen rates.
    ASSERT_EQ(d->baudChoice->GetCount(), std::size(rates));
    for (unsigned i = 0; i < std::size(rates); ++i)
        EXPECT_EQ(d->baudChoice->GetString(i), rates[i]);
    // Entry 0 is 9600, so that rate is selected before any settings are loaded.
    EXPECT_EQ(d->baudChoice->GetSelection(), 0);
    // The tool field has room for a flash command line with its options.
    EXPECT_GE(
        d->toolText->GetSize().x,
        d->toolText->GetTextExtent("openocd -f interface/stlink.cfg -c \"program fw.elf\"").x);

    for (wxListBox* list : {d->configList, d->messageFileList}) {
        EXPECT_TRUE(list->HasFlag(wxLB_SORT));
        // HasFlag is true when any of the given bits is set, so one false result for the combined
        // mask shows that neither style is present.
        EXPECT_FALSE(list->HasFlag(wxLB_MULTIPLE | wxLB_EXTENDED));
        EXPECT_FALSE(list->HasFlag(wxLB_ALWAYS_SB | wxLB_NO_SB));  // bar when needed
        EXPECT_TRUE(list->IsEmpty());
    }
    EXPECT_FALSE(d->configList->HasFlag(wxLB_HSCROLL));
    EXPECT_TRUE(d->messageFileList->HasFlag(wxLB_HSCROLL));
    EXPECT_EQ(d->messageFileList->GetMinSize(), wxSize(150, 80));

    struct Radio {
        wxRadioBox* box;
        const char* option0;
        const char* option1;
        int selection;
    };
    // Unsigned values are the one kind that starts on the second option, Hexadecimal; the other
    // three start on the first.
    const Radio radios[] = {{d->signedRadio, "Decimal", "Hexadecimal", 0},
                            {d->unsignedRadio, "Decimal", "Hexadecimal", 1},
                            {d->real32Radio, "Floating point", "Fixed point 16:16", 0},
                            {d->real64Radio, "Floating point", "Fixed point 32:32", 0}};
    for (const Radio& radio : radios) {
        SCOPED_TRACE(radio.option1);
        ASSERT_EQ(radio.box->GetCount(), 2u);
        EXPECT_EQ(radio.box->GetString(0), radio.option0);
        EXPECT_EQ(radio.box->GetString(1), radio.option1);
        EXPECT_EQ(radio.box->GetSelection(), radio.selection);
        EXPECT_TRUE(radio.box->HasFlag(wxRA_SPECIFY_ROWS));  // one row: side by side
        // With wxRA_SPECIFY_ROWS the major dimension counts rows. A dimension of 1 thus puts the
        // two options in two columns, while the same number under wxRA_SPECIFY_COLS would stack
        // them.
        EXPECT_EQ(radio.box->GetRowCount(), 1u);
    }

    // The loops below index four pages, so the count is asserted first.
    ASSERT_EQ(d->notebook->GetPageCount(), 4u);
    const char* pages[] = {"Interface", "Message files", "Display options", "Filters"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(d->notebook->GetPageText(i), pages[i]);
    EXPECT_EQ(d->notebook->GetSelection(), 0);
    // With none of these three bits set the tabs are at the top, the default side.
    EXPECT_FALSE(d->notebook->HasFlag(wxNB_BOTTOM | wxNB_LEFT | wxNB_RIGHT));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d->notebook->GetPageImage(i), wxNOT_FOUND);
        // This style lets the Tab key move between the controls inside a page.
        EXPECT_TRUE(d->notebook->GetPage(i)->HasFlag(wxTAB_TRAVERSAL));
    }
}

// Without overrides every event goes on to the toolkit: OK and Cancel close the dialog by their
// identifiers, the other control events reach the dialog, and initialisation transfers data.
TEST_F(SettingsLayout, BaseHandlersOnlySkip) {
    int reached = 0;
    // The handler sits on the dialog, so it counts a click only if the event travelled up from the
    // button without being consumed. It has to skip the event in turn: otherwise the toolkit's own
    // handling of OK and Cancel would not run and the dialog would stay open.
    d->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        ++reached;
        event.Skip();
    });
    // No skip is needed here or for the combo box, since nothing further up has to act on these
    // two events.
    d->Bind(wxEVT_LISTBOX, [&](wxCommandEvent&) { ++reached; });
    d->Bind(wxEVT_COMBOBOX, [&](wxCommandEvent&) { ++reached; });
    // Imitates user input without an event loop. The identifier matters because the dialog
    // recognises OK and Cancel by it. HandleWindowEvent returns only after the handlers have run,
    // so the counter can be read straight afterwards.
    auto send = [](wxWindow* source, wxEventType type) {
        wxCommandEvent event(type, source->GetId());
        event.SetEventObject(source);
        source->HandleWindowEvent(event);
    };
    send(d->configList, wxEVT_LISTBOX);
    send(d->addConfigButton, wxEVT_BUTTON);
    send(d->removeConfigButton, wxEVT_BUTTON);
    send(d->portChoice, wxEVT_COMBOBOX);
    send(d->addFileButton, wxEVT_BUTTON);
    send(d->removeFileButton, wxEVT_BUTTON);
    send(d->toolBrowseButton, wxEVT_BUTTON);
    // One list box event, five button events and one combo box event. A base handler that failed
    // to skip would leave the count below 7.
    EXPECT_EQ(reached, 7);

    d->InitDialog();
    // Checked before the first Show, because showing a wxDialog under wxGTK initialises it as well
    // and would raise the count.
    EXPECT_EQ(d->transfers, 1);

    // The dialog must be visible first, or the IsShown check after Cancel would pass without
    // proving anything. It is shown again before OK for the same reason.
    d->Show();
    send(d->cancelButton, wxEVT_BUTTON);
    EXPECT_FALSE(d->IsShown());
    d->Show();
    send(d->okButton, wxEVT_BUTTON);
    EXPECT_FALSE(d->IsShown());
    // The seven events from above plus Cancel and OK, which pass through the same button handler
    // on their way to closing the dialog.
    EXPECT_EQ(reached, 9);
}

}  // namespace

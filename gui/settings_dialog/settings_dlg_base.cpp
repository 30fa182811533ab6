// SPDX-License-Identifier: MIT
#include "gui/settings_dialog/settings_dlg_base.h"

#include "gui/widgets/notebook_tabs.h"

namespace {

// Explicit ids for the two message file buttons; the other buttons take wxID_ANY or a stock id.
// The bindings at the end of the constructor go through the button pointers, so they do not depend
// on these values.
constexpr wxWindowID kAddFileId = 1005;
constexpr wxWindowID kRemoveFileId = 1006;
// Minimum width of the tool field, counted in average characters. The constructor multiplies it by
// GetCharWidth(), so the field scales with the font: at 8 pixels per character it is 48 * 8 = 384
// pixels.
constexpr int kToolFieldCharacters = 48;

// The label belongs to parent, which destroys it; the returned pointer is for layout and later
// access. An ampersand in text marks the next letter as a keyboard mnemonic.
wxStaticText* NewLabel(wxWindow* parent, const wxString& text) {
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0);
    // A negative width turns wrapping off, so the label stays on one line and reports its full
    // width to the sizer.
    label->Wrap(-1);
    return label;
}

wxTextCtrl* NewTextField(wxWindow* parent) {
    return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
}

// Builds a box with exactly two choices. selection is the index of the initial one, so it must be
// 0 for option0 or 1 for option1. That index is also what GetSelection() later returns, so
// swapping the two options changes the meaning of a selection that is read or stored as a number.
wxRadioBox* NewRadioBox(wxWindow* parent, const wxString& label, const wxString& option0,
                        const wxString& option1, int selection, const wxString& tooltip) {
    const wxString options[] = {option0, option1};
    // The count 2 must match the options array. With wxRA_SPECIFY_ROWS the 1 after the array is
    // the number of rows, which puts the two choices side by side. The control copies the strings,
    // so the local array may go out of scope.
    auto* box = new wxRadioBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 2,
                               options, 1, wxRA_SPECIFY_ROWS);
    box->SetSelection(selection);
    box->SetToolTip(tooltip);
    return box;
}

}  // namespace

// Builds the dialog from the inside out: each page's controls go into a sizer, the page goes into
// the notebook, and the notebook joins the configuration column in the top row. The member
// pointers have no initial value until they are assigned here. Creation order is also the Tab key
// order, so moving a control in the code moves it for keyboard users. Events are bound last, when
// every control exists.
SettingsDlg::SettingsDlg(wxWindow* parent, const wxArrayString& baudRates,
                         const std::array<wxColour, 5>& filterColours, wxWindowID id,
                         const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* topRow = new wxBoxSizer(wxHORIZONTAL);
    auto* configColumn = new wxBoxSizer(wxVERTICAL);

    configLabel = NewLabel(this, "Configurations");
    configColumn->Add(configLabel, 0, wxALL, 5);

    // wxLB_SORT keeps the rows in alphabetical order, so a row's index is not its insertion order
    // and can shift when another entry is added. Identify a configuration by its text.
    configList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxLB_SORT | wxLB_SINGLE | wxLB_NEEDED_SB);
    configList->SetToolTip(
        "A configuration stores all settings  for a particular project. Click on a row to select "
        "a configuration.");
    // Proportion 1 gives the list the spare height of the column, while the label and the buttons
    // keep their own.
    configColumn->Add(configList, 1, wxEXPAND | wxALL, 5);

    auto* configButtons = new wxBoxSizer(wxHORIZONTAL);
    addConfigButton = new wxButton(this, wxID_ANY, "Add", wxDefaultPosition, wxDefaultSize, 0);
    addConfigButton->SetToolTip(
        "Add a new configuration (this makes a copy of the current configuration under a new "
        "name).");
    configButtons->Add(addConfigButton, 0, wxALL, 5);
    removeConfigButton =
        new wxButton(this, wxID_ANY, "Remove", wxDefaultPosition, wxDefaultSize, 0);
    removeConfigButton->SetToolTip("Remove the active configuration.");
    configButtons->Add(removeConfigButton, 0, wxALL, 5);
    configColumn->Add(configButtons, 0, wxEXPAND, 5);

    topRow->Add(configColumn, 0, wxEXPAND, 5);

    notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP);

    interfacePage =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Two columns and as many rows as needed. Cells fill from left to right in the order of the
    // Add calls, so every row must add exactly two items; one item too few or too many shifts all
    // later rows.
    auto* interfaceGrid = new wxFlexGridSizer(0, 2, 0, 0);
    interfaceGrid->SetFlexibleDirection(wxBOTH);
    interfaceGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    // A label's mnemonic moves the focus to the control that follows it in Tab order, so the label
    // has to be created directly before its field. The same holds for the baud rate and tool
    // labels. The mnemonic letters on this page are all different.
    portLabel = NewLabel(interfacePage, "&Interface / port");
    interfaceGrid->Add(portLabel, 0, wxLEFT | wxTOP, 10);
    // Editable: a port the scan cannot see (a pseudo-terminal, a by-id link, an adapter that
    // is unplugged for now) can be typed and is kept.
    portChoice = new wxComboBox(interfacePage, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxArrayString(), wxCB_DROPDOWN);
    portChoice->SetToolTip(
        "The Serial port to use. This list holds the ports that could be detected by the "
        "utility, and the configured port marked (not present) when it is not there now; you "
        "can also type the name of a device.");
    interfaceGrid->Add(portChoice, 0, wxEXPAND | wxLEFT | wxTOP, 5);

    baudLabel = NewLabel(interfacePage, "&Baud rate");
    interfaceGrid->Add(baudLabel, 0, wxLEFT | wxTOP, 10);
    // The combo box and its button share a nested sizer so that together they fill one grid cell
    // and the row stays at two items. The combo box has proportion 1 and takes the width the
    // button leaves.
    auto* baudRow = new wxBoxSizer(wxHORIZONTAL);
    baudChoice = new wxComboBox(interfacePage, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, baudRates, wxCB_DROPDOWN);
    // Starts on the first entry, so baudRates must not be empty: index 0 is not valid in an empty
    // list.
    baudChoice->SetSelection(0);
    baudChoice->SetToolTip(
        "The Baud rate to use for the communication with the remote device; you can also type "
        "any rate the adapter takes.");
    baudRow->Add(baudChoice, 1, wxALIGN_CENTER_VERTICAL, 0);
    findBaudButton = new wxButton(interfacePage, wxID_ANY, "&Find baud rate", wxDefaultPosition,
                                  wxDefaultSize, 0);
    findBaudButton->SetToolTip(
        "Listen at each standard rate and propose the one at which the received bytes decode. "
        "Nothing is sent to the device.");
    baudRow->Add(findBaudButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
    interfaceGrid->Add(baudRow, 0, wxEXPAND | wxLEFT | wxTOP | wxRIGHT, 5);

    toolLabel = NewLabel(interfacePage, "&Tool");
    interfaceGrid->Add(toolLabel, 0, wxLEFT | wxTOP, 10);
    // Nested for the same reason as the baud rate row: field and button must count as one grid
    // cell.
    auto* toolRow = new wxBoxSizer(wxHORIZONTAL);
    toolText = NewTextField(interfacePage);
    toolText->SetToolTip("A command or shell script that you can run from the utility.");
    // Room for a flash command with its options and a path or two.
    toolText->SetMinSize(wxSize(toolText->GetCharWidth() * kToolFieldCharacters, -1));
    toolRow->Add(toolText, 1, wxALIGN_CENTER_VERTICAL, 0);
    toolBrowseButton =
        new wxButton(interfacePage, wxID_ANY, "Browse...", wxDefaultPosition, wxDefaultSize, 0);
    toolBrowseButton->SetToolTip("Choose the program that the tool command runs.");
    toolRow->Add(toolBrowseButton, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
    interfaceGrid->Add(toolRow, 0, wxEXPAND | wxLEFT | wxTOP | wxRIGHT, 5);

    // Holds the left cell so that the check box lands in the right column, under the fields. A
    // hidden item still counts as a cell in the grid but takes no space; without it the check box
    // would move to the left column and the following items would shift.
    interfaceFiller = NewLabel(interfacePage, "hidden");
    interfaceFiller->Hide();
    interfaceGrid->Add(interfaceFiller, 0, wxALL, 5);
    autoClearCheck = new wxCheckBox(interfacePage, wxID_ANY, "&Clear trace list when running tool",
                                    wxDefaultPosition, wxDefaultSize, 0);
    autoClearCheck->SetToolTip(
        "Clear the list with trace messages when clicking on the Run Tool button.");
    interfaceGrid->Add(autoClearCheck, 0, wxALL, 5);

    // Left cell of the reconnect row, with the same role as interfaceFiller.
    reconnectFiller = NewLabel(interfacePage, "hidden");
    reconnectFiller->Hide();
    interfaceGrid->Add(reconnectFiller, 0, wxALL, 5);
    autoReconnectCheck = new wxCheckBox(interfacePage, wxID_ANY, "&Reconnect when the port is lost",
                                        wxDefaultPosition, wxDefaultSize, 0);
    // Reconnecting starts enabled, whereas the clear option above keeps the unchecked state of a
    // new check box.
    autoReconnectCheck->SetValue(true);
    autoReconnectCheck->SetToolTip(
        "When the port goes away (an adapter unplugged), keep the trace and open the same port "
        "again every 250 ms until it is back.");
    interfaceGrid->Add(autoReconnectCheck, 0, wxALL, 5);

    // From here the page owns the sizer and deletes it. Fit then sizes the page to its contents
    // before it goes into the notebook.
    interfacePage->SetSizer(interfaceGrid);
    interfacePage->Layout();
    interfaceGrid->Fit(interfacePage);
    // The last argument selects this page, and the other pages pass false, so the dialog opens
    // here. Page indexes follow the order of the AddPage calls: Interface is 0 and Filters is 3.
    notebook->AddPage(interfacePage, "Interface", true);

    messageFilesPage =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* messageFilesSizer = new wxBoxSizer(wxVERTICAL);
    // Sorted like the configuration list, so an index does not reflect the order in which files
    // were added. wxLB_HSCROLL lets entries wider than the list be scrolled sideways.
    messageFileList =
        new wxListBox(messageFilesPage, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                      wxLB_SORT | wxLB_SINGLE | wxLB_NEEDED_SB | wxLB_HSCROLL);
    messageFileList->SetToolTip("The list of files with message definitions.");
    // Keeps the list usable while it is empty or holds short names.
    messageFileList->SetMinSize(wxSize(150, 80));
    messageFilesSizer->Add(messageFileList, 1, wxEXPAND | wxALL, 5);

    auto* fileButtons = new wxBoxSizer(wxHORIZONTAL);
    // An empty stretchable spacer: it takes the free width of the row and so pushes both buttons
    // to the right edge.
    fileButtons->Add(0, 0, 1, wxEXPAND, 5);
    addFileButton = new wxButton(messageFilesPage, kAddFileId, "&Add file", wxDefaultPosition,
                                 wxDefaultSize, 0);
    addFileButton->SetToolTip("Add a file to the list of message files.");
    fileButtons->Add(addFileButton, 0, wxALL, 5);
    removeFileButton = new wxButton(messageFilesPage, kRemoveFileId, "&Remove file",
                                    wxDefaultPosition, wxDefaultSize, 0);
    removeFileButton->SetToolTip("Remove the selected file.");
    fileButtons->Add(removeFileButton, 0, wxALL, 5);
    messageFilesSizer->Add(fileButtons, 0, wxEXPAND, 5);

    messageFilesPage->SetSizer(messageFilesSizer);
    messageFilesPage->Layout();
    messageFilesSizer->Fit(messageFilesPage);
    notebook->AddPage(messageFilesPage, "Message files", false);

    displayPage =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* displaySizer = new wxBoxSizer(wxVERTICAL);
    signedRadio =
        NewRadioBox(displayPage, "Display signed values as", "Decimal", "Hexadecimal", 0,
                    "Signed numerical values can be displayed in decimal or in hexadecimal.");
    displaySizer->Add(signedRadio, 0, wxEXPAND | wxALL, 5);
    // Starts on index 1, hexadecimal, while the signed box above starts on index 0, decimal.
    unsignedRadio =
        NewRadioBox(displayPage, "Display unsigned values as", "Decimal", "Hexadecimal", 1,
                    "Unsigned numerical values can be displayed in decimal or in hexadecimal.");
    displaySizer->Add(unsignedRadio, 0, wxEXPAND | wxALL, 5);
    real32Radio = NewRadioBox(displayPage, "Display single precision real as", "Floating point",
                              "Fixed point 16:16", 0,
                              "Choose to display 32-bit real values as IEEE floating point or as "
                              "fixed-point (16-bit integral / 16-bit fractional parts).");
    displaySizer->Add(real32Radio, 0, wxEXPAND | wxALL, 5);
    real64Radio = NewRadioBox(displayPage, "Display double precision real as", "Floating point",
                              "Fixed point 32:32", 0,
                              "Choose to display 64-bit real values as IEEE floating point or as "
                              "fixed-point (32-bit integral / 32-bit fractional parts).");
    displaySizer->Add(real64Radio, 0, wxEXPAND | wxALL, 5);

    displayPage->SetSizer(displaySizer);
    displayPage->Layout();
    displaySizer->Fit(displayPage);
    notebook->AddPage(displayPage, "Display options", false);

    filtersPage =
        new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Three columns: check box, text, colour. The five filters fill 15 cells, and the exclusive
    // option follows in a sixth row. Column 1 is growable, so the text fields take the spare
    // width.
    auto* filtersGrid = new wxFlexGridSizer(0, 3, 0, 0);
    filtersGrid->AddGrowableCol(1);
    filtersGrid->SetFlexibleDirection(wxBOTH);
    filtersGrid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    // Addresses of the numbered members, so that one loop can create and store all five filters.
    // The three arrays must list the members in the same order, since one index selects from each
    // of them and from filterColours.
    wxCheckBox** checks[] = {&filterCheck1, &filterCheck2, &filterCheck3, &filterCheck4,
                             &filterCheck5};
    wxTextCtrl** texts[] = {&filterText1, &filterText2, &filterText3, &filterText4, &filterText5};
    wxColourPickerCtrl** colours[] = {&filterColour1, &filterColour2, &filterColour3,
                                      &filterColour4, &filterColour5};
    // The bound must match the three arrays above and the size of filterColours. For n = 2 the
    // loop creates the box labelled "Filter &3", stores the controls in filterCheck3, filterText3
    // and filterColour3, and takes the colour from filterColours[2].
    for (int n = 0; n < 5; ++n) {
        wxCheckBox* check =
            new wxCheckBox(filtersPage, wxID_ANY, wxString::Format("Filter &%d", n + 1),
                           wxDefaultPosition, wxDefaultSize, 0);
        check->SetToolTip("Place a checkmark to enable this filter.");
        filtersGrid->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 10);
        *checks[n] = check;

        wxTextCtrl* text = NewTextField(filtersPage);
        text->SetToolTip("Type in a keyword or regular expression to filter.");
        filtersGrid->Add(text, 0, wxEXPAND | wxTOP, 5);
        *texts[n] = text;

        auto* colour =
            new wxColourPickerCtrl(filtersPage, wxID_ANY, filterColours[static_cast<size_t>(n)],
                                   wxDefaultPosition, wxDefaultSize, wxCLRP_DEFAULT_STYLE);
        // Limits the width to 50 pixels; -1 leaves the height unrestricted.
        colour->SetMaxSize(wxSize(50, -1));
        colour->SetToolTip(
            "Click on this button to select the colour for lines matching the filter.");
        // A right border as well: the button would touch the page frame.
        filtersGrid->Add(colour, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxTOP, 5);
        *colours[n] = colour;
    }

    // Takes column 0 of the last row, so that the exclusive check box lines up with the text
    // fields in column 1.
    exclusiveFiller = NewLabel(filtersPage, "Hide unmatched");
    exclusiveFiller->Hide();
    exclusiveFiller->SetToolTip(
        "Any message that does not match any of the filters, is hidden from the trace message "
        "list");
    filtersGrid->Add(exclusiveFiller, 0, wxALL, 5);
    exclusiveCheck = new wxCheckBox(filtersPage, wxID_ANY, "E&xclusive (hide unmatched lines)",
                                    wxDefaultPosition, wxDefaultSize, 0);
    exclusiveCheck->SetToolTip(
        "If checked, only rows matching one of the (active) filters are displayed.");
    filtersGrid->Add(exclusiveCheck, 0, wxALL, 5);

    filtersPage->SetSizer(filtersGrid);
    filtersPage->Layout();
    filtersGrid->Fit(filtersPage);
    notebook->AddPage(filtersPage, "Filters", false);
    // Called after the last AddPage, when the notebook has all its tabs, and before the dialog is
    // fitted to its contents below.
    FitNotebookTabs(notebook);

    // Proportion 0 without wxEXPAND leaves the notebook at its own size. If it is taller than the
    // configuration column, the column stretches to match and its list absorbs the difference.
    topRow->Add(notebook, 0, wxALL, 5);
    mainSizer->Add(topRow, 1, wxEXPAND, 5);

    // This sizer recognises buttons by their stock ids and puts them in the platform's usual
    // order. Realize() does the arranging, so it must come after the last AddButton. The buttons
    // get their text from the stock ids too.
    buttonSizer = new wxStdDialogButtonSizer();
    okButton = new wxButton(this, wxID_OK);
    buttonSizer->AddButton(okButton);
    cancelButton = new wxButton(this, wxID_CANCEL);
    buttonSizer->AddButton(cancelButton);
    buttonSizer->Realize();
    mainSizer->Add(buttonSizer, 0, wxEXPAND | wxALL, 5);

    // The order matters: the sizer must be complete before Fit measures it, and Centre needs the
    // final size. Fit and Centre also override the size and position passed to the constructor.
    SetSizer(mainSizer);
    Layout();
    mainSizer->Fit(this);
    Centre(wxBOTH);

    // The handlers are virtual, so each binding reaches the override in a derived class. The init
    // event is sent when the dialog is about to be shown, after the derived constructor has
    // finished, which makes OnDialogInit the place to fill the controls.
    Bind(wxEVT_INIT_DIALOG, &SettingsDlg::OnDialogInit, this);
    configList->Bind(wxEVT_LISTBOX, &SettingsDlg::OnConfigSelected, this);
    addConfigButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnAddConfig, this);
    removeConfigButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnRemoveConfig, this);
    // Sent when an entry is picked from the list. Typing a device name raises a text event
    // instead, which is not bound here, so a typed port has to be read from the control.
    portChoice->Bind(wxEVT_COMBOBOX, &SettingsDlg::OnPortSelected, this);
    toolBrowseButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnBrowseTool, this);
    findBaudButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnFindBaud, this);
    addFileButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnAddFile, this);
    removeFileButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnRemoveFile, this);
    // Bound on the button itself, so the handler runs before the dialog's own processing. If it
    // skips the event, as the default does, wxDialog goes on to close with the button's id; an
    // override that does not skip has to end the dialog itself. The same applies to OK.
    cancelButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnCancelButton, this);
    okButton->Bind(wxEVT_BUTTON, &SettingsDlg::OnOkButton, this);
}

// Undoes the constructor's bindings while the controls still exist, since the wxDialog base
// destructor deletes them afterwards. This keeps events raised during that teardown from reaching
// an object already partly destroyed. Unbind finds a binding by event type, method and object, so
// each line must repeat its Bind exactly, and a new Bind needs its counterpart here. A derived
// class must not delete these controls earlier.
SettingsDlg::~SettingsDlg() {
    Unbind(wxEVT_INIT_DIALOG, &SettingsDlg::OnDialogInit, this);
    configList->Unbind(wxEVT_LISTBOX, &SettingsDlg::OnConfigSelected, this);
    addConfigButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnAddConfig, this);
    removeConfigButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnRemoveConfig, this);
    portChoice->Unbind(wxEVT_COMBOBOX, &SettingsDlg::OnPortSelected, this);
    toolBrowseButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnBrowseTool, this);
    findBaudButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnFindBaud, this);
    addFileButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnAddFile, this);
    removeFileButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnRemoveFile, this);
    cancelButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnCancelButton, this);
    okButton->Unbind(wxEVT_BUTTON, &SettingsDlg::OnOkButton, this);
}

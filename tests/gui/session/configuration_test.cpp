// SPDX-License-Identifier: MIT
// The session's commands around the windows that take the link away: the settings dialog
// (each setting that re-wires something, after OK and after Cancel) and the external tool (the
// link let go and taken back), and the message files loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/msglist.h"
#include "links/link.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::PtyPair;
using testing_support::trace;

constexpr const char* kMessages = "#define A 1 // Alpha\n#define B 2 // Beta\n";

using Configuration = SessionTest;

// Reception goes on while the dialog is shown: the rows keep coming, and the link is opened
// again afterwards only when its port or rate changed, whichever way the dialog was left.
TEST_F(Configuration, ReceptionGoesOnWhileTheDialogIsShownAndOnlyAnotherPortOrRateReopens) {
    const struct {
        const char* name;
        bool ok;
        bool otherPort;
        int32_t baud;
    } cases[] = {
        {"OK, the same link", true, false, 115200},
        {"Cancel, the same link", false, false, 115200},
        {"OK, another port", true, true, 57600},
        {"Cancel, another rate", false, false, 57600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnPty(kMessages);
        const TraceSession::ConfigurationInUse before = session->BeginSettings();
        EXPECT_TRUE(link_isopen());
        // The dialog is modal; the decode timer still ticks.
        pty.Write(trace([] { qt_msg(1); }));
        EXPECT_TRUE(TickUntil([&] { return session->Rows().RowCount() == 1; }));
        PtyPair other;
        if (c.otherPort) config.Port = other.device();
        config.Baud = c.baud;
        const int changes = observer.linkChanges;
        session->ApplyConfiguration(c.ok, before);
        const bool reopened = c.otherPort || c.baud != before.baud;
        EXPECT_EQ(observer.linkChanges, changes + (reopened ? 1 : 0));
        EXPECT_TRUE(link_isopen());
        EXPECT_EQ(session->LinkText(),
                  wxString::Format("Listening at %s : %d", config.Port, config.Baud));
        (c.otherPort ? other : pty).Write(trace([] { qt_msg(2); }));
        EXPECT_TRUE(TickUntil([&] {
            return RowTexts() == std::vector<std::string>{"Alpha", "Beta"};
        }));
        session.reset();
        link_close();
        config.Port = pty.device();
    }
}

// A port that failed to open pauses reception; settings that give a port that opens end that
// pause (not one the user made).
TEST_F(Configuration, AWorkingPortFromTheSettingsEndsThePauseOfAFailedOpen) {
    config.Port = "/dev/no-such-tty";
    Start();
    ASSERT_TRUE(session->Paused());
    ASSERT_FALSE(session->PausedByUser());
    TraceSession::ConfigurationInUse before = session->BeginSettings();
    config.Port = pty.device();
    session->ApplyConfiguration(true, before);
    EXPECT_TRUE(link_isopen());
    EXPECT_FALSE(session->Paused());
    pty.Write(trace([] { qt_msg(1); }));
    EXPECT_TRUE(TickUntil([&] { return session->Rows().RowCount() == 1; }));

    // The user's pause stays, whatever the settings.
    ASSERT_TRUE(session->TogglePause());
    before = session->BeginSettings();
    config.Baud = 57600;
    session->ApplyConfiguration(true, before);
    EXPECT_TRUE(session->PausedByUser());
    EXPECT_FALSE(link_isopen());
}

TEST_F(Configuration, WhilePausedTheLinkStaysClosedAndAFailedOpenLeavesReceptionOn) {
    StartOnPty(kMessages);
    ASSERT_TRUE(session->TogglePause());
    session->ApplyConfiguration(true, session->BeginSettings());
    EXPECT_FALSE(link_isopen());
    EXPECT_TRUE(session->Paused());
    EXPECT_EQ(session->LinkText(), "Paused");

    ASSERT_FALSE(session->TogglePause());
    const TraceSession::ConfigurationInUse before = session->BeginSettings();
    config.Port = "/dev/no-such-tty";
    session->ApplyConfiguration(true, before);
    EXPECT_FALSE(link_isopen());
    EXPECT_FALSE(session->Paused()) << "the field says why; reception reads nothing";
    EXPECT_EQ(session->LinkText(), "Failed to open port /dev/no-such-tty");
}

// OK reads the message files again: rows decoded before keep their texts, later ones take the
// new ones, and so do the plot's labels. Cancel reads nothing.
TEST_F(Configuration, OkReadsTheMessageFilesAgain) {
    config.pltSeries = "0x0001:1";
    StartOnPty(kMessages);
    EXPECT_EQ(session->PlotData().Label(0), "'Alpha' argument 1");
    pty.Write(trace([] { qt_msg(1); }));
    ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() == 1; }));
    files.write("messages.h", "#define A 1 // Alpha again\n");
    session->ApplyConfiguration(false, session->BeginSettings());
    EXPECT_EQ(observer.definitionsChanged, 0);
    pty.Write(trace([] { qt_msg(1); }));
    ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() == 2; }));
    session->ApplyConfiguration(true, session->BeginSettings());
    EXPECT_EQ(observer.definitionsChanged, 1);
    EXPECT_EQ(session->PlotData().Label(0), "'Alpha again' argument 1");
    pty.Write(trace([] { qt_msg(1); }));
    ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() == 3; }));
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Alpha", "Alpha", "Alpha again"}));
    EXPECT_TRUE(observer.problems.empty());
}

// The filters and the exclusive option count after OK and after Cancel (which keeps a
// configuration the dialog switched to): the rows are listed as they ask.
TEST_F(Configuration, FiltersAreFollowedAndTheExclusiveOptionListsTheRowsAfreshAfterOk) {
    StartOnPty(kMessages);
    RowStore rows;
    for (const char* text : {"keep 1", "drop 2", "keep 3"})
        rows.ListRow(rows.AppendRow(text, 0));
    session->LoadRows(std::move(rows), false);
    ASSERT_EQ(ItemCount(), 3);
    wxColour background, text;
    EXPECT_FALSE(session->ItemColours(0, background, text));

    const struct {
        const char* name;
        bool ok;
        bool exclusiveBefore;
        bool exclusive;
        long listed;
    } cases[] = {
        {"Cancel, turned on", false, false, true, 2},
        {"OK, turned on", true, false, true, 2},
        {"OK, left on", true, true, true, 2},
        {"OK, turned off", true, true, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.fltExclusive = c.exclusiveBefore;
        const TraceSession::ConfigurationInUse before = session->BeginSettings();
        SetFilter(config.filters[0], true, "keep", *wxRED);
        config.fltExclusive = c.exclusive;
        session->ApplyConfiguration(c.ok, before);
        EXPECT_TRUE(MatchingDone());
        EXPECT_EQ(ItemCount(), c.listed);
        EXPECT_EQ(session->Rows().ListedCount(), c.listed);
        ASSERT_TRUE(session->ItemColours(0, background, text));
        EXPECT_EQ(background, *wxRED);
    }
}

// With AutoReconnect a lost port is reopened by its name; without, reception is paused and
// Resume tries it again. The setting counts from the dialog's end on.
// With the exclusive option on, a filter edited (after OK, or by a configuration that Cancel
// keeps) lists the rows afresh from the new matches, at any size: the listing equals a fresh
// match.
TEST_F(Configuration, AFilterEditWithExclusiveOnListsTheNewMatches) {
    SetFilter(config.filters[0], true, "keep", *wxRED);
    config.fltExclusive = true;
    Start();
    for (const int32_t count : {1000, 1'000'000}) {
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(std::to_string(count) + (ok ? " rows, OK" : " rows, Cancel"));
            SetFilter(config.filters[0], true, "keep", *wxRED);
            RowStore rows;
            for (int32_t i = 0; i < count; ++i)
                rows.AppendRow(i % 3 == 0 ? "keep" : i % 3 == 1 ? "drop" : "other", i);
            session->LoadRows(std::move(rows), true);
            ASSERT_TRUE(MatchingDone());
            ASSERT_EQ(ItemCount(), (count + 2) / 3);

            const TraceSession::ConfigurationInUse before = session->BeginSettings();
            SetFilter(config.filters[0], true, "drop|other", *wxRED);
            session->ApplyConfiguration(ok, before);
            ASSERT_TRUE(MatchingDone());
            const RowStore& shown = session->Rows();
            std::vector<int32_t> fresh;
            for (int32_t row = 0; row < shown.RowCount(); ++row)
                if (row % 3 != 0) fresh.push_back(row);
            EXPECT_EQ(ItemCount(), static_cast<long>(fresh.size()));
            EXPECT_TRUE(std::equal(shown.visibleRows.begin(), shown.visibleRows.end(),
                                   fresh.begin(), fresh.end()));
        }
    }
}

TEST_F(Configuration, TheReconnectSettingDecidesWhatALostPortDoes) {
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "AutoReconnect" : "no AutoReconnect");
        config.AutoReconnect = !reconnect;
        StartOnPty(kMessages);
        const TraceSession::ConfigurationInUse before = session->BeginSettings();
        config.AutoReconnect = reconnect;
        session->ApplyConfiguration(true, before);
        pty.Unplug();
        const std::string lost = "Port " + pty.device() + " lost";
        ASSERT_TRUE(TickUntil([&] { return session->LinkText().StartsWith(lost); }))
            << session->LinkText();
        EXPECT_EQ(RowTexts().back(), lost) << "a row of its own";
        EXPECT_FALSE(session->LinkReason().empty());
        if (reconnect) {
            EXPECT_EQ(session->LinkText(), lost + ", reconnecting");
            EXPECT_FALSE(session->Paused());
            pty.Plug();
            EXPECT_TRUE(TickUntil([&] { return session->LinkText().StartsWith("Listening"); }));
            EXPECT_EQ(RowTexts().back(), "Port " + pty.device() + " reopened");
        } else {
            EXPECT_EQ(session->LinkText(), lost);
            EXPECT_TRUE(session->Paused());
            EXPECT_FALSE(link_isopen());
            pty.Plug();
            EXPECT_FALSE(session->TogglePause()) << "Resume opens it again";
        }
        session.reset();
        link_close();
    }
}

// The plot's series of the configuration in use are kept in it; another configuration picked
// in the dialog brings its own.
TEST_F(Configuration, ThePlotsSeriesStayWithTheirConfiguration) {
    config.pltSeries = "0x0001:1";
    StartOnPty(kMessages);
    ASSERT_EQ(session->PlotData().SeriesCount(), 1u);
    session->AddPlotSeries({2, 0});
    ASSERT_EQ(session->PlotData().SeriesCount(), 2u);

    session->ApplyConfiguration(false, session->BeginSettings());
    EXPECT_EQ(config.pltSeries, "0x0001:1 0x0002:1") << "kept in the configuration in use";
    EXPECT_EQ(session->PlotData().SeriesCount(), 2u);
    EXPECT_EQ(session->PlotData().Label(1), "'Beta' argument 1");

    const TraceSession::ConfigurationInUse before = session->BeginSettings();
    config.configName = "Other";
    config.pltSeries = "0x0002:2";
    session->ApplyConfiguration(true, before);
    ASSERT_EQ(session->PlotData().SeriesCount(), 1u);
    EXPECT_EQ(session->PlotData().Label(0), "'Beta' argument 2");
}

// A series is tied to its message's text: rows of another definition of its number (another
// configuration's message files, or the same files edited) are no points of it.
TEST_F(Configuration, APlotSeriesKeepsToItsMessagesDefinition) {
    config.pltSeries = "0x0001:1";
    StartOnPty("#define T 1 // Temperature\n");
    const auto send = [this](int16_t value) {
        pty.Write(trace([&] {
            qt_msg(1);
            qt_i16(value);
        }));
    };
    const auto points = [this] {
        std::vector<double> values;
        const PlotSeries& series = session->PlotData().Series(0);
        for (size_t i = 0; i < series.size(); ++i)
            values.push_back(series.Value(i));
        return values;
    };
    send(21);
    send(22);
    ASSERT_TRUE(TickUntil([&] { return points().size() == 2; }));

    // Another configuration: message 1 is a voltage there.
    const TraceSession::ConfigurationInUse before = session->BeginSettings();
    config.configName = "Other";
    config.MsgFiles = files.write("other.h", "#define V 1 // Voltage\n");
    session->ApplyConfiguration(true, before);
    ASSERT_EQ(session->PlotData().SeriesCount(), 1u);
    EXPECT_EQ(session->PlotData().Label(0), "'Voltage' argument 1");
    EXPECT_TRUE(points().empty()) << "no temperature is a voltage";
    send(5);
    ASSERT_TRUE(TickUntil([&] { return points() == std::vector<double>{5}; }));

    // The same configuration, its file edited: the series follows the new text.
    files.write("other.h", "#define V 1 // Voltage (mV)\n");
    session->ApplyConfiguration(true, session->BeginSettings());
    EXPECT_EQ(session->PlotData().Label(0), "'Voltage (mV)' argument 1");
    EXPECT_TRUE(points().empty());
    send(4900);
    ASSERT_TRUE(TickUntil([&] { return points() == std::vector<double>{4900}; }));
    EXPECT_EQ(config.pltSeries, "0x0001:1");
}

// The external tool: the link goes before it runs (the trace too, with AutoClear), and comes
// back after it; reception then runs, a pause before the tool included, unless the port does
// not open.
TEST_F(Configuration, TheToolTakesTheLinkAndGivesItBack) {
    const struct {
        const char* name;
        bool pausedBefore;
        bool opens;
        bool autoClear;
    } cases[] = {
        {"receiving", false, true, false},
        {"receiving, AutoClear", false, true, true},
        {"paused", true, true, false},
        {"the port gone", false, false, false},
        {"paused, the port gone", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config.AutoClear = c.autoClear;
        StartOnPty(kMessages);
        pty.Write(trace([] { qt_msg(1); }));
        ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() == 1; }));
        if (c.pausedBefore) session->TogglePause();
        const int32_t frozen = session->ClockTime();

        session->ReleaseLinkForTool("flash", "/opt/flash -x");
        EXPECT_FALSE(link_isopen());
        EXPECT_EQ(session->LinkText(), "Running tool flash");
        EXPECT_EQ(session->LinkReason(), "/opt/flash -x");
        EXPECT_TRUE(session->ToolRunning());
        EXPECT_EQ(session->Rows().RowCount(), 1) << "kept until the tool has started";
        session->ToolStarted();
        EXPECT_EQ(session->Rows().RowCount(), c.autoClear ? 0 : 1);
        if (!c.opens) config.Port = "/dev/no-such-tty";
        EXPECT_EQ(session->ReopenLinkAfterTool(), c.opens);
        EXPECT_EQ(link_isopen(), c.opens);
        EXPECT_EQ(session->Paused(), !c.opens);
        if (c.opens) {
            EXPECT_EQ(session->LinkText(), "Listening at " + pty.device() + " : 115200");
            EXPECT_TRUE(TickUntil([&] { return session->ClockTime() > frozen; }))
                << "the clock runs, as after a resume";
            pty.Write(trace([] { qt_msg(2); }));
            EXPECT_TRUE(TickUntil([&] {
                const std::vector<std::string> texts = RowTexts();
                return !texts.empty() && texts.back() == "Beta";
            }));
        } else {
            EXPECT_EQ(session->LinkText(), "Failed to open port /dev/no-such-tty");
        }
        session.reset();
        link_close();
        config.Port = pty.device();
    }
}

TEST_F(Configuration, AReloadStartsFromAnEmptyTable) {
    files.write("good.h", "#define MSG_TEMP 0x0102 // Temperature\n");
    files.write("other.h", "#define MSG_TEMP 0x0102 // Pressure\n#define MSG_X 0x0103 // X\n");
    config.MsgFiles = files.file("good.h");
    Start();
    // Unchanged files: every definition is new again, so no problem.
    session->ReloadMessageFiles();
    EXPECT_TRUE(observer.problems.empty());
    EXPECT_STREQ(msgfind(session->Messages(), 0x0102), "Temperature");

    config.MsgFiles = files.file("other.h");
    session->ReloadMessageFiles();
    EXPECT_TRUE(observer.problems.empty());
    EXPECT_STREQ(msgfind(session->Messages(), 0x0102), "Pressure");
    EXPECT_STREQ(msgfind(session->Messages(), 0x0103), "X");

    config.MsgFiles = files.file("gone.h");
    session->ReloadMessageFiles();
    const std::vector<std::string> gone = {
        "Failed to open the input file: No such file or directory\n[" + files.file("gone.h") + "]"};
    EXPECT_EQ(observer.problems, gone);
    EXPECT_EQ(session->Messages().First(), nullptr);
    // The same problems for the same files again are not told again; other files' are.
    session->ReloadMessageFiles();
    EXPECT_EQ(observer.problems, gone);
    config.MsgFiles = files.file("gone.h") + " " + files.file("gone.h");
    session->ReloadMessageFiles();
    EXPECT_EQ(observer.problems.size(), 2u);
}

}  // namespace

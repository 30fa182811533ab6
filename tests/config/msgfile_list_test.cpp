// SPDX-License-Identifier: MIT
#include "config/msgfile_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that a list of file names kept in one text is split into names and joined again without
// loss. Each table row is converted between UTF-8 strings and the toolkit's strings by the two
// helpers, so expected values can be written as plain bytes.
std::vector<std::string> names_of(const wxArrayString& names) {
    std::vector<std::string> out;
    for (const wxString& name : names)
        out.push_back(name.utf8_string());
    return out;
}

wxArrayString array_of(const std::vector<std::string>& names) {
    wxArrayString out;
    for (const std::string& name : names)
        out.Add(wxString::FromUTF8(name));
    return out;
}

TEST(MsgFileList, Reading) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
    };
    // A quote only has a meaning where a name begins. Left unclosed it takes the rest of the text
    // as the name, and "" gives an empty name, which differs from having none.
    const Case cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"a.h b.h", {"a.h", "b.h"}},
        {"  a.h\t\tb.h  c", {"a.h\t\tb.h", "c"}},  // only a space ends an unquoted name
        {"\"My Project/a.h\" b.h", {"My Project/a.h", "b.h"}},
        {"b.h \"My Project/a.h\"", {"b.h", "My Project/a.h"}},
        {"\"no closing quote.h", {"no closing quote.h"}},
        {"say\"hi\".h x", {"say\"hi\".h", "x"}},  // a quote inside a name belongs to it
        {"\"a b\"c d", {"a b", "c", "d"}},        // the closing quote ends the name
        {"\"\" x", {"", "x"}},
        {"\xC3\xA9t\xC3\xA9.h \"\xC3\xBC b.h\"", {"\xC3\xA9t\xC3\xA9.h", "\xC3\xBC b.h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(names_of(ReadMsgFileList(wxString::FromUTF8(c.list))), c.names);
    }
}

TEST(MsgFileList, WritingAndReadingBack) {
    struct Case {
        std::vector<std::string> names;
        const char* list;
    };
    // A space is what makes a name need quotes. Quotes inside a name without a space stay bare,
    // and backslashes are not doubled.
    const Case cases[] = {
        {{}, ""},
        {{"a.h"}, "a.h"},
        {{"a.h", "list.txt", "b.h"}, "a.h list.txt b.h"},
        {{"My Project/a.h", "b.h"}, "\"My Project/a.h\" b.h"},
        {{"say\"hi\".h", "c:\\fw\\x.h"}, "say\"hi\".h c:\\fw\\x.h"},
        {{"\xC3\xBC b.h"}, "\"\xC3\xBC b.h\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        wxString list = WriteMsgFileList(array_of(c.names));
        EXPECT_EQ(list.utf8_string(), c.list);
        EXPECT_EQ(names_of(ReadMsgFileList(list)), c.names);
    }
}

}  // namespace

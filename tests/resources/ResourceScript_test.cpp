// The program's dialog templates as the resource script holds them: every
// template the program opens is there, with its caption, size and the
// controls the code addresses by ID.
#include "platform/formats/DialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The control of a template by its ID, or null.
const platform::ControlTemplate* ControlOf(const platform::DialogTemplate& t, int id) {
    // The projection compares the id member of each control, and the search stops at the first
    // match, so a later control with the same ID would go unseen.
    const auto found = std::ranges::find(t.controls, id, &platform::ControlTemplate::id);
    // The pointer leads into t.controls, so it is good only while that list lives unchanged.
    return found == t.controls.end() ? nullptr : &*found;
}

// One row of the table: what a template must look like. The controls are a minimum, since a
// template may hold more than the row lists and still pass.
struct Expected {
    int id;
    const char* caption;
    int cx, cy;
    // True when the template must carry WS_CHILD, false for a window that stands by itself.
    bool page;
    std::vector<std::pair<int, const char*>> controls; // ID and kind or class
};

TEST(ResourceScript, HoldsEveryTemplateWithItsControls) {
    const Expected table[] = {
        {106,
         "Destination Directory",
         270,
         135,
         true,
         {{1000, "LTEXT"},
          {1001, "LTEXT"},
          {1002, "PUSHBUTTON"},
          {1003, "RTEXT"},
          {1004, "RTEXT"}}},
        {130,
         "Find Directory",
         224,
         182,
         false,
         {{1, "DEFPUSHBUTTON"}, {2, "PUSHBUTTON"}, {1006, "SysTreeView32"}}},
        {132,
         "Uninstall?",
         287,
         81,
         false,
         {{1, "DEFPUSHBUTTON"}, {2, "PUSHBUTTON"}, {1007, "AUTOCHECKBOX"}, {1008, "AUTOCHECKBOX"}}},
        {137,
         "Choose Directory",
         282,
         62,
         false,
         {{1001, "EDITTEXT"}, {1, "DEFPUSHBUTTON"}, {2, "PUSHBUTTON"}, {1002, "PUSHBUTTON"}}},
        {138,
         "Start Menu Folder",
         270,
         135,
         true,
         {{1000, "LTEXT"}, {1003, "EDITTEXT"}, {1002, "PUSHBUTTON"}}},
        {139, "Direct3D", 290, 156, true, {{1000, "LTEXT"}, {1004, "AUTOCHECKBOX"}}},
        {140,
         "Copying",
         201,
         74,
         false,
         {{1005, "SysAnimate32"}, {1006, "CTEXT"}, {1007, "msctls_progress32"}}},
        {143, "Updating Shortcuts...", 186, 23, false, {{1007, "msctls_progress32"}}},
        {146,
         "Deleting",
         201,
         74,
         false,
         {{1005, "SysAnimate32"}, {1006, "CTEXT"}, {1007, "msctls_progress32"}}},
    };
    for (const Expected& e : table) {
        // Puts the template's ID into each failure message below, as the checks themselves do not
        // name it.
        SCOPED_TRACE("template " + std::to_string(e.id));
        auto t = platform::FindDialogTemplate(e.id);
        // A missing template ends the whole test here, so the rows after it are not checked in
        // that run.
        ASSERT_TRUE(t);
        EXPECT_EQ(t->caption, e.caption);
        EXPECT_EQ(t->cx, e.cx);
        EXPECT_EQ(t->cy, e.cy);
        // Compares two truths: a page must list WS_CHILD exactly once, and a row with page false
        // must not. For 130 the count should be 0, which gives false == false.
        EXPECT_EQ(std::ranges::count(t->styles, "WS_CHILD") == 1, e.page);
        EXPECT_EQ(t->fontName, "MS Sans Serif");
        EXPECT_EQ(t->pointSize, 8);
        for (auto [id, kind] : e.controls) {
            const platform::ControlTemplate* c = ControlOf(*t, id);
            ASSERT_TRUE(c) << "control " << id;
            // A control written with the general kind CONTROL is told apart by its window class,
            // one with a kind of its own by that kind. So one column of the table can hold both
            // "SysTreeView32" and "LTEXT".
            EXPECT_EQ(c->kind == "CONTROL" ? c->className : c->kind, kind) << "control " << id;
        }
    }
    // A few details the pages rely on.
    EXPECT_TRUE(ControlOf(*platform::FindDialogTemplate(138), 1002)->HasStyle("NOT WS_VISIBLE"));
    // These lines follow the pointers without a null check. That works because 138/1002, 132/1007
    // and 106/1002 are all in the table, and the loop's assertions have ended the test already if
    // one is missing.
    EXPECT_TRUE(ControlOf(*platform::FindDialogTemplate(132), 1007)->HasStyle("WS_DISABLED"));
    EXPECT_EQ(ControlOf(*platform::FindDialogTemplate(106), 1002)->text, "&Change Directory...");
    // An ID without a template must give an empty result.
    EXPECT_FALSE(platform::FindDialogTemplate(999));
}

TEST(ResourceScript, MalformedScriptsAreRefusedNotGuessed) {
    // In order: an empty text, a text that is no JSON, a rect with three numbers instead of four,
    // a control without a kind, and a control whose width is -1.
    const char* bad[] = {
        "",
        "not json",
        R"({"dialogs": {"5": {"caption": "x", "rect": [0, 0, 10]}}})",
        R"({"dialogs": {"5": {"caption": "x", "rect": [0, 0, 10, 10], "controls": [{"id": 1, "rect": [0, 0, 1, 1]}]}}})",
        R"({"dialogs": {"5": {"caption": "x", "rect": [0, 0, 10, 10], "controls": [{"kind": "LTEXT", "rect": [0, 0, -1, 1]}]}}})",
    };
    for (const char* s : bad)
        EXPECT_FALSE(platform::ParseDialogTemplate(s, 5)) << s;
    // The counterpart to the refusals: a rect of four numbers is enough, while caption and
    // controls may be left out.
    EXPECT_TRUE(
        platform::ParseDialogTemplate(R"({"dialogs": {"5": {"rect": [0, 0, 10, 10]}}})", 5));
}

} // namespace

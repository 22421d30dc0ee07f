/*
 * Runs the lightbar menu on a headless machine and compares the result with its text memory.
 * MakeMenu fills a menu, the fixture clears the screen and sets a caller's attribute, and
 * ExpectBarOn checks text, attributes and cursor together. Keys are queued with Type before
 * RunMenu is called, and an empty script afterwards shows that it read them all. Item numbers and
 * console positions count from 1, while text_screen rows and columns count from 0.
 */
#include "textui/lightbar_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/hosts/headless/headless_host.h"
#include "tests/textui/text_screen.h"

namespace {

using platform::KeyPress;

constexpr uint8_t kHi = 0x0F;
constexpr uint8_t kLo = 0x08;
// Differs from both menu attributes and from the 0x07 used for clearing, so a failure to restore
// it shows.
constexpr uint8_t kCallerAttr = 0x4E;

// Character first, then scan code. Keys with character 0 are the extended ones, which ReadKeyEx
// reports by scan code.
constexpr KeyPress kEnter{0x0D, 0x1C};
constexpr KeyPress kEsc{0x1B, 0x01};
constexpr KeyPress kUp{0, 0x48};
constexpr KeyPress kDown{0, 0x50};
constexpr KeyPress kLeft{0, 0x4B};
constexpr KeyPress kRight{0, 0x4D};
constexpr KeyPress kHome{0, 0x47};
constexpr KeyPress kEnd{0, 0x4F};
constexpr KeyPress kF1{0, 0x3B};
constexpr KeyPress kPageUp{0, 0x49};
constexpr KeyPress Char(char c) { return KeyPress{static_cast<uint8_t>(c), 0}; }

textui::LightbarMenu MakeMenu(const std::vector<std::string>& items, bool hotkey_selects) {
  textui::LightbarMenu menu;
  for (size_t i = 0; i < items.size() && i < 10; ++i) {
    menu.Items[i] = items[i];
    menu.ItemX[i] = static_cast<uint8_t>(5 + i);  // a staircase, so every item has its own cells
    menu.ItemY[i] = static_cast<uint8_t>(3 + i);
  }
  menu.Count = static_cast<uint8_t>(items.size());
  menu.HiAttr = 0x3300 | kHi;  // only the low byte counts
  menu.LoAttr = 0x4400 | kLo;
  menu.HotkeySelects = hotkey_selects;
  return menu;
}

class LightbarMenuTest : public ::testing::Test {
 protected:
  // Loops over cases also call this by hand. It resets the screen and attribute but not pc_, so a
  // key left unread would reach the next case.
  void SetUp() override {
    console::SetTextAttr(0x07);
    console::ClearScreen();
    console::SetTextAttr(kCallerAttr);
  }
  // Every item on the screen in its attribute, the bar on `bar`, the cursor on its first character.
  static void ExpectBarOn(const textui::LightbarMenu& menu, uint8_t bar) {
    // `bar` must lie in 1 to Count, as it indexes the arrays below. Checking the other items for
    // kLo also catches an old bar that was not cleared.
    for (uint8_t n = 1; n <= menu.Count; ++n) {
      const int row = menu.ItemY[n - 1] - 1;
      const int column = menu.ItemX[n - 1] - 1;
      const std::string& text = menu.Items[n - 1];
      EXPECT_EQ(text_screen::Text(row, column, static_cast<int>(text.size())), text);
      for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(text_screen::Attr(row, column + static_cast<int>(i)), n == bar ? kHi : kLo)
            << "item " << int{n};
      }
    }
    EXPECT_EQ(console::WhereX(), menu.ItemX[bar - 1]);
    EXPECT_EQ(console::WhereY(), menu.ItemY[bar - 1]);
  }
  platform::HeadlessPc pc_;
};

// Item letters A, B, C, B, E: the order in which the items are tried decides between the two Bs.
TEST_F(LightbarMenuTest, FindHotkeyTriesTheItemsAfterTheBarFirstAndItemOneLast) {
  const auto menu = MakeMenu({"Apple", "Banana", "Cherry", "blueberry", "Elder"}, true);
  struct Case {
    uint8_t bar;
    char key;
    uint8_t bar_after;
    // A failed search also ends on item 1, so bar_after cannot tell {3, 'a'} from {3, 'Z'}; this
    // flag does.
    bool found;
  };
  const Case cases[] = {
      // Bar on item 1: 2, 3, 4, 5, then 1.
      {1, 'B', 2, true}, {1, 'e', 5, true}, {1, 'a', 1, true}, {1, 'Z', 1, false},
      // Bar on the last item: 1, 2, ..., 5.
      {5, 'A', 1, true}, {5, 'b', 2, true}, {5, 'E', 5, true}, {5, 'Z', 1, false},
      // Bar in between: the items after it, then 2 up to it, then 1.
      {2, 'B', 4, true}, {4, 'B', 2, true}, {3, 'B', 4, true}, {3, 'C', 3, true},
      {3, 'a', 1, true}, {3, 'E', 5, true}, {3, 'Z', 1, false}, {4, '?', 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bar " << int{c.bar} << ", key " << c.key);
    // FindHotkey is called here without RunMenu, so the menu and its bar have to be on the screen
    // first for the bar's move to be checked.
    textui::DrawMenu(menu);
    textui::DrawItemHi(menu, c.bar);
    uint8_t selected = c.bar;
    EXPECT_EQ(textui::FindHotkey(menu, selected, static_cast<uint8_t>(c.key)), c.found);
    EXPECT_EQ(selected, c.bar_after);
    ExpectBarOn(menu, c.bar_after);
  }
}

TEST_F(LightbarMenuTest, RunMenuKeys) {
  struct Case {
    const char* name;
    uint8_t selected;
    bool hotkey_selects;
    std::vector<KeyPress> keys;
    // What RunMenu leaves in `selected`: the chosen item, or 0 after Esc. The bar can differ from
    // it: from item 2, Down moves it to 3, and Esc returns 0 with the bar still there.
    uint8_t result;
    uint8_t bar;  // where the bar was left
  };
  const std::vector<Case> cases = {
      {"selection 0 starts on item 1", 0, true, {kEnter}, 1, 1},
      {"selection past the count starts on item 1", 7, true, {kEnter}, 1, 1},
      {"selection 2 starts on item 2", 2, true, {kEnter}, 2, 2},
      {"up on item 1 stays", 1, true, {kUp, kEnter}, 1, 1},
      {"home on item 1 stays", 1, true, {kHome, kEnter}, 1, 1},
      {"down on the last stays", 3, true, {kDown, kEnter}, 3, 3},
      {"end on the last stays", 3, true, {kEnd, kEnter}, 3, 3},
      {"down, down, up", 1, true, {kDown, kDown, kUp, kEnter}, 2, 2},
      {"right and left move as down and up", 1, true, {kRight, kRight, kLeft, kEnter}, 2, 2},
      {"end", 1, true, {kEnd, kEnter}, 3, 3},
      {"home", 3, true, {kHome, kEnter}, 1, 1},
      {"other extended keys only redraw", 2, true, {kF1, kPageUp, kEnter}, 2, 2},
      {"esc cancels", 2, true, {kDown, kEsc}, 0, 3},
      {"hotkey x selects", 1, true, {Char('x')}, 3, 3},
      {"hotkey X selects", 1, true, {Char('X')}, 3, 3},
      {"hotkey of the item under the bar", 2, true, {Char('2')}, 2, 2},
      {"no match moves to item 1 and goes on", 3, true, {Char('q'), kEnter}, 1, 1},
      {"hotkeys only move without HotkeySelects", 1, false, {Char('x'), Char('2'), kEnter}, 2, 2},
      {"no match without HotkeySelects", 2, false, {Char('q'), kEnter}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // The first character is the hotkey. Without HotkeySelects, 'x' moves the bar from 1 to 3, '2'
    // finds nothing after 3 and goes back to item 2, and Enter then returns 2.
    auto menu = MakeMenu({"1 - Play ", "2 - Info ", "X - Exit "}, c.hotkey_selects);
    for (const KeyPress& key : c.keys) pc_.host().Type(key);
    uint8_t selected = c.selected;
    textui::RunMenu(menu, selected);
    EXPECT_EQ(selected, c.result);
    EXPECT_EQ(console::TextAttr(), kCallerAttr);
    EXPECT_TRUE(pc_.host().script_empty());
    ExpectBarOn(menu, c.bar);
  }
}

TEST_F(LightbarMenuTest, OneItemMenu) {
  for (const bool hotkey_selects : {true, false}) {
    SetUp();
    const auto menu = MakeMenu({"Only"}, hotkey_selects);
    // 'q' matches nothing and leaves the menu running, and the three moves have nowhere to go. 'o'
    // then matches "Only" in either case: it ends the menu when hotkeys select, otherwise Enter is
    // still needed.
    for (const KeyPress& key : {Char('q'), kDown, kUp, kEnd, Char('o')}) pc_.host().Type(key);
    if (!hotkey_selects) pc_.host().Type(kEnter);
    uint8_t selected = 0;
    textui::RunMenu(menu, selected);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(pc_.host().script_empty());
    ExpectBarOn(menu, 1);
  }
}

TEST_F(LightbarMenuTest, CountOutsideOneToTen) {
  auto menu = MakeMenu({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, true);
  menu.Count = 200;  // only ten items exist
  // End has to stop at item 10; following Count would index far past the item arrays.
  pc_.host().Type(kEnd);
  pc_.host().Type(kEnter);
  uint8_t selected = 1;
  textui::RunMenu(menu, selected);
  EXPECT_EQ(selected, 10);

  menu.Count = 0;  // returns at once: no key is read, nothing is drawn
  console::ClearScreen();
  selected = 1;
  textui::RunMenu(menu, selected);
  EXPECT_EQ(selected, 0);
  // Row 2, column 4 is the first cell of item 1, placed at X 5, Y 3. The screen was cleared
  // because the run before had drawn "a" there.
  EXPECT_EQ(text_screen::Char(2, 4), ' ');
  EXPECT_EQ(console::TextAttr(), kCallerAttr);
}

TEST_F(LightbarMenuTest, ReadKeyExTellsExtendedKeys) {
  pc_.host().Type(Char('a'));
  pc_.host().Type(kUp);
  // Starts as true so that the first check proves the call wrote false.
  bool extended = true;
  EXPECT_EQ(textui::ReadKeyEx(extended), 'a');
  EXPECT_FALSE(extended);
  EXPECT_EQ(textui::ReadKeyEx(extended), 0x48);
  EXPECT_TRUE(extended);
}

TEST_F(LightbarMenuTest, ItemsAreWrittenAsTheyStandUpToFiftyCharacters) {
  auto menu = MakeMenu({std::string(60, 'w'), "|15x"}, false);
  textui::DrawMenu(menu);
  // Item 1 fills columns 4 to 53; the 51st cell read must still be blank, which shows the cut at
  // 50.
  EXPECT_EQ(text_screen::Text(2, 4, 51), std::string(50, 'w') + ' ');
  EXPECT_EQ(text_screen::Text(3, 5, 4), "|15x");  // no colour codes in items
  // DrawMenu leaves the low attribute set, whereas RunMenu puts the caller's back.
  EXPECT_EQ(console::TextAttr(), kLo);
  EXPECT_EQ(console::WhereX(), 10);  // behind the last item
  EXPECT_EQ(console::WhereY(), 4);
}

}  // namespace

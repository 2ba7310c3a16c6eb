// The order Tab goes through, read from the tables a pass fills: the page's
// elements on screen in layout order, then the window's five controls.
#include "document/focus.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/renderer_fixture.h"

namespace {

using rendertest::Lines;

// One element as the test spells it: its kind, table index (and field),
// and window row and cursor x; controls by kind alone.
struct Spelled {
    FocusKind kind;
    int index, field, row, x;
};
bool operator==(const Spelled& a, const Spelled& b) {
    return a.kind == b.kind && a.index == b.index && a.field == b.field && a.row == b.row &&
           a.x == b.x;
}
std::ostream& operator<<(std::ostream& out, const Spelled& s) {
    return out << "{kind " << int(s.kind) << ", " << s.index << ", " << s.field << ", row " << s.row
               << ", x " << s.x << "}";
}

const std::vector<Spelled> kControls = {{FocusKind::Back, 0, 0, 0, 0},
                                        {FocusKind::Home, 0, 0, 0, 0},
                                        {FocusKind::SetHome, 0, 0, 0, 0},
                                        {FocusKind::AddressBar, 0, 0, 0, 0},
                                        {FocusKind::Go, 0, 0, 0, 0}};

std::vector<Spelled> withControls(std::vector<Spelled> page) {
    page.insert(page.end(), kControls.begin(), kControls.end());
    return page;
}

struct OrderCase {
    const char* name;
    Lines page;
    std::vector<Spelled> order;
};

std::string rows(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "|";
    return s;
}

const OrderCase kOrderCases[] = {
    {"links and download links in layout order, not table order",
     {"_one>a", "|", "^two>b", "_three>c"},
     withControls({{FocusKind::Link, 1, 0, 0, 0},
                   {FocusKind::Download, 2, 0, 1, 0},
                   {FocusKind::Link, 3, 0, 1, 18}})},
    {"a form: its fields, then its Submit button, where they stand",
     {"_before>a", "|", "[>act", "?name", "?mail", "|", "]", "|", "_after>b"},
     withControls({{FocusKind::Link, 1, 0, 0, 0},
                   {FocusKind::Field, 1, 1, 1, 0},
                   {FocusKind::Field, 1, 2, 1, 48},
                   {FocusKind::Submit, 1, 0, 2, 0},
                   {FocusKind::Link, 2, 0, 3, 0}})},
    {"a field, a link and a Submit button on one row, left to right",
     {"|", "[>act", "?q", "_link>a", "]"},
     withControls({{FocusKind::Field, 1, 1, 1, 0},
                   {FocusKind::Link, 1, 0, 1, 48},
                   {FocusKind::Submit, 1, 0, 1, 72}})},
    {"a form on the window's first row takes no click, but the keyboard's focus",
     {"[>act", "?q", "_link>a", "]"},
     withControls({{FocusKind::Field, 1, 1, 0, 0},
                   {FocusKind::Link, 1, 0, 0, 48},
                   {FocusKind::Submit, 1, 0, 0, 72}})},
    {"fields whose Submit button is below the window are no element",
     {"[>act", "?q", rows(60), "]"},
     kControls},
    {"a page with nothing to act on: the controls alone", {"$only text", "=", "c65"}, kControls},
    {"a page whose elements all lie below the window", {rows(50), "_far>a", "^down>b"}, kControls},
};

class FocusOrderTest : public rendertest::RendererTest,
                       public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FocusOrderTest, ListsThePageInLayoutOrderThenTheControls) {
    render(GetParam().page);
    std::vector<Spelled> got;
    for (const FocusElement& e : focusOrder())
        got.push_back({e.kind, e.index, e.field, e.row, e.x});
    EXPECT_EQ(got, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Pages, FocusOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

class FocusTest : public rendertest::RendererTest {};

// The boxes are those a click hits strictly inside, and the focus mark
// covers the cells within them.
TEST_F(FocusTest, ElementBoxesAreTheBoxesTheyAreDrawnIn) {
    render({"|", "[>act", "?q", "_ab>a", "]"});
    const std::vector<FocusElement> order = focusOrder();
    ASSERT_GE(order.size(), 4u);
    const auto box = [&](size_t k) {
        const IntRect& r = order[k].box;
        return std::vector<int64_t>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(box(0), (std::vector<int64_t>{2, 7, 49, 15}));     // the field's box
    EXPECT_EQ(box(1), (std::vector<int64_t>{50, 8, 62, 15}));    // "ab"
    EXPECT_EQ(box(2), (std::vector<int64_t>{62, 8, 98, 15}));    // "Submit"
    EXPECT_EQ(box(3), (std::vector<int64_t>{2, 386, 33, 417}));  // back's outline
}

// The focus is held by where its element stands on the page, so a scroll
// that keeps the element on screen keeps the focus, and one that takes it
// off the window ends it.
TEST_F(FocusTest, StaysOnItsElementWhileItIsOnScreen) {
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "|\n";
    writeFile("page.vek", lines + "_deep>a\n" + lines + lines);
    page.location = "page.vek";
    renderPage();
    const std::vector<FocusElement> order = focusOrder();
    ASSERT_EQ(order[0].kind, FocusKind::Link);
    focusOn(order[0]);
    EXPECT_EQ(focusIndex(), 1);
    scrollPageDown();
    EXPECT_EQ(focusIndex(), 1);
    EXPECT_EQ(focusOrder()[0].row, 24);
    scrollPageDown();
    scrollPageDown();
    EXPECT_EQ(focusIndex(), 0);
    dropFocusOffScreen();
    scrollPageUp();
    scrollPageUp();
    EXPECT_EQ(focusIndex(), 0) << "a focus that left the window does not come back";
}

TEST_F(FocusTest, AControlKeepsTheFocusWhateverThePageDoes) {
    render({"_a>b"});
    focusOn(focusOrder()[2]);  // home, after the link and back
    render({"$nothing here"});
    EXPECT_EQ(focusOrder()[size_t(focusIndex()) - 1].kind, FocusKind::Home);
    resetForNavigation();
    EXPECT_EQ(focusIndex(), 0);
}

}  // namespace

namespace {

std::vector<uint8_t> surfaceNow() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 430; ++y)
        for (int x = 0; x < 495; ++x) pixels.push_back(surfacePixel(x, y));
    return pixels;
}

class FocusMarkTest : public rendertest::RendererTest {};

// On every colour, with neighbours beside, above and below and a frame of
// shade characters around, the mark changes every pixel of the focused
// link's own cells and nothing else, and goes without a trace.
TEST_F(FocusMarkTest, EveryPixelOfTheElementAndNoneOutsideOnEveryColour) {
    for (int colour = 0; colour < 16; ++colour) {
        const std::string c = std::to_string(colour), text = std::to_string(15 - colour);
        render({"B" + c, ":" + c, "#" + text, "_above>a", "|", "c177", "_left>l", "_mid>m",
                "_right>r", "c177", "|", "_below>b"});
        forgetFocusMark();
        const std::vector<uint8_t> before = surfaceNow();
        const FocusElement mid = focusOrder()[2];
        ASSERT_EQ(mid.x, 6 + 6 * 4);  // after the shade and "left", on row 1
        focusOn(mid);
        showFocus();
        const std::vector<uint8_t> marked = surfaceNow();
        const IntRect cells{mid.box.left, 8, mid.box.left + 6 * 3 - 1, 15};
        int unchangedInside = 0, changedOutside = 0;
        for (int y = 0; y < 430; ++y)
            for (int x = 0; x < 495; ++x) {
                const bool inside =
                    x >= cells.left && x <= cells.right && y >= cells.top && y <= cells.bottom;
                const bool changed = marked[size_t(y * 495 + x)] != before[size_t(y * 495 + x)];
                if (inside && !changed) ++unchangedInside;
                if (!inside && changed) ++changedOutside;
            }
        EXPECT_EQ(unchangedInside, 0) << "colour " << colour;
        EXPECT_EQ(changedOutside, 0) << "colour " << colour;
        clearFocus();
        showFocus();
        EXPECT_TRUE(surfaceNow() == before) << "colour " << colour;
    }
}

TEST_F(FocusMarkTest, AControlsMarkGoesWithoutATraceAndAPageMarkIsLeftToThePass) {
    render({"_a>x"});
    forgetFocusMark();
    const std::vector<uint8_t> before = surfaceNow();
    focusOn(focusOrder()[4]);  // the address bar, over Go's frame
    showFocus();
    EXPECT_FALSE(surfaceNow() == before);
    focusOn(focusOrder()[0]);
    showFocus();
    focusOn(focusOrder()[5]);  // Go
    showFocus();
    clearFocus();
    showFocus();
    EXPECT_TRUE(surfaceNow() == before);

    // A pass that drew the page window since owns those pixels: taking the
    // mark away must not put back what the old page showed there.
    focusOn(focusOrder()[0]);
    showFocus();
    render({"B4", "$another page"});
    const std::vector<uint8_t> drawn = surfaceNow();
    clearFocus();
    showFocus();
    EXPECT_TRUE(surfaceNow() == drawn);
}

}  // namespace

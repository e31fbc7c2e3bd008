/*
 * Checks the text, codepage, rectangle and message helpers against literal results. The char
 * buffer helpers edit their argument in place, so Split and Apply hand them a writable copy and
 * return a std::string to compare. No state passes between tests, but inside one the steps often
 * build on each other: the FitTextToWidth buffer, the codepage strings and the rectangle all carry
 * the result of the last call into the next.
 */
#include "Common/Utilities/Codepage.h"
#include "Common/Utilities/RectUtils.h"
#include "Common/Utilities/TextUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The pieces are copied into strings before the buffer goes out of scope, so the result doesn't
// depend on it.
std::vector<std::string> Split(std::string text, const char* separator) {
  std::vector<char> buffer(text.begin(), text.end());
  // The iterator copy brings no terminator. Adding one also gives empty text a valid buffer to
  // point at.
  buffer.push_back(0);
  char* pieces[kMaxPieces];
  const int n = SplitText(buffer.data(), pieces, separator);
  return std::vector<std::string>(pieces, pieces + n);
}
// The strcpy is unchecked, so text must stay below 1100 characters; the longest here is 1051.
template <void (*F)(char*)> std::string Apply(const char* text) {
  char buffer[1100];
  std::strcpy(buffer, text);
  F(buffer);
  return buffer;
}
// Ten pixels a character.
int Measure(const char* text) { return static_cast<int>(std::strlen(text)) * 10; }
} // namespace

TEST(SplitText, Pieces) {
  using V = std::vector<std::string>;
  // A separator at the very end opens no further piece, while empty pieces at the start or in the
  // middle are kept.
  EXPECT_EQ(Split("a|b|", "|"), (V{"a", "b"}));
  EXPECT_EQ(Split("a||b", "|"), (V{"a", "", "b"}));
  EXPECT_EQ(Split("|a", "|"), (V{"", "a"}));
  EXPECT_EQ(Split("", "|"), V{});
  EXPECT_EQ(Split("abc", "|"), V{"abc"});
  // The separator matches as a whole string. Taken as a set of characters, it would leave an empty
  // piece between \r and \n.
  EXPECT_EQ(Split("a\r\nb\r\n", "\r\n"), (V{"a", "b"}));
  std::string many;
  for (int i = 0; i < 300; ++i)
    many += "x|";
  // 300 pieces go in and 256 are stored; the other 44 are dropped.
  const auto pieces = Split(many, "|");
  EXPECT_EQ(pieces.size(), 256u);
  EXPECT_EQ(pieces.back(), "x") << "the last stored piece still ends at its separator";
}

TEST(TextHelpers, NumbersAndPaths) {
  EXPECT_EQ(Apply<TrimZeros>("12.500"), "12.5");
  EXPECT_EQ(Apply<TrimZeros>("12.000"), "12");
  EXPECT_EQ(Apply<TrimZeros>("1200"), "1200") << "no decimal point, no change";
  // The cut is at the first dot, not at the extension's.
  EXPECT_EQ(Apply<CutAtDot>("a.b.bmp"), "a");
  // The folder keeps its final separator, so folder plus file name gives the path again. Both
  // slash styles count.
  EXPECT_EQ(Apply<FolderOf>("C:\\shows\\a.pvn"), "C:\\shows\\");
  EXPECT_EQ(Apply<FileNameOf>("C:\\shows\\a.pvn"), "a.pvn");
  EXPECT_EQ(Apply<FolderOf>("/home/me/shows/q3.pvn"), "/home/me/shows/");
  EXPECT_EQ(Apply<FileNameOf>("/home/me/shows/q3.pvn"), "q3.pvn");
  EXPECT_EQ(Apply<FolderOf>("plain.pvn"), "");
  EXPECT_EQ(Apply<FileNameOf>("plain.pvn"), "plain.pvn");
  // The 1051 characters become 1022, and without the slash 1021 are left.
  EXPECT_EQ(Apply<FileNameOf>(("/" + std::string(1050, 'a')).c_str()).size(), 1021u) << "cut to 1022 first";
  EXPECT_EQ(Apply<FileNameOf>(""), "");
}

TEST(FitTextToWidth, ShortensAndAppendsTheSuffix) {
  char text[32] = "Quarterly";
  EXPECT_EQ(FitTextToWidth(text, sizeof(text), 100, "...", Measure), 90);
  EXPECT_STREQ(text, "Quarterly") << "a text that fits gets no suffix";
  // The return value is the width of the kept text without the suffix: "Qua" is 30, and the dots
  // bring the total to 60. A fourth letter would make 70.
  EXPECT_EQ(FitTextToWidth(text, sizeof(text), 60, "...", Measure), 30);
  EXPECT_STREQ(text, "Qua...");
  // The call above shortened the buffer, so the full word has to be restored.
  std::strcpy(text, "Quarterly");
  FitTextToWidth(text, sizeof(text), 20, "...", Measure); // the suffix alone is too wide
  EXPECT_STREQ(text, "..");
}

TEST(ParseLeadingNumber, FollowsAtof) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"1,5", 1.0},   {" 3e2", 300.0}, {"", 0},      {"-.25x", -0.25}, {"\t+4", 4},
               {"1e400", HUGE_VAL}, {".", 0},   {"2.5e-1", 0.25}, {"nan", 0},   {"inf", 0},
               // Too small for a double is 0, as atof has it, not the huge value of too large.
               {"1e-400", 0},  {"-1e-400", 0}, {"123456e-330", 0}, {"0.001e-320", 0}, {"-2e999", -HUGE_VAL}};
  // Parsing stops at the first character that can't continue the number, so "1,5" gives 1. The
  // words nan and inf give 0, although the C library's atof accepts them.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ParseLeadingNumber(c.text), c.value) << c.text;
}

TEST(Codepage, Utf8AndWindows1252) {
  std::string text = "Caf\xc3\xa9 \xe2\x82\xac 5 \xe2\x80\x94 \xe6\x97\xa5";
  // True means the string was rewritten. The last character has no place in Windows-1252 and
  // becomes "?", which the way back can't undo.
  EXPECT_TRUE(Utf8ToWindows1252(text));
  EXPECT_EQ(text, "Caf\xe9 \x80 5 \x97 ?");
  EXPECT_EQ(Windows1252ToUtf8(text), "Caf\xc3\xa9 \xe2\x82\xac 5 \xe2\x80\x94 ?");
  std::string ascii = "plain";
  EXPECT_FALSE(Utf8ToWindows1252(ascii));
  std::string latin = "Caf\xe9";
  EXPECT_FALSE(Utf8ToWindows1252(latin)) << "not UTF-8: left alone";
  EXPECT_EQ(latin, "Caf\xe9");
  // In order: a two-byte "/", U+D800, U+110000, and a euro sign without its last byte.
  for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"})
    EXPECT_FALSE(IsValidUtf8(bad, std::strlen(bad))) << "overlong, surrogate, too large, cut";
  // Every byte survives the way out and back.
  std::string all;
  // Includes the five bytes Windows-1252 leaves undefined, such as 0x81, so these need a mapping
  // that reverses too.
  for (int c = 1; c < 256; ++c)
    all += static_cast<char>(c);
  std::string round = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(round.data(), round.size()));
  std::string exact;
  // This form writes to a separate string. The lenient one below overwrites round, so it has to
  // come second.
  EXPECT_TRUE(Utf8ToWindows1252Exactly(round, exact));
  EXPECT_EQ(exact, all);
  EXPECT_TRUE(Utf8ToWindows1252(round));
  EXPECT_EQ(round, all);
  // Exactly refuses what the lenient form turns into "?", and text that is not UTF-8.
  EXPECT_TRUE(Utf8ToWindows1252Exactly("why?", exact));
  EXPECT_EQ(exact, "why?");
  EXPECT_FALSE(Utf8ToWindows1252Exactly("\xe6\x97\xa5", exact));
  EXPECT_FALSE(Utf8ToWindows1252Exactly("Caf\xe9", exact));
}

TEST(RectHelpers, Geometry) {
  Rect r;
  SetRect(r, 10, 20, 30, 60);
  EXPECT_EQ(RectWidth(r), 20);
  EXPECT_EQ(RectHeight(r), 40);
  EXPECT_EQ(RectCentreX(r), 20);
  EXPECT_EQ(RectCentreY(r), 40);
  EXPECT_TRUE(RectContains(r, 30, 60)) << "edges are inside";
  EXPECT_TRUE(RectContains(r, 10, 20));
  EXPECT_FALSE(RectContains(r, 31, 40));
  // Each edge moves outward, giving 8, 17, 32, 63. The size is now 24 by 46, which the move to 0,
  // 0 must keep.
  InflateRect(r, 2, 3);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.bottom, 63);
  MoveRectTo(r, 0, 0);
  EXPECT_EQ(r.right, 24);
  EXPECT_EQ(r.bottom, 46);
  OffsetRect(r, -1, 1);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.top, 1);
  SetRect(r, 0, 0, 5, 5);
  EXPECT_EQ(RectCentreX(r), 2) << "halves truncate";
}

TEST(FormatValue, RoundsHalvesAwayAndTrimsTrailingZeros) {
  struct Case {
    float value;
    int decimals;
    const char* prefix;
    const char* suffix;
    const char* expected;
  };
  const Case cases[] = {
      {104, 2, nullptr, nullptr, "104"},
      {103.25f, 2, nullptr, nullptr, "103.25"},
      {103.5f, 2, nullptr, nullptr, "103.5"},
      {1.05f, 2, nullptr, nullptr, "1.05"},
      {1.999f, 2, nullptr, nullptr, "2"},
      {-1.5f, 1, nullptr, nullptr, "-1.5"},
      {12.7f, 0, nullptr, nullptr, "13"},
      {100, 2, "$", "M", "$100M"},
      {0.5f, 0, nullptr, nullptr, "1"},
      {-0.25f, 1, nullptr, nullptr, "-0.3"},
      {2, 3, nullptr, " %", "2 %"},
      {100, 0, nullptr, "00", "10000"}, // the suffix keeps its zeros
      {0.05f, 2, nullptr, nullptr, "0.05"},
      {-0.001f, 2, nullptr, nullptr, "0"}, // rounds to nothing: no minus sign
      {7.25f, -3, nullptr, nullptr, "7"},  // negative decimals count as 0
      {1e20f, 2, nullptr, nullptr, "100000002004087734272"},
  };
  // Halves round away from zero, so 0.5 gives 1 where printf would normally give 0. Only zeros
  // after the decimal point are trimmed: 100 stays 100.
  for (const Case& c : cases) {
    char out[256];
    EXPECT_STREQ(FormatValue(out, c.value, c.decimals, c.prefix, c.suffix), c.expected)
        << c.value << " with " << c.decimals;
  }
}

TEST(FormatValue, LongPrefixAndSuffixStayInsideTheBuffer) {
  std::string prefix(63, 'p');
  std::string suffix(63, 's');
  char out[256];
  // Even with all 40 decimals the number takes 48 characters, so the total is at most 63 + 48 + 63
  // = 174.
  FormatValue(out, -123456.789f, 40, prefix.c_str(), suffix.c_str());
  EXPECT_LT(std::strlen(out), 256u);
  EXPECT_EQ(std::string(out).substr(0, 63), prefix);
  EXPECT_EQ(std::string(out).substr(std::strlen(out) - 63), suffix);
}

TEST(MessageText, OneShortLineWhateverTheName) {
  const struct {
    std::string text;
    size_t most;
    std::string shown;
  } cases[] = {
      {"/shows/week 12.pvn", 160, "/shows/week 12.pvn"},
      {"two\nlines\r\tand\x1b[31m", 160, "two\\nlines\\r\\tand\\x1b[31m"},
      {"back\\slash\x7f", 160, "back\\\\slash\\x7f"},
      {"/a/" + std::string(300, 'f') + "/name.pvn", 40, "/a/fffffffffffffff...ffffffffff/name.pvn"},
  };
  // Backslashes are doubled so that a real one can't be mistaken for an escape. Long text loses
  // its middle: 18 characters, three dots and 19 more make 40.
  for (const auto& c : cases) {
    const std::string shown = MessageText(c.text, c.most);
    EXPECT_EQ(shown, c.shown);
    EXPECT_LE(shown.size(), c.most);
  }
  const std::string line = FileMessage(std::string(100000, 'n'), std::string(100000, 'r'));
  // The 2 is for the ": " between the parts, which are each limited separately.
  EXPECT_LE(line.size(), kMostMessageName + 2 + kMostMessageReason);
  EXPECT_EQ(FileMessage("a\nb.pvn", "cannot read: no such file"), "a\\nb.pvn: cannot read: no such file");
}

// Every row of the show's settings table, walked at its edges through plotvane-cli apply and
// through the tab panel's store: both must take exactly what the row allows.
#include "Chart/Batch/ShowKeys.h"
#include "Chart/Doc/ShowSettings.h"
#include "Chart/Tab/TabPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// The tab page rows that edit a setting.
std::vector<tabs::Field> TabFieldsOf(const char* name) {
  std::vector<tabs::Field> fields;
  for (int tab = 0; tab < tabs::kTabCount; ++tab) {
    const tabs::Page& page = tabs::PageOf(tab);
    for (int r = 0; r < page.rowCount; ++r)
      if (page.rows[r].field.Is(name))
        fields.push_back(page.rows[r].field);
  }
  return fields;
}

// The value as apply takes it: one element, or an array of count copies.
json AsKey(const ShowSetting& row, const json& element) {
  if (row.count == 0)
    return element;
  json array = json::array();
  for (int i = 0; i < row.count; ++i)
    array.push_back(element);
  return array;
}

// Applies value and says whether it was taken; a refused value leaves the show as it was.
bool Apply(CShow& show, const ShowSetting& row, const json& value) {
  const ChartSettings before = show.settings;
  std::string reason;
  const bool taken = ShowKeyFromJson(show, row, value, reason);
  if (!taken) {
    EXPECT_EQ(std::memcmp(&before, &show.settings, sizeof before), 0) << row.name << " changed when refused";
    EXPECT_EQ(reason.rfind(row.name, 0), 0u) << "the reason names the key: " << reason;
  }
  return taken;
}

int32_t IntAt(const ChartSettings& s, const ShowSetting& row, int index) {
  int32_t v;
  std::memcpy(&v, SettingBytes(s, row, index), sizeof v);
  return v;
}

} // namespace

TEST(SettingsTable, EveryRowTakesItsRangeAndRefusesWhatLiesOutside) {
  constexpr double kIntLow = std::numeric_limits<int32_t>::min();
  constexpr double kIntHigh = std::numeric_limits<int32_t>::max();
  for (const ShowSetting& row : ShowSettings()) {
    if (row.place != SettingPlace::kChart)
      continue;
    SCOPED_TRACE(row.name);
    CShow show;
    // Values of the wrong kind, alone and as the element of an array setting.
    const bool textual = row.kind == SettingKind::kText || row.kind == SettingKind::kPath;
    const json wrong[] = {textual ? json(5) : json("text"), row.kind == SettingKind::kFont ? json(5) : json::object()};
    for (const json& w : wrong) {
      EXPECT_FALSE(Apply(show, row, AsKey(row, w))) << w.dump();
      if (row.count) {
        EXPECT_FALSE(Apply(show, row, json::array({w}))) << "an array of the wrong length";
      }
    }
    switch (row.kind) {
    case SettingKind::kInteger: {
      struct Edge {
        double value;
        bool allowed;
      };
      std::vector<Edge> edges = {{row.low, true}, {row.high, true}};
      if (row.low > kIntLow)
        edges.push_back({row.low - 1, false});
      if (row.high < kIntHigh)
        edges.push_back({row.high + 1, false});
      edges.push_back({row.low + 0.5, false}); // not a whole number
      for (const Edge& e : edges) {
        SCOPED_TRACE(e.value);
        EXPECT_EQ(Apply(show, row, AsKey(row, e.value)), e.allowed);
        if (e.allowed) {
          EXPECT_EQ(IntAt(show.settings, row, 0), static_cast<int32_t>(e.value));
        }
        // The tab panel's sliders, radio buttons and fields hold it to the same range.
        for (const tabs::Field& field : TabFieldsOf(row.name)) {
          const double whole = std::trunc(e.value);
          const auto held = static_cast<int32_t>(whole < row.low ? row.low : whole > row.high ? row.high : whole);
          tabs::SetIntValue(show.settings, field, static_cast<int>(std::clamp(whole, kIntLow, kIntHigh)));
          EXPECT_EQ(tabs::IntValue(show.settings, field), held);
          tabs::StoreFieldText(show.settings, field, std::to_string(static_cast<long long>(whole)).c_str());
          EXPECT_EQ(tabs::IntValue(show.settings, field), held) << "typed";
        }
      }
      break;
    }
    case SettingKind::kNumber:
      EXPECT_TRUE(Apply(show, row, AsKey(row, 1.5)));
      EXPECT_FALSE(Apply(show, row, AsKey(row, true)));
      EXPECT_FALSE(Apply(show, row, AsKey(row, 1e39))) << "past the largest float";
      for (const tabs::Field& field : TabFieldsOf(row.name)) {
        tabs::StoreFieldText(show.settings, field, "-2.25 and more");
        char text[256];
        tabs::FieldText(show.settings, field, text);
        EXPECT_STREQ(text, "-2.25");
      }
      break;
    case SettingKind::kFlag:
      EXPECT_TRUE(Apply(show, row, AsKey(row, true)));
      EXPECT_EQ(*SettingBytes(show.settings, row), 1);
      EXPECT_FALSE(Apply(show, row, AsKey(row, 1))) << "a number is not a flag";
      for (const tabs::Field& field : TabFieldsOf(row.name)) {
        tabs::SetFlagValue(show.settings, field, false);
        EXPECT_FALSE(tabs::FlagValue(show.settings, field));
        EXPECT_EQ(*SettingBytes(show.settings, row), 0);
      }
      break;
    case SettingKind::kColour:
      EXPECT_TRUE(Apply(show, row, AsKey(row, 0xffffff)));
      EXPECT_FALSE(Apply(show, row, AsKey(row, 0x1000000)));
      EXPECT_FALSE(Apply(show, row, AsKey(row, -1)));
      for (const tabs::Field& field : TabFieldsOf(row.name)) {
        tabs::SetColourValue(show.settings, field, 0x123456);
        EXPECT_EQ(static_cast<uint32_t>(IntAt(show.settings, row, field.index)), 0x123456u);
        EXPECT_EQ(tabs::ColourValue(show.settings, field), 0x123456u);
      }
      break;
    case SettingKind::kText:
      EXPECT_TRUE(Apply(show, row, AsKey(row, std::string(kTextSize - 1, 'a'))));
      EXPECT_FALSE(Apply(show, row, AsKey(row, std::string(kTextSize, 'a'))));
      EXPECT_FALSE(Apply(show, row, AsKey(row, 5)));
      for (const tabs::Field& field : TabFieldsOf(row.name)) {
        tabs::StoreFieldText(show.settings, field, std::string(100, 'b').c_str());
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(SettingBytes(show.settings, row))), kTextSize - 1u);
      }
      break;
    case SettingKind::kPath:
      EXPECT_TRUE(Apply(show, row, AsKey(row, "")));
      EXPECT_FALSE(Apply(show, row, AsKey(row, 5)));
      EXPECT_FALSE(Apply(show, row, AsKey(row, "/" + std::string(300, 'p'))));
      break;
    case SettingKind::kFont:
      EXPECT_TRUE(Apply(show, row, json{{"size", 12}}));
      EXPECT_FALSE(Apply(show, row, json{{"size", 0}}));
      EXPECT_FALSE(Apply(show, row, json{{"style", 8}}));
      for (const tabs::Field& field : TabFieldsOf(row.name))
        EXPECT_EQ(reinterpret_cast<unsigned char*>(tabs::FontOf(show.settings, field)),
                  SettingBytes(show.settings, row));
      break;
    default: ADD_FAILURE() << "a settings-block row of a kind apply cannot set";
    }
  }
}

TEST(SettingsTable, KeyFrameRowsHoldTheirRangesThroughApply) {
  struct Case {
    const char* field;
    json value;
    bool allowed;
  } cases[] = {
      {"dataSet", -1, false}, {"dataSet", 0, true},  {"dataSet", kMaxSets, true}, {"dataSet", kMaxSets + 1, false},
      {"dataSet", 2.5, false}, {"dataSet", "2", false}, {"x", -3.5, true},        {"x", "left", false},
      {"ease", 4000, true},     {"spin", true, false},  {"frame", 1, false}, // the first keyframe stays at 0
  };
  const ShowSetting& keys = *FindShowSetting("keyFrames");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value.dump());
    CShow show;
    json key = {{"frame", 0}};
    key[c.field] = c.value;
    std::string reason;
    EXPECT_EQ(ShowKeyFromJson(show, keys, json::array({key}), reason), c.allowed) << reason;
  }
  // Every keyframe row is a field apply knows, and the tab pages name only rows that exist.
  for (const ShowSetting& row : KeyFrameSettings()) {
    CShow show;
    std::string reason;
    EXPECT_TRUE(ShowKeyFromJson(show, keys, json::array({{{"frame", 0}, {row.name, 0}}}), reason)) << reason;
  }
  for (int tab = 0; tab < tabs::kTabCount; ++tab)
    for (int r = 0; r < tabs::PageOf(tab).rowCount; ++r)
      EXPECT_NE(FindShowSetting(tabs::PageOf(tab).rows[r].field.setting), nullptr) << tab << " " << r;
}

TEST(SettingsTable, ResetWritesEveryRowsDefault) {
  CShow show;
  show.settings = ChartSettings{};
  show.Reset();
  for (const ShowSetting& row : ShowSettings()) {
    if (row.place != SettingPlace::kChart)
      continue;
    SCOPED_TRACE(row.name);
    for (int i = 0; i < std::max(row.count, 1); ++i) {
      const unsigned char* bytes = SettingBytes(show.settings, row, i);
      switch (row.kind) {
      case SettingKind::kInteger:
      case SettingKind::kColour: EXPECT_EQ(IntAt(show.settings, row, i), static_cast<int32_t>(row.defaults[i])); break;
      case SettingKind::kFlag: EXPECT_EQ(bytes[0], row.defaults[i] != 0 ? 1 : 0); break;
      case SettingKind::kNumber: {
        float f;
        std::memcpy(&f, bytes, sizeof f);
        EXPECT_EQ(f, static_cast<float>(row.defaults[i]));
        break;
      }
      default: break;
      }
    }
  }
  EXPECT_STREQ(show.settings.setNames[4], "Set 5") << "the fifth name the block holds";
  EXPECT_STREQ(show.settings.labels[3], "Label 4");
  EXPECT_STREQ(show.settings.labels[4], "");
  EXPECT_STREQ(show.settings.titleFont.face, "Arial");
  EXPECT_EQ(show.settings.reservedInt, 50);
  EXPECT_EQ(show.keyFrames[0].ease, kEaseInOut);
}

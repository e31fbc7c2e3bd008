// The manual Help > Contents opens: every menu item of the program is described, and every link
// and picture between its pages is there.
#include "ProgramFixture.h"

#include <regex>
#include <set>

namespace {
const std::filesystem::path kHelp = std::filesystem::path(PV_SOURCE_DIR) / "resources/help";

std::string Page(const std::string& name) {
  std::ifstream in(kHelp / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string HtmlText(std::string text) {
  for (auto [from, to] : {std::pair{"&", "&amp;"}, std::pair{"<", "&lt;"}, std::pair{">", "&gt;"}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + std::strlen(to)))
      text.replace(at, 1, to);
  }
  return text;
}
} // namespace

TEST_F(ProgramTest, TheManualDescribesEveryMenuItem) {
  ASSERT_TRUE(StartProgram());
  const std::string menus = Page("menus.html");
  ASSERT_FALSE(menus.empty());
  for (int m = 0; m < gMenuBar->MenuCount(); ++m) {
    char title[64];
    ASSERT_TRUE(gMenuBar->GetMenuTitle(m, title, sizeof title));
    EXPECT_NE(menus.find("<h2>" + HtmlText(title) + "</h2>"), std::string::npos) << title;
    int ids[64];
    const int count = gMenuBar->GetMenuItemIds(m, ids, 64);
    for (int i = 0; i < count; ++i) {
      char text[128];
      int flags = 0;
      if (ids[i] < 0 || !gMenuBar->GetMenuItem(ids[i], text, sizeof text, flags))
        continue;
      std::string item = text;
      item = item.substr(0, item.find_first_of("/\t")); // the shortcut follows the name
      EXPECT_NE(menus.find("<b>" + HtmlText(item) + "</b>"), std::string::npos) << title << " > " << item;
    }
  }
}

TEST(HelpManual, EveryLinkAndPictureIsThere) {
  const std::regex reference(R"((?:href|src)="([^":#]*)(?:#([^"]*))?")");
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kHelp)) {
    if (entry.path().extension() != ".html")
      continue;
    ++pages;
    const std::string page = Page(entry.path().filename().string());
    for (std::sregex_iterator at(page.begin(), page.end(), reference), end; at != end; ++at) {
      const std::string file = (*at)[1].str().empty() ? entry.path().filename().string() : (*at)[1].str();
      const std::string where = entry.path().filename().string() + " -> " + (*at)[0].str();
      ASSERT_TRUE(std::filesystem::is_regular_file(kHelp / file)) << where;
      if ((*at)[2].matched) {
        EXPECT_NE(Page(file).find("id=\"" + (*at)[2].str() + "\""), std::string::npos) << where;
      }
    }
  }
  EXPECT_GT(pages, 1);
}

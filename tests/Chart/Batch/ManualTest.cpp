// plotvane-cli's manual page, as the build made it and man shows it, says what --help and every
// COMMAND --help say.
#include "BatchFixture.h"

#include <cstdio>
#include <set>

namespace {

std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ')
        out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

// The page rendered by man in plain ASCII, one paragraph a line; man's complaints in warnings.
std::string ManText(const std::string& page, std::string& warnings) {
  const std::string errors = std::string(PV_BINARY_DIR) + "/test-tmp/man-warnings.txt";
  std::filesystem::create_directories(std::filesystem::path(errors).parent_path());
  const std::string command =
      "MANWIDTH=1000 man --warnings -E ascii -l '" + page + "' 2>'" + errors + "'";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      text.append(buffer, got);
    pclose(pipe);
  }
  std::ifstream in(errors);
  warnings.assign(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(errors);
  return text;
}

// Every line of a help text is in the manual page (wrapping aside), but for the lines that
// only frame the help.
void ExpectInManual(const std::string& help, const std::string& manual, const std::string& what) {
  static const std::set<std::string> helpOnly = {
      "usage: plotvane-cli COMMAND ARGUMENTS", "commands:",
      "plotvane-cli COMMAND --help tells more of each; man plotvane-cli has it all."};
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    std::string text = Collapsed(line);
    if (text.empty() || helpOnly.count(text))
      continue;
    if (text.rfind("usage: ", 0) == 0)
      text = text.substr(7);
    EXPECT_NE(manual.find(text), std::string::npos) << what << " says, the manual page does not: " << text;
  }
}

} // namespace

TEST(Manual, TheManualPageSaysWhatEveryHelpTextSays) {
  std::string warnings;
  const std::string rendered = ManText(std::string(PV_BINARY_DIR) + "/man/plotvane-cli.1", warnings);
  ASSERT_NE(rendered.find("PLOTVANE-CLI(1)"), std::string::npos) << "man could not show the page: " << warnings;
  EXPECT_EQ(warnings, "");
  const std::string manual = Collapsed(rendered);

  const BatchResult help = RunBatchCommand({"--help"});
  ASSERT_EQ(help.status, 0);
  ExpectInManual(help.out, manual, "--help");
  std::set<std::string> names;
  for (const BatchCommand* c = kBatchCommands; c->name; ++c) {
    names.insert(c->name);
    const BatchResult one = RunBatchCommand({c->name, "--help"});
    ASSERT_EQ(one.status, 0) << c->name;
    EXPECT_NE(one.out.find(c->usage), std::string::npos) << c->name;
    ExpectInManual(one.out, manual, std::string(c->name) + " --help");
  }
  // And the page names no command the tool lacks.
  std::istringstream page(rendered);
  std::string line;
  bool synopsis = false;
  while (std::getline(page, line)) {
    const std::string text = Collapsed(line);
    if (text == "SYNOPSIS" || text == "DESCRIPTION")
      synopsis = text == "SYNOPSIS";
    else if (synopsis && text.rfind("plotvane-cli ", 0) == 0) {
      const std::string name = text.substr(13, text.find(' ', 13) - 13);
      EXPECT_TRUE(names.count(name) || name == "COMMAND" || name == "--help") << name;
    }
  }
}

TEST(Manual, HelpAndVersionAnswerWithoutUsageErrors) {
  const BatchResult version = RunBatchCommand({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "plotvane-cli (Kelvoworks Plotvane) 1.4a\n");
  const BatchResult none = RunBatchCommand({});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("commands:"), std::string::npos);
}

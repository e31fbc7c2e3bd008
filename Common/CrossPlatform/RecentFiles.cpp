#include "RecentFiles.h"

#include "FileSpec.h"
#include "Prefs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// The settings text keeps a quarter of its room for the other settings.
constexpr size_t kRoomForOthers = (kPrefsMaxChars + 1) / 4;
// A list of recent files far beyond this is no list a desktop keeps.
constexpr std::uintmax_t kMostXbelBytes = 16u << 20;

std::string RecentKey(int n) { return "Recent File " + std::to_string(n); }

bool PrefPresent(const std::string& key) {
  char value[2];
  ReadPrefString(key.c_str(), "\x7f", value, 1);
  return value[0] != '\x7f';
}

std::string NormalPath(const std::string& path) {
  std::string normal = std::filesystem::path(path).lexically_normal().string();
  if (normal.size() > 1 && normal.back() == '/')
    normal.pop_back();
  return normal;
}

// XBEL text: attribute values in double quotes.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default: out += c;
    }
  }
  return out;
}

std::string XmlUnescaped(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities)
      if (text.compare(i, std::strlen(entity), entity) == 0) {
        out += c;
        i += std::strlen(entity) - 1;
        replaced = true;
        break;
      }
    if (!replaced)
      out += text[i];
  }
  return out;
}

// A file URI of a path's bytes: everything but letters, digits, "/" and "-._~" percent-encoded.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      uri += code;
    }
  }
  return uri;
}

// The path of a file URI, or empty when it is none.
std::string UriPath(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0)
    return {};
  std::string path;
  for (size_t i = scheme.size(); i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      path += static_cast<char>(std::strtol(uri.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

// The value of attribute name in the start tag tag, or nothing.
bool Attribute(const std::string& tag, const std::string& name, std::string& value) {
  const std::string search = " " + name + "=\"";
  size_t at = tag.find(search);
  if (at == std::string::npos) {
    // Attributes may also follow a line end or a tab.
    for (const char* space : {"\n", "\t", "\r"}) {
      at = tag.find(space + name + "=\"");
      if (at != std::string::npos)
        break;
    }
    if (at == std::string::npos)
      return false;
  }
  const size_t start = at + search.size();
  const size_t end = tag.find('"', start);
  if (end == std::string::npos)
    return false;
  value = XmlUnescaped(tag.substr(start, end - start));
  return true;
}

std::string Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(now.tv_nsec / 1000));
  return text;
}

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg)
    return xdg;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.local/share" : std::string();
}

constexpr const char* kEmptyXbel = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<xbel version=\"1.0\"\n"
                                   "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                                   "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                                   ">\n"
                                   "</xbel>\n";

} // namespace

std::vector<std::string> ReadRecentFiles() {
  std::vector<std::string> files;
  for (int n = 1; n <= kMostRecentFiles; ++n) {
    char value[256];
    ReadPrefString(RecentKey(n).c_str(), "", value, 255);
    if (value[0])
      files.emplace_back(value);
  }
  return files;
}

void WriteRecentFiles(const std::vector<std::string>& files) {
  bool full = false;
  for (int n = 1; n <= kMostRecentFiles; ++n) {
    const std::string key = RecentKey(n);
    const bool given = !full && n <= static_cast<int>(files.size()) && !files[n - 1].empty();
    if (given) {
      WritePrefString(key.c_str(), files[n - 1].c_str());
      char stored[256];
      ReadPrefString(key.c_str(), "", stored, 255);
      if (files[n - 1] == stored && std::strlen(PrefsText()) + kRoomForOthers <= static_cast<size_t>(kPrefsMaxChars))
        continue;
      full = true; // not stored, or stored at the other settings' expense
    }
    // An emptied key takes no more room; a key never written is not added.
    if (PrefPresent(key))
      WritePrefString(key.c_str(), "");
  }
}

void PutFirst(std::vector<std::string>& files, const std::string& path) {
  const std::string normal = NormalPath(path);
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&normal](const std::string& file) { return NormalPath(file) == normal; }),
              files.end());
  files.insert(files.begin(), normal);
  if (files.size() > static_cast<size_t>(kMostRecentFiles))
    files.resize(kMostRecentFiles);
}

bool AddDesktopRecentFile(const std::string& path, const std::string& mimeType, const std::string& application,
                          const std::string& exec) {
  const std::string folder = DataHome();
  struct stat info {};
  if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  const std::string listPath = folder + "/recently-used.xbel";

  std::string text;
  std::error_code error;
  if (std::filesystem::exists(listPath, error)) {
    if (!IsRegularFile(listPath.c_str()) || std::filesystem::file_size(listPath, error) > kMostXbelBytes || error)
      return false;
    std::ifstream in(listPath, std::ios::binary);
    if (!in)
      return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
      return false;
  }
  if (text.empty())
    text = kEmptyXbel;
  const size_t close = text.rfind("</xbel>");
  if (text.find("<xbel") == std::string::npos || close == std::string::npos)
    return false; // not a list we understand: another program's, left alone

  // The entry for this file, if there is one: its first use and the other programs' uses stay.
  const std::string now = Now();
  std::string added = now;
  std::string others;
  int count = 1;
  size_t from = 0;
  size_t cut = text.size();
  size_t cutEnd = 0;
  while ((from = text.find("<bookmark ", from)) != std::string::npos && from < close) {
    const size_t tagEnd = text.find('>', from);
    if (tagEnd == std::string::npos)
      break;
    const std::string tag = text.substr(from, tagEnd - from);
    std::string href;
    const bool selfClosed = text[tagEnd - 1] == '/';
    const size_t end = selfClosed ? tagEnd + 1 : text.find("</bookmark>", tagEnd);
    if (end == std::string::npos)
      break;
    const size_t after = selfClosed ? end : end + std::strlen("</bookmark>");
    if (Attribute(tag, "href", href) && NormalPath(UriPath(href)) == NormalPath(path)) {
      Attribute(tag, "added", added);
      const std::string body = text.substr(tagEnd, after - tagEnd);
      size_t app = 0;
      while ((app = body.find("<bookmark:application ", app)) != std::string::npos) {
        const size_t appEnd = body.find("/>", app);
        if (appEnd == std::string::npos)
          break;
        const std::string element = body.substr(app, appEnd + 2 - app);
        std::string name;
        std::string times;
        if (Attribute(element, "name", name) && name == application) {
          if (Attribute(element, "count", times))
            count = std::max(1, std::atoi(times.c_str()) + 1);
        } else {
          others += "          " + element + "\n";
        }
        app = appEnd + 2;
      }
      // The whole entry goes, with the indent before it and the line end after it.
      cut = from;
      while (cut > 0 && (text[cut - 1] == ' ' || text[cut - 1] == '\t'))
        --cut;
      cutEnd = after < text.size() && text[after] == '\n' ? after + 1 : after;
      break;
    }
    from = after;
  }

  const std::string entry =
      "  <bookmark href=\"" + XmlEscaped(FileUri(path)) + "\" added=\"" + XmlEscaped(added) + "\" modified=\"" + now +
      "\" visited=\"" + now + "\">\n"
      "    <info>\n"
      "      <metadata owner=\"http://freedesktop.org\">\n"
      "        <mime:mime-type type=\"" + XmlEscaped(mimeType) + "\"/>\n"
      "        <bookmark:applications>\n" + others +
      "          <bookmark:application name=\"" + XmlEscaped(application) + "\" exec=\"" + XmlEscaped("'" + exec + "'") +
      "\" modified=\"" + now + "\" count=\"" + std::to_string(count) + "\"/>\n"
      "        </bookmark:applications>\n"
      "      </metadata>\n"
      "    </info>\n"
      "  </bookmark>\n";
  size_t insertAt = close;
  if (cut < text.size()) {
    text.erase(cut, cutEnd - cut);
    insertAt = text.rfind("</xbel>");
  }
  text.insert(insertAt, entry);

  FileSpec spec;
  if (!spec.SetPath(listPath.c_str()))
    return false;
  return WriteFileSafely(spec, text.data(), static_cast<long>(text.size()));
}

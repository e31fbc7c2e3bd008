#include "BatchSupport.h"
#include "JsonValues.h"
#include "ShowJson.h"

int RunInfo(const BatchArgs& args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed;
  int status = kExitOk;
  if (!ParseArgs(args, {}, {}, parsed, err, status, {"--assets"}))
    return status;
  if (parsed.positional.size() != 1)
    return UsageError(err, "info", "needs exactly one show: plotvane-cli info SHOW.pvn");
  BatchShow show;
  if (!ReadAssetFolders(parsed, *show, err, status) || !show.Load(parsed.positional[0], err, status))
    return status;
  nlohmann::ordered_json json = ShowToJson(*show);
  // The settings say what the file stores; this says where each file is on this machine.
  nlohmann::ordered_json references = nlohmann::ordered_json::array();
  for (const AssetLink& link : show->assetLinks) {
    FileSpec stored;
    stored.SetPath(link.stored.c_str());
    FileSpec found;
    found.SetPath(link.found.c_str());
    references.push_back({{"setting", AssetSlotName(link.slot)},
                          {"path", JsonPath(stored)},
                          {"found", !link.Missing()},
                          {"at", link.Missing() ? nlohmann::ordered_json() : JsonPath(found)}});
  }
  json[kReferencesKey] = references;
  out << DumpJson(json, 2) << "\n";
  return kExitOk;
}

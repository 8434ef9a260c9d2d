#pragma once
// Developer builds on the embedded default (the build option VELQUIN_EMBEDDED_DEFAULT, never
// in a release or benchmark build): the app trusts the operator double whose folder
// $VELQUIN_OPERATOR_DIR names: its built-in configuration, its test CA and its host
// resolutions to the loopback.

#ifdef VELQUIN_EMBEDDED_DEFAULT

#include <filesystem>
#include <optional>
#include <string>

#include "app/common/net/http_client.h"

namespace velquin {

// The double's folder, when the variable names one that holds "operator.json".
std::optional<std::filesystem::path> developerOperatorDir();
// The double's "builtin.json".
std::optional<std::string> developerBuiltInPlatformConfig();
// Adds the double's CA ("ca.pem") and resolutions ("operator.json") to a client's options.
void applyDeveloperTrust(net::CurlClientOptions& options);

}  // namespace velquin

#endif

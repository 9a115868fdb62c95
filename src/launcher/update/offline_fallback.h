#pragma once
// What a launcher that cannot reach the update server still offers: the news
// it last accepted, and Play for a client folder that an earlier run verified
// against an accepted manifest. Only a manifest that could not be fetched at
// all counts: a refused signature, an unreadable list or a failed download
// keep Play refused, since the server did answer and something is wrong.

#include <string>

#include "base/json.h"
#include "launcher/update/update_context.h"

namespace vdh {

// The line under the failure message when Play starts the installed client.
inline constexpr const char* kOfflinePlayText =
    "Você ainda pode jogar: o botão Jogar abre a versão já instalada, verificada na última "
    "atualização.";

// Keeps the news of an accepted manifest for the runs that cannot fetch one.
void saveNews(const UpdateContext& l, const Json& news);
// Keeps the folder a run has just verified, for the runs that cannot fetch a manifest.
void recordVerifiedClient(const UpdateContext& l, const std::string& clientDir);
// Before a run changes the client's files: until one verifies them all again,
// they may be half old and half new, and no run without the server starts them.
void forgetVerifiedClient(const UpdateContext& l);

// After the failure message of a run that could not fetch the manifest: the
// saved news, and Play for the client folder when an earlier run verified it.
void fallBackOffline(const UpdateContext& l);

}  // namespace vdh

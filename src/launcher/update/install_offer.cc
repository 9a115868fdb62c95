#include "launcher/update/install_offer.h"

#include <optional>

#include "base/url.h"
#include "formats/launcher_data.h"
#include "launcher/client/client_folder.h"
#include "launcher/update/manifest_trust.h"

namespace vdh {

namespace {

struct Offer {
  bool disponivel = false;
  std::optional<std::string> pagina;
  std::optional<int64_t> tamanho;
  std::optional<int64_t> extraido;
};

// With release keys, a package without a hash is not offered: nothing would vouch for it.
Offer offerFor(const Manifest* m, bool needHash) {
  Offer o;
  if (!m || !m->Client) return o;
  const ClientPkg& c = *m->Client;
  if (isWebAddress(c.Pagina, WebAddressRule::ExactScheme)) {
    o.disponivel = true;
    o.pagina = c.Pagina;
    if (c.Size > 0) o.tamanho = c.Size;
  } else if (!c.Path.empty() && c.Size > 0 && !(needHash && c.SHA256.empty())) {
    o.disponivel = true;
    o.tamanho = c.Size;
    o.extraido = c.Unpacked;
  }
  return o;
}

}  // namespace

// Members in name order, as a map reaches the page.
Json infoInstalacao(const UpdateContext& l, const Manifest* m) {
  Offer o = offerFor(m, signedReleases(l.trustedKeys));
  Json info = Json::object();
  info["antigo"] = temClientAntigo(l.settings, l.paths.exeDir);
  info["disponivel"] = o.disponivel;
  if (o.extraido) info["extraido"] = *o.extraido;
  if (o.pagina) info["pagina"] = *o.pagina;
  info["pasta"] = pastaSugerida(l.settings, l.platform, l.paths.exeDir, l.dados);
  if (o.tamanho) info["tamanho"] = *o.tamanho;
  return info;
}

}  // namespace vdh

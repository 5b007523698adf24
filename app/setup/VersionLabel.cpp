#include "app/setup/VersionLabel.h"

#include <string>

#include "app/Version.h"
#include "engine/Element.h"

namespace app::setup {

void VersionLabel::awake() { element().setText(std::string("Kestrelmark ") + app::version); }

}  // namespace app::setup

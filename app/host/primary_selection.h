// The middle-click paste of the page's line rows. On X11 a selection in the
// view is also the PRIMARY selection, which WebKit fills from what is drawn;
// rows far from the view are not drawn, so a selection that takes in rows
// would paste cut short. For such a selection PRIMARY answers with the text
// that a copy of it carries, which the page itself gives.
#pragma once

#include <webkit2/webkit2.h>

namespace pelmora::host {

// Lasts as long as `view`.
void answer_primary_selection_from_page(WebKitWebView* view);

}  // namespace pelmora::host

// What may be asked of a window from outside the window system: the second-launch hand-over and
// the commands bring it forward with these.
#pragma once

namespace quelvar::shell {

enum class WindowRequest { unminimize, show, focus };

}  // namespace quelvar::shell

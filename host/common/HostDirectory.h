// Where the host keeps its files, shared by the string file and the file-name look-ups.
#pragma once

#include <string>

namespace detail
{

// The host's directory: $ZARVO_HOME, else $XDG_CONFIG_HOME/zarvo, else $HOME/.config/zarvo,
// else the same under the account's home. An empty variable counts as unset, and a relative
// XDG_CONFIG_HOME is ignored as the base-directory rules ask. Empty when no home is known.
// Nothing is created.
std::string HostDirectory();

} // namespace detail

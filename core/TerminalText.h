// Text from outside (arguments, file contents, window titles, environment) made safe to print
// on a terminal or into a log a terminal may show later.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The text with every byte that could steer a terminal written as a visible escape: C0
// controls, DEL, the C1 controls, the bidirectional overrides and isolates, and bytes that
// are not well-formed UTF-8 become \xNN (each byte of the sequence), and a backslash becomes
// \\ so that an escape is never ambiguous. Printable ASCII and well-formed UTF-8 of other
// characters are kept as they are.
std::string Printable(std::string_view text);

}  // namespace quillon
